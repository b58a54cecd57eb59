/*
 * Carries the main compressor's six values between MainComp and the state of the first usable
 * compressor entry in a strip's effect list. The state is base64 over one of two layouts: XML text
 * holding the values as quoted decimals, or a binary block with six floats in a row. Both
 * directions decode it, pick the layout by its content and walk the six values by one shared
 * index. Writing patches the decoded bytes in place, so whatever else the state holds is kept.
 */
#include "files/xpj/XpjMainComp.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "files/FileKinds.h"
#include "files/xpj/XpjContainer.h"

namespace orvl {

using Json = nlohmann::json;

namespace {

// The order is shared: index i here, in valueOf and in the float row of the binary block must mean
// the same value, so a reordering in one place would swap settings.
char const* const kNames[6] = {"Attack", "Release", "Amount", "InputGainBoost", "Colour", "Bypass"};

float* valueOf(MainComp& c, int i) {
    float* const v[6] = {&c.attack, &c.release, &c.amount, &c.inBoost, &c.color, &c.bypass};
    return v[i];
}

bool compressorName(std::string const& n) { return n == "Color Compressor" || n == "Colour Compressor"; }

std::string searchText(int i) { return std::string("param id=\"") + kNames[i] + "\" value=\""; }

// Builds the value lowest byte first, whatever the host's byte order. It checks no bounds, so the
// caller must know that at + 4 lies within the string.
std::uint32_t u32At(std::string const& s, std::size_t at) {
    std::uint32_t v = 0;
    for (int b = 0; b < 4; ++b)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + b])) << (8 * b);
    return v;
}

float f32At(std::string const& s, std::size_t at) {
    std::uint32_t const bits = u32At(s, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// More than 103 bytes are needed because the six floats start at 80 and end at 80 + 6 * 4 = 104;
// the reads and writes at those offsets rely on this test.
bool fixedBlock(std::string const& b) { return b.size() > 103 && b.compare(0, 4, "ACVS") == 0 && u32At(b, 76) == 6; }

// As the C library's conversion reads it, but in every locale the same.
bool parseNumber(std::string const& s, std::size_t at, float& out) {
    // std::from_chars skips no leading white space and takes no plus sign, so both are stepped
    // over by hand. In "+-1" the plus stays, which makes the conversion fail. Parsing stops at the
    // closing quote, and out is left untouched on failure.
    while (at < s.size() && (s[at] == ' ' || (s[at] >= '\t' && s[at] <= '\r')))
        ++at;
    if (at < s.size() && s[at] == '+' && at + 1 < s.size() && s[at + 1] != '-')
        ++at;
    float v = 0;
    auto const r = std::from_chars(s.data() + at, s.data() + s.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v))
        return false;
    out = v;
    return true;
}

// Nine significant digits are enough for a float to read back exactly. A whole number gets a
// decimal part, so 1 becomes "1.0", while 0.5 stays "0.5".
std::string numberText(float v) {
    char buf[64];
    auto const r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 9);
    std::string t(buf, r.ptr);
    if (t.find('.') == std::string::npos && t.find('e') == std::string::npos)
        t += ".0";
    return t;
}

}  // namespace

void mainCompFromStock(Json const& strip, MainComp& comp) {
    if (!strip.is_object())
        return;
    auto inserts = strip.find("inserts");
    if (inserts == strip.end() || !inserts->is_object())
        return;
    auto effects = inserts->find("effects");
    if (effects == inserts->end() || !effects->is_array())
        return;
    for (Json const& e : *effects) {
        if (!e.is_object())
            continue;
        auto plugin = e.find("plugin");
        if (plugin == e.end() || !plugin->is_object() || !plugin->contains("description"))
            continue;
        if (!compressorName(jsonString((*plugin)["description"], "name", "")))
            continue;
        std::string const block = juceBase64Decode(jsonString(*plugin, "state", ""));
        if (block.size() > 8) {
            if (block.find("param id=") != std::string::npos) {
                for (int i = 0; i < 6; ++i) {
                    std::string const key = searchText(i);
                    std::size_t const at = block.find(key);
                    float v;
                    // A value that is absent, unparsable or not finite leaves the field of comp as
                    // it was; others are held to 0..1.
                    if (at != std::string::npos && parseNumber(block, at + key.size(), v))
                        *valueOf(comp, i) = std::clamp(v, 0.0f, 1.0f);
                }
            } else if (fixedBlock(block)) {
                for (int i = 0; i < 6; ++i) {
                    float const v = f32At(block, 80 + 4 * static_cast<std::size_t>(i));
                    if (std::isfinite(v))
                        *valueOf(comp, i) = std::clamp(v, 0.0f, 1.0f);
                }
            }
        }
        // A disabled entry counts as bypassed even if its state says otherwise, so this has to
        // come after the state is read.
        if (!jsonBool(e, "enable", true))
            comp.bypass = 1.0f;
        return;
    }
}

void mainCompToStock(Json& projectObject, MainComp const& comp) {
    // Passes null through, so a chain of lookups needs one check at its end instead of one per
    // level.
    auto child = [](Json* j, char const* key) -> Json* {
        if (!j || !j->is_object())
            return nullptr;
        auto it = j->find(key);
        return it == j->end() ? nullptr : &*it;
    };
    Json* outputs = child(child(&projectObject, "mixer"), "outputs");
    if (!outputs || !outputs->is_array() || outputs->empty())
        return;
    Json* mixable = child(&(*outputs)[0], "mixable");
    Json* inserts = child(mixable, "inserts");
    Json* effects = child(inserts, "effects");
    if (!mixable || !mixable->is_object() || !inserts || !inserts->is_object() || !effects || !effects->is_array())
        return;
    MainComp values = comp;
    for (Json& e : *effects) {
        Json* plugin = child(&e, "plugin");
        if (!plugin || !plugin->is_object() || !plugin->contains("description"))
            continue;
        if (!compressorName((*plugin)["description"].value("name", std::string())))
            continue;
        Json* state = child(plugin, "state");
        if (!state || !state->is_string())
            continue;
        std::string block = juceBase64Decode(state->get<std::string>());
        bool changed = false;
        if (block.find("param id=") != std::string::npos) {
            std::size_t const xml = block.find("<?xml");
            // The four bytes ahead of the XML hold a count that must follow the text's length, so
            // a text without room for them is left alone.
            if (xml != std::string::npos && xml >= 4) {
                std::uint32_t grown = 0;
                for (int i = 0; i < 6; ++i) {
                    std::string const key = searchText(i);
                    // Each search starts afresh from the XML's start, since an earlier replacement
                    // may have shifted what follows. The offset xml itself stays valid because
                    // only text after it changes.
                    std::size_t const at = block.find(key, xml);
                    if (at == std::string::npos)
                        continue;
                    std::size_t const open = at + key.size();
                    std::size_t const close = block.find('"', open);
                    if (close == std::string::npos)
                        continue;
                    std::string const text = numberText(*valueOf(values, i));
                    // The difference is unsigned and may wrap: "0.25" replaced by "0.5" gives 3 -
                    // 4 = 0xFFFFFFFF, and adding that to the count below takes one off, as
                    // intended.
                    grown += static_cast<std::uint32_t>(text.size()) - static_cast<std::uint32_t>(close - open);
                    block.replace(open, close - open, text);
                }
                std::uint32_t const count = u32At(block, xml - 4) + grown;
                for (int b = 0; b < 4; ++b)
                    block[xml - 4 + b] = static_cast<char>((count >> (8 * b)) & 0xFF);
                changed = true;
            }
        } else if (fixedBlock(block)) {
            for (int i = 0; i < 6; ++i) {
                std::uint32_t bits;
                float const v = *valueOf(values, i);
                std::memcpy(&bits, &v, 4);
                for (int b = 0; b < 4; ++b)
                    block[80 + 4 * static_cast<std::size_t>(i) + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
            }
            changed = true;
        }
        if (changed) {
            *state = juceBase64Encode(block);
            // Bypass now lives in the state alone; an entry left disabled would be read back as
            // bypassed whatever value was written.
            e["enable"] = true;
        }
        return;
    }
}

}  // namespace orvl
