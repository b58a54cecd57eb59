/*
 * Translates pad colour settings between a program and JSON whose scalar settings sit in small
 * wrapper objects. Reading takes each setting on its own, so one missing or mistyped setting falls
 * back to its default without spoiling the rest. Writing goes the other way and touches just the
 * keys it owns in the given object.
 */
#include "files/PadColorsStock.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace orvl {

using Json = nlohmann::json;

namespace {

Json const* member(Json const& json, char const* key) {
    if (!json.is_object())
        return nullptr;
    auto it = json.find(key);
    return it == json.end() ? nullptr : &*it;
}

// A number truncated toward zero and held to 0..hi.
std::uint8_t mode(Json const& v, int hi) {
    // A NaN fails the comparison below and gives 0 like a negative number. With hi = 5, 3.9 gives
    // 3 and 5.2 gives 5; comparing before the cast keeps huge values out of the int conversion.
    double const t = v.get<double>();
    if (!(t > 0.0))
        return 0;
    return static_cast<std::uint8_t>(t < hi ? static_cast<int>(t) : hi);
}

// Only the low 24 bits (0xRRGGBB) count, so large values wrap rather than clamp.
std::uint32_t colour(Json const& v) {
    if (v.is_number_unsigned())
        return static_cast<std::uint32_t>(v.get<std::uint64_t>() & 0xFFFFFFu);
    // The cast to unsigned keeps the two's complement bits, so -1 becomes 0xFFFFFF.
    if (v.is_number_integer())
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.get<std::int64_t>()) & 0xFFFFFFu);
    double const t = std::trunc(v.get<double>());
    // Reducing as a double first keeps the later integer cast in range: 16777217.0 gives 1 and
    // -1.0 gives 16777215. An infinity turns into NaN here, which the next test maps to 0.
    double const m = std::fmod(t, 16777216.0);
    if (!(m == m))
        return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(m < 0 ? m + 16777216.0 : m)) & 0xFFFFFFu;
}

}  // namespace

void padColorsFromStock(Json const& value, Program& program) {
    Json const* universalPad = member(value, "universalPad");
    if (!universalPad)
        return;
    auto wrapped = [&](char const* key) -> Json const* {
        Json const* m = member(value, key);
        return m && m->is_object() ? member(*m, "value0") : nullptr;
    };
    auto wrappedBool = [&](char const* key, bool fallback) {
        Json const* v = wrapped(key);
        return v && v->is_boolean() ? v->get<bool>() : fallback;
    };
    auto wrappedMode = [&](char const* key, std::uint8_t fallback, int hi) {
        Json const* v = wrapped(key);
        return v && v->is_number() ? mode(*v, hi) : fallback;
    };
    program.padColorsOn = true;
    program.universal = wrappedBool("Universal", true);
    program.color = universalPad->is_number() ? colour(*universalPad) : 0x00FF00u;
    program.hit = wrappedMode("Type", 5, 5);
    program.unused = wrappedMode("UnusedPads", 1, 2);
    program.follow = wrappedBool("PadsFollowTrackColour", false);
    // Cleared first, so a pad that is absent or not a number ends at 0 instead of keeping its
    // earlier colour.
    program.padColor.fill(0);
    if (Json const* pads = member(value, "pads"); pads && pads->is_object())
        for (int i = 0; i < Program::kPads; ++i)
            if (Json const* c = member(*pads, ("value" + std::to_string(i)).c_str()); c && c->is_number())
                program.padColor[static_cast<std::size_t>(i)] = colour(*c);
}

void padColorsToStock(Program const& program, Json& value) {
    if (!value.is_object())
        value = Json::object();
    value["Universal"] = Json{{"value0", program.universal}};
    value["Type"] = Json{{"value0", static_cast<int>(program.hit)}};
    value["universalPad"] = program.color;
    Json pads = Json::object();
    for (int i = 0; i < Program::kPads; ++i)
        pads["value" + std::to_string(i)] = program.padColor[static_cast<std::size_t>(i)];
    value["pads"] = std::move(pads);
    value["UnusedPads"] = Json{{"value0", static_cast<int>(program.unused)}};
    value["PadsFollowTrackColour"] = Json{{"value0", program.follow}};
}

}  // namespace orvl
