/*
 * Maps the pad-perform settings to text, with one set of strings for the screens and another for
 * documents. Enumerations are looked up by value in fixed arrays, so the entries must follow the
 * enum order. The scale and chord names are instead collected from the rows of the tables, which
 * keeps the two in step. The returned spans refer to static storage and own nothing.
 */
#include "pads/PadPerformNames.h"

#include <algorithm>
#include <array>
#include <vector>

#include "pads/PadPerformTables.h"

namespace orvl {

namespace {

constexpr std::array<char const*, 10> kTypeNames{"Chromatic", "Notes",   "Chords", "Chromatic Chords", "Progressions",
                                                 "Tonnetz",   "Guitar",  "Bass",   "Piano",            "Custom"};
// Display and stored names differ: the stored Chords is type 3, shown as Chromatic Chords, while
// type 2 is shown as Chords but stored as Harmonize. Looking up one kind of text in the other
// array gives the wrong layout.
constexpr std::array<char const*, 10> kTypeKeys{"Chromatic", "Scales", "Harmonize", "Chords", "Progressions",
                                                "Tonnetz",   "Guitar", "Bass",      "Piano",  "Custom"};
constexpr std::array<char const*, 6> kBanksNames{"Continuous", "Root note", "5th", "4th", "3rd", "2nd"};
constexpr std::array<char const*, 6> kBanksKeys{"Continuous",   "Start on root note", "Start on 5th",
                                                "Start on 4th", "Start on 3rd",       "Start on 2nd"};
constexpr std::array<char const*, 4> kOrderNames{"As played", "Up", "Down", "Random"};
constexpr std::array<char const*, 4> kOrderKeys{"AsPlayed", "Up", "Down", "Random"};
constexpr std::array<char const*, 3> kRollVelNames{"None", "Higher slower", "Lower slower"};
constexpr std::array<char const*, 3> kRollVelKeys{"None", "HigherIsSlower", "LowerIsSlower"};

constexpr std::array<char const*, 12> kSharpNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr std::array<char const*, 12> kFlatNames{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

template <class Row>
std::vector<char const*> namesOf(std::vector<Row> const& table) {
    // Copies the pointers, not the text, so the table has to outlive the result; the tables used
    // here are function statics.
    std::vector<char const*> names;
    for (Row const& row : table)
        names.push_back(row.name);
    return names;
}

template <std::size_t N, class E>
char const* pick(std::array<char const*, N> const& table, E value) {
    // The enums have unsigned underlying types, so an upper bound is enough: a PPBanks value of 9
    // gives entry 5.
    return table[std::min<std::size_t>(static_cast<std::size_t>(value), N - 1)];
}

}  // namespace

char const* ppTypeName(PPType type) { return pick(kTypeNames, type); }
char const* ppBanksName(PPBanks banks) { return pick(kBanksNames, banks); }
char const* ppOrderName(PPOrder order) { return pick(kOrderNames, order); }
char const* ppRollVelName(PPRollVel rollVelocity) { return pick(kRollVelNames, rollVelocity); }

char const* ppTypeKey(PPType type) { return pick(kTypeKeys, type); }
char const* ppBanksKey(PPBanks banks) { return pick(kBanksKeys, banks); }
char const* ppOrderKey(PPOrder order) { return pick(kOrderKeys, order); }
char const* ppRollVelKey(PPRollVel rollVelocity) { return pick(kRollVelKeys, rollVelocity); }

std::span<char const* const> ppTypeKeys() { return kTypeKeys; }
std::span<char const* const> ppBanksKeys() { return kBanksKeys; }
std::span<char const* const> ppOrderKeys() { return kOrderKeys; }
std::span<char const* const> ppRollVelKeys() { return kRollVelKeys; }

std::span<char const* const> ppScaleNames() {
    // Built on the first call and kept, since the returned span points into it.
    static std::vector<char const*> const names = namesOf(ppScales());
    return names;
}
std::span<char const* const> ppScaleChordNames() {
    static std::vector<char const*> const names = namesOf(ppScaleChords());
    return names;
}
std::span<char const* const> ppChordNames() {
    static std::vector<char const*> const names = namesOf(ppChords());
    return names;
}

std::span<char const* const> ppSharpNoteNames() { return kSharpNames; }
std::span<char const* const> ppFlatNoteNames() { return kFlatNames; }

}  // namespace orvl
