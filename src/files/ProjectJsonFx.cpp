/*
 * Turns effect slots into JSON and back, including the base64 text that carries a slot's saved
 * state. The writers print straight into a JsonText, and the functions that return a JSON value
 * wrap those same writers, so both outputs agree. Reading goes through fxSlotFromJson, which picks
 * the object form or the numbered array form for each element, and the chain readers store the
 * results by position. Both forms fill a slot's values through ValueIndex, so an index repeated in
 * the input does not add a second pair.
 */
#include "files/ProjectJsonFx.h"

#include <algorithm>
#include <unordered_map>

#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"
#include "plugins/FxSlots.h"

namespace orvl {

using namespace jsonread;

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the six-bit value of a base64 character, the reverse of kAlphabet: 'A' is 0, 'a' is 26,
// '0' is 52. Everything else, '=' included, gives -1, which base64Decode skips.
int sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// FxSlot::set through an index of the pairs, so that long lists of values
// read in linear time.
class ValueIndex {
public:
    // Pairs the slot already holds are indexed first, so that set overwrites them in place instead
    // of appending.
    explicit ValueIndex(FxSlot& slot) : slot_(slot) {
        for (std::size_t i = 0; i < slot.values.size(); ++i)
            at_.try_emplace(slot.values[i].first, i);
    }
    void set(std::uint32_t index, double value) {
        // The map holds positions, not pointers, so growth of the vector does not spoil it. A
        // fresh index is given the current size, which is where emplace_back then puts the pair;
        // nothing else may insert or remove values while the ValueIndex is in use.
        auto const [it, fresh] = at_.try_emplace(index, slot_.values.size());
        if (fresh)
            slot_.values.emplace_back(index, value);
        else
            slot_.values[it->second].second = value;
    }

private:
    FxSlot& slot_;
    std::unordered_map<std::uint32_t, std::size_t> at_;
};

// The number, the bypass and the values must all be there; a shorter array, or a number that
// fromLegacy maps to no id, gives an empty slot.
FxSlot legacySlot(Json const& a) {
    if (a.size() < 3 || !a[0].isNumber())
        return {};
    std::string const id = fxid::fromLegacy(number<std::int32_t>(a[0], 0));
    if (id.empty())
        return {};
    FxSlot slot = fxp::make(id, false);
    slot.bypass = a[1].isBool() && a[1].boolValue();
    if (a[2].isArray()) {
        ValueIndex values(slot);
        std::uint32_t index = 0;
        for (Json const& v : a[2]) {
            if (v.isNumber())
                values.set(index, number<double>(v, 0.0));
            // Counts elements that are not numbers too, because the position is the value's index:
            // [0.5, null, 0.2] sets 0 and 2 and leaves 1 as fxp::make gave it.
            ++index;
        }
    }
    if (slot.id == "stock" && a.size() >= 4 && a[3].isString())
        slot.name = a[3].str();
    return slot;
}

// Reads the "values" pairs; a repeated index keeps its first place and its
// last value.
void readValues(Json const& list, FxSlot& slot) {
    ValueIndex values(slot);
    for (Json const& pair : list) {
        if (!pair.isArray() || pair.size() != 2 || !pair[0].isNumber() || !pair[1].isNumber())
            continue;
        values.set(number<std::uint32_t>(pair[0], 0), number<double>(pair[1], 0.0));
    }
}

// Serves both slot counts. Elements past N are ignored, and a null among the first N empties its
// slot, since fxSlotFromJson returns an empty one for it.
template <std::size_t N>
void chainFromJson(Json const& array, std::array<FxSlot, N>& slots) {
    if (!array.isArray())
        return;
    std::size_t const n = std::min(array.size(), N);
    for (std::size_t i = 0; i < n; ++i)
        slots[i] = fxSlotFromJson(array[i]);
}

}  // namespace

std::string base64Encode(std::string const& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // char may be signed, so a byte such as 0xFF goes through unsigned char first; otherwise its
    // sign bits would spill over the neighbouring bytes in v.
    auto const byte = [&](std::size_t k) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        unsigned const v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    std::size_t const rest = bytes.size() - i;
    // One byte left gives two characters and "==", two bytes give three and "=". For example "Ma"
    // becomes 0x4D6100, whose sextets 19, 22 and 4 print as "TWE=".
    if (rest > 0) {
        unsigned const v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0u);
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64Decode(std::string const& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3);
    unsigned bits = 0;
    int pending = 0;
    for (unsigned char c : text) {
        int const s = sextet(c);
        if (s < 0)
            continue;
        // At most 6 unread bits remain from earlier characters, so the mask cuts off only bits
        // already put out.
        bits = (bits << 6 | static_cast<unsigned>(s)) & 0xFFFFFFu;
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            out += static_cast<char>(bits >> pending & 0xFF);
        }
    }
    // Leftover bits are dropped: "TWE=" carries 18 bits, of which 16 make "Ma" and the last two
    // are filler.
    return out;
}

namespace fxid {
std::string fromLegacy(int number) {
    // The position in this table is the number stored in older documents, so entries must keep
    // their order, and the bound in the return must follow the table's size.
    static char const* const kIds[22] = {
        "",
        "orvelin.stereo-to-mono",
        "orvelin.utility",
        "orvelin.para-eq",
        "orvelin.shelf-eq",
        "orvelin.low-pass",
        "orvelin.high-pass",
        "orvelin.band-pass",
        "orvelin.compressor",
        "orvelin.limiter",
        "orvelin.reverb",
        "orvelin.delay",
        "orvelin.chorus",
        "orvelin.flanger",
        "orvelin.phaser",
        "orvelin.distortion",
        "orvelin.bit-crusher",
        "orvelin.decimator",
        "orvelin.vintage",
        "orvelin.vinyl",
        "orvelin.tape",
        "stock",
    };
    return number >= 0 && number < 22 ? kIds[number] : "";
}
}  // namespace fxid

void writeFxSlot(JsonText& w, FxSlot const& slot) {
    if (slot.id.empty()) {
        w.null();
        return;
    }
    w.beginObject();
    // Keys go out in byte order, so a new one has to take its alphabetical place. An optional key
    // that is absent reads back as false, 0 or an empty string.
    if (slot.bypass)
        w.member("bypass", true);
    w.member("id", slot.id).member("name", slot.name);
    if (!slot.preset.empty())
        w.member("preset", slot.preset);
    if (slot.scBus > 0)
        w.member("scBus", slot.scBus);
    if (slot.settings)
        w.member("settings", true);
    if (!slot.state.empty())
        w.member("state", base64Encode(slot.state));
    w.key("values").beginArray();
    for (auto const& [index, value] : slot.values)
        w.beginArray().value(index).value(value).endArray();
    w.endArray().endObject();
}

bool anyEffect(std::array<FxSlot, 4> const& slots) {
    return std::any_of(slots.begin(), slots.end(), [](FxSlot const& s) { return !s.empty(); });
}

void writeFxChain(JsonText& w, std::array<FxSlot, 4> const& slots) {
    w.beginArray();
    // Empty slots are written too, as null, so that each effect keeps its position in the chain.
    for (FxSlot const& s : slots)
        writeFxSlot(w, s);
    w.endArray();
}

nlohmann::json fxSlotToJson(FxSlot const& slot) {
    return jsonOf([&](JsonText& w) { writeFxSlot(w, slot); });
}

FxSlot fxSlotFromJson(Json const& value) {
    if (value.isArray())
        return legacySlot(value);
    if (!value.isObject())
        return {};
    FxSlot slot;
    slot.id = getString(value, "id", "");
    slot.name = getString(value, "name", "");
    slot.bypass = getBool(value, "bypass", false);
    // Taken to the nearest end of 0 to 4: 9 becomes 4 and -3 becomes 0.
    slot.scBus = std::clamp(getIntSaturated(value, "scBus", 0), 0, 4);
    slot.settings = getBool(value, "settings", false);
    slot.preset = getString(value, "preset", "");
    if (Json const* values = find(value, "values"); values && values->isArray())
        readValues(*values, slot);
    if (Json const* state = find(value, "state"); state && state->isString())
        slot.state = base64Decode(std::string(state->str()));
    return slot;
}

nlohmann::json fxChainToJson(std::array<FxSlot, 4> const& slots) {
    return jsonOf([&](JsonText& w) { writeFxChain(w, slots); });
}

void fxChainFromJson(Json const& array, std::array<FxSlot, 4>& slots) { chainFromJson(array, slots); }
void fxPairFromJson(Json const& array, std::array<FxSlot, 2>& slots) { chainFromJson(array, slots); }

}  // namespace orvl
