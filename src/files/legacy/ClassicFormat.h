#pragma once
// Classic .PGM drum programs of the maker's older machines (MPC2000,
// MPC2000XL, MPC3000, MPC1000/2500): telling the layouts apart, the 24-byte
// note record of the older three and the value encodings that reading and
// writing apply in opposite directions. Plain functions on bytes; no state.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/legacy/ProgramFile.h"

namespace orvl {

// One note's playing parameters as the MPC2000(XL) and MPC3000 store them
// (note 35 + k in record k); `level` and `pan` live in the layout's mixer area.
struct ClassicNote {
    std::int32_t sample = -1;  // index into the program's sample list, -1 none
    std::int32_t mode = 0;     // 0 normal, 1 simultaneous, 2 velocity switch, 3 played as 0
    std::int32_t velocity1 = 44;
    std::int32_t note1 = 0;  // 0 = none
    std::int32_t velocity2 = 88;
    std::int32_t note2 = 0;
    std::int32_t overlap = 0;  // 0 poly, 1 mono, 2 note off
    std::int32_t muteNote1 = 0;
    std::int32_t muteNote2 = 0;
    std::int32_t tune = 0;  // tenths of a semitone
    std::int32_t attack = 0;
    std::int32_t decay = 5;
    std::int32_t decayMode = 0;  // 1 = the decay runs from the start of the note
    std::int32_t cutoff = 100;
    std::int32_t resonance = 0;  // 0 to 15
    std::int32_t filterAttack = 0;
    std::int32_t filterDecay = 0;
    std::int32_t filterEnvAmount = 0;
    std::int32_t velToLevel = 100;
    std::int32_t velToAttack = 0;
    std::int32_t velToStart = 0;
    std::int32_t velToCutoff = 0;
    std::int32_t level = 100;
    std::int32_t pan = 50;  // 50 = centre

    bool operator==(ClassicNote const&) const = default;
};

// One sample file of a saved MPC2000XL or MPC3000 program; its place in the
// list is the index the note records store.
struct ClassicSampleEntry {
    std::uint32_t sampleId = 0;
    std::int64_t start = 0;  // the piece played; 0 and 0 = the whole sample between its trim points
    std::int64_t end = 0;
    std::string stem;  // at most 16 characters; the placed name once written
    std::int32_t level = 100;  // the .SND level, 100 to 200
};

// The MPC2000, MPC2000XL and MPC3000 layouts between the bytes and a drum
// program: reading fills `sampleNames`, writing `samples`.
struct ClassicProgram {
    static constexpr int kNotes = 64;
    static constexpr int kFirstNote = 35;
    static constexpr int kLastNote = 98;

    std::string name;
    std::vector<std::string> sampleNames;
    std::array<ClassicNote, kNotes> notes{};  // entry k is note 35 + k
    std::array<std::uint8_t, kNotes> padNotes{};  // the note each of pads 0..63 plays
    std::vector<ClassicSampleEntry> samples;
};

// Byte sizes and places the reader and the writer share.
inline constexpr std::size_t kClassicNoteBytes = 24;
inline constexpr std::size_t kMpc3000Bytes = 4608;
inline constexpr std::size_t kMpc2000xlBaseBytes = 2290;  // plus 17 per sample name
inline constexpr std::size_t kClassicNameBytes = 17;
inline constexpr std::size_t kMpc1000Bytes = 10756;
inline constexpr std::size_t kMpc1000PadBytes = 164;
inline constexpr std::size_t kMpc1000PadsAt = 24;
inline constexpr std::size_t kMpc1000PadNotesAt = 10520;
inline constexpr std::size_t kMpc1000NotePadsAt = 10584;
inline constexpr std::size_t kMpc1000FixedAt = 10712;
inline constexpr char kMpc1000Version[] = "MPC1000 PGM 1.00";

// The bytes every writer emits where the machines kept settings this program
// does not use.
extern std::array<std::uint8_t, 8> const kMpc3000FixedAt2707;
extern std::array<std::uint8_t, 8> const kMpc2000xlFixedAfterName;
extern std::array<std::uint8_t, 4> const kMpc2000xlFixedAfter50;
extern std::array<std::uint8_t, 200> const kMpc2000xlFixedTail;
extern std::array<std::uint8_t, 44> const kMpc1000FixedTail;

// The note the MPC2000XL plays for each of its pads A01..D16.
inline constexpr std::array<std::uint8_t, 64> kMpc2000PadNotes{
    37, 36, 42, 82, 40, 38, 46, 44, 48, 47, 45, 43, 49, 55, 51, 53,  //
    54, 69, 81, 80, 65, 66, 76, 77, 56, 62, 63, 64, 73, 74, 71, 39,  //
    52, 57, 58, 59, 60, 61, 67, 68, 70, 72, 75, 78, 79, 35, 41, 50,  //
    83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98};

// The filter coefficients of cutoff values 0..100 on the MPC2000(XL) and MPC3000.
extern std::array<std::uint16_t, 101> const kClassicCutoff;
// Project filter types of the MPC1000 type bytes 0..4.
inline constexpr std::array<std::uint8_t, 5> kMpc1000FilterTypes{0, 2, 11, 7, 2};

// Project filter types the older machines' filters read as.
inline constexpr std::uint8_t kFilterLowpass2Pole = 2;
inline constexpr std::uint8_t kFilterMpc3000Lowpass = 29;

// Envelope curves: the MPC3000's, the MPC2000(XL)'s; any other is the MPC1000's.
inline constexpr int kCurveMpc3000 = 0;
inline constexpr int kCurveMpc2000 = 1;
inline constexpr int kCurveMpc1000 = 2;

// True when the bytes are a classic program; only then `format` is set.
bool isClassicPgm(std::vector<std::uint8_t> const& bytes, ProgramFormat& format);

ClassicNote decodeClassicNote(std::uint8_t const* record);
// Writes the 24 bytes, every field held to its range.
void encodeClassicNote(ClassicNote const& note, std::uint8_t* record);

// Seconds of an envelope value 0..100 on a curve, and back.
float classicEnvSeconds(int value, int curve);
int classicEnvValue(int curve, float seconds);

// Cutoff value 0..100 of the MPC2000(XL) and MPC3000 in Hz, and the value nearest to a frequency.
double classicCutoffHz(int value);
int classicCutoffValue(float hz);
// The MPC1000's cutoff curve (20 Hz to 20 kHz), and back.
float mpc1000CutoffHz(int value);
int mpc1000CutoffValue(float hz);
// The MPC1000 type byte of a project filter type.
std::uint8_t mpc1000FilterType(std::uint8_t projectType);

// Cents as whole semitones and the cents left, both truncated toward zero
// (-150 gives -1 and -50); values past the int range are held at its ends.
void classicTuning(std::int64_t cents, std::int32_t& semitones, std::int32_t& restCents);

// The integer nearest to x, halves away from zero; NaN gives 0 and values
// past the int range are held at its ends.
int classicNearest(double x);

}  // namespace orvl
