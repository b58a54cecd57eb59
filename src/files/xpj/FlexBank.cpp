/*
 * Peels a project file one layer at a time: its text, the JSON from the first brace, the player's
 * state string inside that, the markup the string decodes to, and the hex envelope blocks of each
 * slot. A layer that is empty or cannot be parsed ends the load with false. Slots go into the
 * caller's bank as they are read, so a failure late in the markup leaves the earlier ones already
 * replaced.
 */
#include "files/xpj/FlexBank.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "files/FileKinds.h"
#include "files/xpj/XpjContainer.h"

namespace orvl {

namespace flex {

namespace {

// Takes either case; -1 marks a character that is no hex digit, which readEnvelope looks for
// before it decodes any pair.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Copies the bytes out because the offset need not be aligned for T. There is no bounds check
// here: the caller must know that at + sizeof(T) fits in the string.
template <class T>
T readLe(std::string const& b, std::size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);  // the unit and the maker's files are little-endian
    return v;
}

// One envelope's hex data into points; false on anything malformed.
bool readEnvelope(std::string const& hex, Env& env) {
    if (hex.size() < 2)
        return false;
    std::string block;
    block.reserve(hex.size() / 2);
    for (char c : hex)
        if (hexValue(c) < 0)
            return false;
    // Digits go in pairs, so an odd one at the end is dropped: "0a1" gives the single byte 10.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        block.push_back(static_cast<char>(hexValue(hex[i]) * 16 + hexValue(hex[i + 1])));
    if (block.size() < 12)
        return false;
    // The point count sits at bytes 8 to 11, and the points follow from byte 12, 24 bytes each.
    std::int32_t const n = readLe<std::int32_t>(block, 8);
    // The sum is done in 64 bits so that a huge count cannot wrap and pass. Two points need 12 +
    // 48 = 60 bytes; bytes beyond the last point are ignored.
    if (n < 0 || static_cast<std::uint64_t>(block.size()) < 12 + 24 * static_cast<std::uint64_t>(n))
        return false;
    env.points.clear();
    double time = 0.0;
    for (std::int32_t i = 0; i < n; ++i) {
        std::size_t const at = 12 + 24 * static_cast<std::size_t>(i);
        double const step = readLe<double>(block, at);
        double const value = readLe<double>(block, at + 8);
        float const curve = readLe<float>(block, at + 16);
        // Must come before the clamps below, which would let a NaN through.
        if (!std::isfinite(step) || !std::isfinite(value) || !std::isfinite(curve))
            return false;
        // Points store the gap from the one before, not a position: gaps of 0, 0.25 and 0.25 give
        // x values of 0, 0.25 and 0.5.
        time += step;
        if (!std::isfinite(time))  // finite steps can still add up past the range
            return false;
        Env::Point p;
        p.x = time;
        p.y = std::clamp(value, 0.0, 1.0);
        p.curve = std::clamp(curve, -1.0f, 1.0f);
        p.shape = static_cast<unsigned char>(block[at + 20]);
        env.points.push_back(p);
    }
    return true;
}

}  // namespace

bool parseBank(std::string const& text, FlexBank& bank) {
    if (text.size() < 14)
        return false;
    static constexpr char kSlot[] = "<GBSLOT slot=\"";
    static constexpr char kData[] = "<Env data=\"";
    int found = 0;
    for (std::size_t at = text.find(kSlot); at != std::string::npos; at = text.find(kSlot, at + 1)) {
        char* end = nullptr;
        long const n = std::strtol(text.c_str() + at + std::strlen(kSlot), &end, 10);
        // A slot numbered outside the bank is passed over and not counted.
        if (n < 0 || n > 15)
            continue;
        std::size_t const close = text.find("</GBSLOT>", at);
        std::string const body = text.substr(at, close == std::string::npos ? std::string::npos : close - at);
        Preset preset;
        if (std::size_t const nameAt = body.find("name=\""); body.size() > 5 && nameAt != std::string::npos) {
            std::size_t const from = nameAt + 6;
            std::size_t const quote = body.find('"', from);
            preset.name = body.substr(from, quote == std::string::npos ? std::string::npos : quote - from);
        }
        std::size_t search = 0;
        // Envelopes are told apart by order alone: the first fills time, the second gain. A
        // missing one keeps its default and the slot still counts, while a malformed one fails the
        // whole bank.
        for (Env* env : {&preset.time, &preset.gain}) {
            std::size_t const el = body.find(kData, search);
            if (el == std::string::npos)
                break;
            std::size_t const from = el + std::strlen(kData);
            std::size_t const quote = body.find('"', from);
            if (quote == std::string::npos)
                return false;
            if (!readEnvelope(body.substr(from, quote - from), *env))
                return false;
            std::size_t const tagEnd = body.find("/>", quote);
            std::string const rest = body.substr(quote, tagEnd == std::string::npos ? std::string::npos : tagEnd - quote);
            // Only the attributes between the data's closing quote and the end of the tag are
            // searched; without enabled="false" there, the envelope is on.
            env->on = !(rest.size() >= 15 && rest.find("enabled=\"false\"") != std::string::npos);
            search = quote + 1;
        }
        bank[static_cast<std::size_t>(n)] = std::move(preset);
        ++found;
    }
    return found == flex::kFlexPatterns;
}

// A match needs both the name in "description" and a string "state" beside it; an object lacking
// either is still searched inside. On false, state is left as it was.
bool findPlayerState(nlohmann::json const& value, std::string& state) {
    if (value.is_object()) {
        auto desc = value.find("description");
        auto st = value.find("state");
        if (desc != value.end() && desc->is_object() && st != value.end() && st->is_string()) {
            auto name = desc->find("name");
            if (name != desc->end() && name->is_string() && *name == "Flex Beat Player") {
                state = st->get<std::string>();
                return true;
            }
        }
    }
    if (value.is_object() || value.is_array())
        for (auto const& member : value)
            if (findPlayerState(member, state))
                return true;
    return false;
}

}  // namespace flex

// The messages the readers put in error go no further: the caller learns only that there is no
// bank.
bool loadFlexBank(std::string const& path, FlexBank& bank) {
    std::string error;
    std::string const text = readXpjText(path, &error);
    if (text.empty())
        return false;
    std::size_t const brace = text.find('{');
    if (brace == std::string::npos)
        return false;
    nlohmann::json root;
    if (!parseXpjJson(text.data() + brace, text.data() + text.size(), root, &error))
        return false;
    std::string state;
    if (!flex::findPlayerState(root, state) || state.empty())
        return false;
    std::string const decoded = juceBase64Decode(state);
    std::size_t const lt = decoded.find('<');
    if (decoded.empty() || lt == std::string::npos)
        return false;
    return flex::parseBank(decoded.substr(lt), bank);
}

}  // namespace orvl
