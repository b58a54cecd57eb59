/*
 * Turns one effect's settings into an XML preset text and reads such a text back into a slot.
 * toXml writes the plugin's identity and its state in Base64; fromXml accepts the text only if
 * file and uid agree with what identityOf gives for the same plugin. The state has two forms:
 * plugins that stockfx::byId finds go through stockfx::make and stockfx::read, the others through
 * a plain text of a header line and id-value pairs. The XML is searched as text by the detail
 * helpers, not parsed, so the exact spelling of tags and attributes matters.
 */
#include "files/EffectPreset.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "files/FileKinds.h"
#include "files/ProjectJsonFx.h"
#include "fx/stock/StockFx.h"
#include "platform/LittleEndian.h"

namespace orvl::presets {

namespace {

// The whole first line of the own text. readOwn compares it in full, so a longer line that merely
// starts with it is refused.
constexpr char kOwnHeader[] = "ORVLV1";

// Lower case, no prefix or leading zeros: 255 gives "ff". fromXml reads it back in base 16.
std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

// Nine significant digits bring any float back exactly; a double loses what lies beyond them.
std::string number(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

std::string dateNow() {
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::size_t const n = std::strftime(buf, sizeof buf, "%Y-%m-%d-%H-%M", &local);
    return std::string(buf, n);
}

// The maker's state ends in "Init", 0, "PRESETNAME" and a length; the preset's name takes Init's place.
void nameTrailer(std::string& state, std::string const& presetName) {
    // The zero is added as a char, since appending a C string stops at its first zero.
    static std::string const tail = std::string("Init", 4) + '\0' + "PRESETNAME";
    // The size test comes first: on a shorter state the subtraction would wrap round. A state with
    // another ending stays as it is.
    if (state.size() < tail.size() + 4 || state.compare(state.size() - tail.size() - 4, tail.size(), tail) != 0)
        return;
    state.resize(state.size() - tail.size() - 4);
    state += presetName;
    state.push_back('\0');
    state += "PRESETNAME";
    unsigned char len[4];
    // The length counts the name and its closing zero: "Warm" stores 5.
    putLe32(len, static_cast<std::uint32_t>(presetName.size() + 1));
    state.append(reinterpret_cast<char const*>(len), 4);
}

std::string stateOf(FxPlugin const& plugin, FxSlot const& slot, std::string const& presetName) {
    if (stockfx::Copy const* copy = stockfx::byId(plugin.id)) {
        std::size_t const n = copy->valueCount();
        std::vector<float> values(n, 0.0f);
        for (std::size_t i = 0; i < n; ++i) {
            bool stored = false;
            // The index doubles as the parameter id here. A value in the slot wins (the first,
            // were there two), then the parameter's default, then 0.
            for (auto const& [id, v] : slot.values)
                if (id == i) {
                    values[i] = static_cast<float>(v);
                    stored = true;
                    break;
                }
            if (!stored && i < plugin.params.size())
                values[i] = static_cast<float>(plugin.params[i].def);
        }
        std::string state = stockfx::make(*copy, values);
        nameTrailer(state, presetName);
        return state;
    }
    std::string state = std::string(kOwnHeader) + "\n";
    for (FxParam const& p : plugin.params)
        state += std::to_string(p.id) + " " + number(plugin.value(slot, p.id)) + "\n";
    return state;
}

// Takes a plain char of any value and ignores the locale; std::isspace is undefined for negative
// chars.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The own text's pairs of parameter id and value, in file order, until one cannot be read.
bool readOwn(std::string const& state, FxPlugin const& plugin, FxSlot& slot) {
    std::size_t const eol = state.find('\n');
    if (state.compare(0, eol, kOwnHeader) != 0)
        return false;
    // A header alone is a valid state without values: the slot keeps what it has.
    if (eol == std::string::npos)
        return true;
    char const* at = state.data() + eol + 1;
    char const* const end = state.data() + state.size();
    for (;;) {
        while (at < end && isSpace(*at))
            ++at;
        std::uint32_t id = 0;
        // from_chars skips no white space itself, hence the loops before both reads. At the end of
        // the text it reports an error, which ends the loop.
        auto const idRead = std::from_chars(at, end, id);
        if (idRead.ec != std::errc())
            break;
        at = idRead.ptr;
        // Without this test "12.5" would pass as id 12 with the value .5.
        if (at == end || !isSpace(*at))
            break;
        while (at < end && isSpace(*at))
            ++at;
        double v = 0;
        auto const valueRead = std::from_chars(at, end, v);
        if (valueRead.ec != std::errc())
            break;
        at = valueRead.ptr;
        FxParam const* p = plugin.param(id);
        // The position is already past the value, so an unknown id or a NaN costs only its own
        // pair.
        if (!p || std::isnan(v))
            continue;
        // Held to the parameter's range: with 0 to 1, a stored 1.5 becomes 1, and so does an
        // infinity.
        slot.set(id, v < p->min ? p->min : (v > p->max ? p->max : v));
    }
    return true;
}

}  // namespace

// Used for both writing and checking: a changed file or uid here makes fromXml refuse presets
// saved before.
Identity identityOf(FxPlugin const& plugin) {
    Identity id;
    if (stockfx::Copy const* copy = stockfx::byId(plugin.id)) {
        id.name = copy->stockName;
        id.uid = copy->uid;
        if (copy->kind == 0) {
            id.manufacturer = "AIR Music Technology";
            id.file = std::string("MPC:") + copy->stockName;
        } else {
            id.manufacturer = "Akai Professional";
            id.file = copy->stockName;
        }
        return id;
    }
    id.name = plugin.name;
    id.manufacturer = "Orvelin";
    id.file = plugin.id;
    id.instrument = plugin.instrument;
    return id;
}

std::string toXml(FxPlugin const& plugin, FxSlot const& slot, std::string const& presetName) {
    using detail::esc;
    Identity const id = identityOf(plugin);
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<pluginstate>\n";
    x += "  <version file=\"1\" date=\"" + dateNow() + "\"/>\n";
    x += "  <PLUGIN name=\"" + esc(id.name) + "\" format=\"MPC\" category=\"\" manufacturer=\"" +
         esc(id.manufacturer) + "\" version=\"\" file=\"" + esc(id.file) + "\" uid=\"" + hex(id.uid) +
         "\" isInstrument=\"" + (id.instrument ? "1" : "0") +
         "\" fileTime=\"0\" infoUpdateTime=\"0\" numInputs=\"2\" numOutputs=\"2\" isShell=\"0\" uniqueId=\"0\"/>\n";
    x += "  <preset>" + esc(presetName) + "</preset>\n";
    x += "  <state>" + juceBase64Encode(stateOf(plugin, slot, presetName)) + "</state>\n";
    x += "</pluginstate>\n";
    return x;
}

bool fromXml(std::string const& text, FxPlugin const& plugin, FxSlot& slot, std::string& error) {
    using detail::attr;
    if (text.find("<pluginstate") == std::string::npos || text.find("<version ") == std::string::npos ||
        text.find("<PLUGIN ") == std::string::npos) {
        error = "This is not a preset file.";
        return false;
    }
    Identity const id = identityOf(plugin);
    std::string const uidText = attr(text, "PLUGIN", "uid");
    // A missing uid comes as empty text, which strtoull reads as 0.
    auto const uid = static_cast<std::uint32_t>(std::strtoull(uidText.c_str(), nullptr, 16));
    if (attr(text, "PLUGIN", "file") != id.file || uid != id.uid) {
        std::string const name = attr(text, "PLUGIN", "name");
        error = "This preset is for " + (name.empty() ? std::string("another effect") : name) + ".";
        return false;
    }
    // The opening tag of state64 decides, even when its body is empty; state is read only without
    // it.
    bool wide = false;
    std::string const state64 = detail::body(text, "state64", &wide);
    std::string const state = wide ? base64Decode(state64) : juceBase64Decode(detail::body(text, "state"));

    // Work goes into a copy, so a failure halfway leaves the caller's slot untouched.
    FxSlot changed = slot;
    if (stockfx::Copy const* copy = stockfx::byId(plugin.id)) {
        std::vector<float> values;
        if (state.empty() || !stockfx::read(state, *copy, values)) {
            error = "The preset's settings are from another version of " + id.name + ".";
            return false;
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            double v = values[i];
            // A NaN never reaches the slot: the parameter's default takes its place, or 0 where
            // the plugin has no such id.
            if (std::isnan(values[i])) {
                FxParam const* p = plugin.param(static_cast<std::uint32_t>(i));
                v = p ? p->def : 0.0;
            }
            changed.set(static_cast<std::uint32_t>(i), v);
        }
    } else if (!readOwn(state, plugin, changed)) {
        error = "The preset's settings could not be read.";
        return false;
    }
    slot = std::move(changed);
    return true;
}

namespace detail {

// Goes over the input once, so the & of an entity just written is not escaped again.
std::string esc(std::string const& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// Undoes esc in a single pass: "&amp;lt;" becomes "&lt;" and not "<". Other entities, numeric ones
// included, stay as they stand.
std::string unesc(std::string const& text) {
    static constexpr struct {
        char const* entity;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == '&') {
            bool matched = false;
            for (auto const& e : kEntities) {
                std::size_t const n = std::char_traits<char>::length(e.entity);
                if (text.compare(i, n, e.entity) == 0) {
                    out.push_back(e.c);
                    i += n;
                    matched = true;
                    break;
                }
            }
            if (matched)
                continue;
        }
        out.push_back(text[i++]);
    }
    return out;
}

// Matches only an opening tag without attributes. `found` tells a missing element from an empty
// one, as both return empty text; it is also true when the closing tag is missing.
std::string body(std::string const& xml, std::string const& tag, bool* found) {
    std::string const open = "<" + tag + ">";
    std::size_t const start = xml.find(open);
    if (found)
        *found = start != std::string::npos;
    if (start == std::string::npos)
        return {};
    std::size_t const end = xml.find("</" + tag + ">", start);
    if (end == std::string::npos)
        return {};
    std::size_t const from = start + open.size();
    return end < from ? std::string() : unesc(xml.substr(from, end - from));
}

std::string attr(std::string const& xml, std::string const& element, std::string const& attribute) {
    std::size_t const start = xml.find("<" + element + " ");
    if (start == std::string::npos)
        return {};
    // The element ends at the first '>', so a value must carry that character as an entity, as esc
    // writes it.
    std::size_t const close = xml.find('>', start);
    if (close == std::string::npos)
        return {};
    std::string const tag = xml.substr(start, close - start);
    // The leading space keeps "name" from matching inside a longer attribute such as "longname".
    // Only double-quoted values are found.
    std::size_t const at = tag.find(" " + attribute + "=\"");
    if (at == std::string::npos)
        return {};
    // The 3 covers the space, the equals sign and the quote: for "uid" the value starts at + 6.
    std::size_t const from = at + attribute.size() + 3;
    std::size_t const to = tag.find('"', from);
    if (to == std::string::npos)
        return {};
    return unesc(tag.substr(from, to - from));
}

}  // namespace detail

}  // namespace orvl::presets
