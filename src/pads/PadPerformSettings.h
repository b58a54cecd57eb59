#pragma once
// How the pads play in Pad Perform; one plain value inside the project.

#include <cstdint>
#include <string>

namespace orvl {

// Layout type of the pads.
enum class PPType : std::uint8_t {
    Chromatic = 0,
    Notes = 1,
    Chords = 2,
    ChromaticChords = 3,
    Progressions = 4,
    Tonnetz = 5,
    Guitar = 6,
    Bass = 7,
    Piano = 8,
    Custom = 9,
};

// Where the next bank of pads starts.
enum class PPBanks : std::uint8_t { Continuous = 0, RootNote = 1, Fifth = 2, Fourth = 3, Third = 4, Second = 5 };

// Order in which a chord's notes are played.
enum class PPOrder : std::uint8_t { AsPlayed = 0, Up = 1, Down = 2, Random = 3 };

// How the press velocity changes the roll.
enum class PPRollVel : std::uint8_t { None = 0, HigherSlower = 1, LowerSlower = 2 };

struct PadPerformSettings {
    PPType type = PPType::Notes;
    std::int32_t scale = 1;            // index into the scale table (1 = Major)
    std::int32_t root = 0;             // pitch class, 0 = C
    std::int32_t octave = 2;           // 0 to 10, shown as octave - 2
    std::int32_t scaleChord = 0;       // index into the scale-chord table, 0 to 4
    std::int32_t chromaticChord = 0;   // 0 to 9 a chord type, 10 the custom chord
    std::uint16_t customMask = 145;    // semitones above the root; bits 0, 4, 7: a major triad
    std::int32_t customInversion = 0;
    std::string progressionName;
    PPBanks banks = PPBanks::RootNote;
    PPOrder order = PPOrder::AsPlayed;
    PPRollVel rollVelocity = PPRollVel::None;
    std::int32_t roll = 0;             // strum spacing in ticks, 0 to 480
    float rollRandom = 0.0f;           // 0 to 1
    float velocityRandom = 0.0f;       // 0 to 1
    bool aftertouch = true;            // note repeat of chords follows pad pressure

    bool operator==(PadPerformSettings const&) const = default;
};

}  // namespace orvl
