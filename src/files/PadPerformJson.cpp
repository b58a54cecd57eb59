/*
 * Converts pad-perform settings to and from JSON, storing list choices as names looked up in
 * shared tables. The writer holds indexes inside their tables before using them, and the reader
 * turns names back into positions and clamps most numbers. Unknown names fall back to a default,
 * whereas a name of the wrong kind is an error. The custom chord takes a side object, because the
 * chord name table cannot express it.
 */
#include "files/PadPerformJson.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "files/ProjectJsonRead.h"
#include "pads/PadPerformNames.h"

namespace orvl {

using namespace jsonread;

namespace {

// Position of `name` in the table, or `fallback` when absent or unknown; a
// present value that is not a string is an error.
int lookUpName(Json const& object, char const* key, std::span<char const* const> table, int fallback) {
    Json const* v = find(object, key);
    if (!v)
        return fallback;
    if (!v->isString())
        kindError(*v, "string");
    std::string_view const name = v->str();
    // The position found is the stored value, and callers cast it to an enumeration, so the order
    // of a key table has to match the enumerator values.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (name == table[i])
            return static_cast<int>(i);
    return fallback;
}

}  // namespace

nlohmann::json ppToJson(PadPerformSettings const& s, nlohmann::json into) {
    if (!into.is_object())
        into = nlohmann::json::object();
    auto const scales = ppScaleNames();
    auto const shapes = ppScaleChordNames();
    auto const chords = ppChordNames();
    into["version"] = 3;
    into["type"] = ppTypeKey(s.type);
    into["scaleType"] = scales[static_cast<std::size_t>(std::clamp<int>(s.scale, 0, static_cast<int>(scales.size()) - 1))];
    // The double modulo brings negative roots into 0..11: -1 gives 11, and 14 gives 2.
    into["baseNote"] = ppSharpNoteNames()[static_cast<std::size_t>(((s.root % 12) + 12) % 12)];
    into["startOctave"] = s.octave;
    into["scaleBasedChord"] =
        shapes[static_cast<std::size_t>(std::clamp<int>(s.scaleChord, 0, static_cast<int>(shapes.size()) - 1))];
    // The custom chord (10) has no name of its own; "orvlCustomChord" says it is chosen.
    int const chord = s.chromaticChord < 0 || s.chromaticChord == 10 ? 0 : std::min(s.chromaticChord, 9);
    into["chromaticChord"] = chords[static_cast<std::size_t>(chord)];
    // Chord 10 was written above under the name at index 0, so "on" is what lets the reader
    // restore it. Mask and inversion are written even when the custom chord is not chosen, which
    // keeps them across a save.
    into["orvlCustomChord"] = nlohmann::json{{"on", s.chromaticChord == 10}, {"mask", s.customMask}, {"inversion", s.customInversion}};
    into["progressionName"] = s.progressionName;
    into["bankBehaviour"] = ppBanksKey(s.banks);
    into["order"] = ppOrderKey(s.order);
    into["adjustRollWithVelocity"] = ppRollVelKey(s.rollVelocity);
    into["rollPulses"] = s.roll;
    into["rollRandom"] = static_cast<double>(s.rollRandom);
    into["velocityRandom"] = static_cast<double>(s.velocityRandom);
    into["doAfterTouch"] = s.aftertouch;
    return into;
}

int ppParseNote(Json const& value) {
    if (value.isUnsigned()) {
        auto const n = value.unsignedValue();
        // Adding 9 equals subtracting 3 modulo 12 but cannot wrap below zero in unsigned
        // arithmetic: 3 gives 0 and 0 gives 9.
        return static_cast<int>((n % 12 + 9) % 12);
    }
    if (value.isInteger()) {
        auto const n = value.intValue();
        // The remainder of a negative number lies in -11..0, so adding 21 (which is 9 modulo 12)
        // keeps the sum positive: -1 gives 20, then 8.
        return static_cast<int>(((n % 12) + 21) % 12);
    }
    if (value.isString()) {
        std::string_view const name = value.str();
        auto const sharps = ppSharpNoteNames();
        auto const flats = ppFlatNoteNames();
        for (std::size_t i = 0; i < 12; ++i)
            if (name == sharps[i] || name == flats[i])
                return static_cast<int>(i);
    }
    return 0;
}

PadPerformSettings ppFromJson(Json const& value) {
    PadPerformSettings s;
    if (!value.isObject())
        return s;
    s.type = static_cast<PPType>(lookUpName(value, "type", ppTypeKeys(), 1));
    s.scale = lookUpName(value, "scaleType", ppScaleNames(), 1);
    if (Json const* note = find(value, "baseNote"))
        s.root = ppParseNote(*note);
    s.octave = std::clamp(getIntSaturated(value, "startOctave", 2), 0, 10);
    s.scaleChord = lookUpName(value, "scaleBasedChord", ppScaleChordNames(), 0);
    s.chromaticChord = lookUpName(value, "chromaticChord", ppChordNames(), 0);
    if (Json const* custom = find(value, "orvlCustomChord"); custom && custom->isObject()) {
        // Bit 0 is forced on, so the mask is never empty; the default 145 has bits 0, 4 and 7 set.
        s.customMask = static_cast<std::uint16_t>(get<std::uint16_t>(*custom, "mask", 145) | 1);
        s.customInversion = std::clamp(getIntSaturated(*custom, "inversion", 0), 0, 15);
        // Has to follow the lookup of "chromaticChord", since it overrides the index found there.
        if (getBool(*custom, "on", false))
            s.chromaticChord = 10;
    }
    s.progressionName = getString(value, "progressionName", "");
    s.banks = static_cast<PPBanks>(lookUpName(value, "bankBehaviour", ppBanksKeys(), 1));
    s.order = static_cast<PPOrder>(lookUpName(value, "order", ppOrderKeys(), 0));
    s.rollVelocity = static_cast<PPRollVel>(lookUpName(value, "adjustRollWithVelocity", ppRollVelKeys(), 0));
    // Negative pulse counts become 0; there is no upper bound here.
    s.roll = std::max(getIntSaturated(value, "rollPulses", 0), 0);
    s.rollRandom = std::clamp(getFloat(value, "rollRandom", 0.0f), 0.0f, 1.0f);
    s.velocityRandom = std::clamp(getFloat(value, "velocityRandom", 0.0f), 0.0f, 1.0f);
    s.aftertouch = getBool(value, "doAfterTouch", true);
    return s;
}

}  // namespace orvl
