#include "files/xpj/XpjPieces.h"

#include "files/xpj/XpjContainer.h"

namespace orvl {

using Json = nlohmann::json;

namespace {

// The stand-in's bytes tell it from any other binary value; its subtype is
// the piece's number, even for lists and odd for writers.
std::vector<std::uint8_t> const kTag = {'o', 'r', 'v', 'l'};

Json standIn(std::size_t number) { return Json::binary(kTag, static_cast<std::uint64_t>(number)); }

bool pieceNumber(Json const& value, std::size_t& number) {
    if (!value.is_binary())
        return false;
    auto const& b = value.get_binary();
    if (!b.has_subtype() || static_cast<std::vector<std::uint8_t> const&>(b) != kTag)
        return false;
    number = static_cast<std::size_t>(b.subtype());
    return true;
}

}  // namespace

Json XpjPieces::keep(EventList list) {
    lists_.push_back(std::move(list));
    // The third list gets number 4 and the second writer 3; halving either gives its index again.
    return standIn((lists_.size() - 1) * 2);
}

Json XpjPieces::later(Writer write) {
    writers_.push_back(std::move(write));
    return standIn((writers_.size() - 1) * 2 + 1);
}

XpjPieces::EventList const* XpjPieces::eventsOf(Json const& value) const {
    std::size_t n = 0;
    if (!pieceNumber(value, n) || n % 2 != 0 || n / 2 >= lists_.size())
        return nullptr;
    return &lists_[n / 2];
}

XpjPieces::Writer const* XpjPieces::writerOf(Json const& value) const {
    std::size_t n = 0;
    if (!pieceNumber(value, n) || n % 2 != 1 || n / 2 >= writers_.size())
        return nullptr;
    return &writers_[n / 2];
}

void forEachXpjEvent(Json const& events, XpjPieces const* pieces, std::function<bool(Json const&)> const& f) {
    // Items are parsed one at a time into a local value, so f must not keep a reference to it.
    // Returning false from f ends the walk.
    if (XpjPieces::EventList const* list = pieces ? pieces->eventsOf(events) : nullptr) {
        for (XpjPieces::EventList::Item const& item : list->items) {
            Json e;
            // The items were checked when the document was read.
            if (!parseXpjJson(item.text.data(), item.text.data() + item.text.size(), e, nullptr))
                continue;
            if (!f(e))
                return;
        }
        return;
    }
    if (!events.is_structured())
        return;
    for (Json const& e : events)
        if (!f(e))
            return;
}

}  // namespace orvl
