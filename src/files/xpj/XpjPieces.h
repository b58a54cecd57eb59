#pragma once
// Parts of a maker document kept out of its value tree. Each stands in the
// tree as a value no JSON text gives (an empty binary value), so that the
// tree can be copied and moved as before: the clips' event lists of a read
// document, kept as their text, and, in a document being saved, texts that
// are made only when the printer reaches them and go straight to the file.

#include <cstddef>
#include <deque>
#include <functional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/xpj/XpjTextOut.h"

namespace orvl {

class XpjPieces {
public:
    // An event list as the read text holds it; the text outlives the pieces.
    struct EventList {
        struct Item {
            std::string_view text;
            bool compact = false;  // in the printer's own form, so printed as it is
        };
        std::vector<Item> items;
    };
    using Writer = std::function<void(XpjTextOut&)>;

    nlohmann::json keep(EventList list);
    nlohmann::json later(Writer write);
    // The piece a stand-in stands for; null for any other value.
    EventList const* eventsOf(nlohmann::json const& value) const;
    Writer const* writerOf(nlohmann::json const& value) const;

private:
    std::deque<EventList> lists_;
    std::deque<Writer> writers_;
};

// The events of a clip's "events" value, read or kept: calls f with each one
// parsed (a stand-in's events one at a time), in order, until f returns
// false. `pieces` may be null; a value that is no list gives nothing.
void forEachXpjEvent(nlohmann::json const& events, XpjPieces const* pieces,
                     std::function<bool(nlohmann::json const&)> const& f);

}  // namespace orvl
