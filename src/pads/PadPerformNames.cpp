#include "pads/PadPerformNames.h"

#include <algorithm>
#include <array>

namespace orvl {

namespace {

constexpr std::array<char const*, 10> kTypeNames{"Chromatic", "Notes",   "Chords", "Chromatic Chords", "Progressions",
                                                 "Tonnetz",   "Guitar",  "Bass",   "Piano",            "Custom"};
constexpr std::array<char const*, 10> kTypeKeys{"Chromatic", "Scales", "Harmonize", "Chords", "Progressions",
                                                "Tonnetz",   "Guitar", "Bass",      "Piano",  "Custom"};
constexpr std::array<char const*, 6> kBanksNames{"Continuous", "Root note", "5th", "4th", "3rd", "2nd"};
constexpr std::array<char const*, 6> kBanksKeys{"Continuous",   "Start on root note", "Start on 5th",
                                                "Start on 4th", "Start on 3rd",       "Start on 2nd"};
constexpr std::array<char const*, 4> kOrderNames{"As played", "Up", "Down", "Random"};
constexpr std::array<char const*, 4> kOrderKeys{"AsPlayed", "Up", "Down", "Random"};
constexpr std::array<char const*, 3> kRollVelNames{"None", "Higher slower", "Lower slower"};
constexpr std::array<char const*, 3> kRollVelKeys{"None", "HigherIsSlower", "LowerIsSlower"};

constexpr std::array<char const*, 19> kScaleNames{
    "Chromatic",  "Major",    "Natural Minor", "Harmonic Minor",  "Pentatonic Major", "Pentatonic Minor", "Dorian",
    "Phrygian",   "Lydian",   "Mixolydian",    "Aeolian",         "Locrian",          "Blues",            "Flamenco",
    "Gypsy",      "Hungarian Gypsy", "Persian", "Major Bebop",    "Whole Tone"};
constexpr std::array<char const*, 5> kScaleChordNames{"1-3-5", "1-4-5", "1-2-5", "1-3-5-7", "1-3-5-7b"};
constexpr std::array<char const*, 10> kChordNames{"Major",  "Minor",  "Sus2",      "Sus4",      "Major7",
                                                  "Minor7", "Major9", "Minor9", "Augmented", "Diminished"};
constexpr std::array<char const*, 12> kSharpNames{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr std::array<char const*, 12> kFlatNames{"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"};

template <std::size_t N, class E>
char const* pick(std::array<char const*, N> const& table, E value) {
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

std::span<char const* const> ppScaleNames() { return kScaleNames; }
std::span<char const* const> ppScaleChordNames() { return kScaleChordNames; }
std::span<char const* const> ppChordNames() { return kChordNames; }

std::span<char const* const> ppSharpNoteNames() { return kSharpNames; }
std::span<char const* const> ppFlatNoteNames() { return kFlatNames; }

}  // namespace orvl
