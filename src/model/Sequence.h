#pragma once
// Sequences, tracks, their events, and songs. Positions are ticks
// (kTicksPerQuarter per quarter note); bars count from 0 inside the program.

#include <cstdint>
#include <string>
#include <vector>

#include "model/FieldDefaults.h"
#include "model/SharedList.h"
#include "model/SharedText.h"

namespace orvl {

inline constexpr std::uint32_t kTicksPerQuarter = 960;
// A bar of 4/4, which is also a whole note: the unit of bar lengths n/d.
inline constexpr std::uint32_t kTicksPerBar4 = 4 * kTicksPerQuarter;
// The ticks that pass in a second at a tempo in quarter notes a minute.
constexpr double ticksPerSecond(double bpm) { return bpm / 60.0 * kTicksPerQuarter; }
inline constexpr int kMaxBars = 999;
inline constexpr int kMaxTracks = 128;
inline constexpr int kMaxSequences = 128;
inline constexpr int kSongCount = 32;

struct NoteEvent {
    std::uint32_t t = 0;   // start tick
    std::uint16_t n = 0;   // pad index on drum tracks, MIDI note otherwise
    std::uint8_t v = kV.def;    // velocity 1 to 127
    std::uint32_t d = 0;        // length in ticks
    std::int16_t sl = kSl.def;  // slice; -1 = the pad's own setting
    float tu = kTu.def;         // tune in semitones; exactly -1000 = not set
    float co = kUnset.def;      // cutoff 0 to 1; negative = not set
    float at = kUnset.def;      // attack 0 to 1; negative = not set
    float de = kUnset.def;      // decay 0 to 1; negative = not set
    std::int8_t pr = kPr.def;   // probability in percent
    std::int8_t ra = kRa.def;   // ratchet count 1 to 8, 1 = off
    SharedText x;               // kept exchange-format record

    bool operator==(NoteEvent const&) const = default;

    static constexpr FieldSpec<std::uint8_t> kV{100, 1, 127};
    static constexpr FieldSpec<std::int16_t> kSl{-1};
    static constexpr FieldSpec<float> kTu{-1000.0f};
    static constexpr FieldSpec<float> kUnset{-1.0f};  // co, at and de
    static constexpr FieldSpec<std::int8_t> kPr{100, 0, 100};
    static constexpr FieldSpec<std::int8_t> kRa{1, 1, 8};
};

struct AutoEvent {
    std::uint32_t t = 0;
    std::int8_t ty = kTy.def;    // the exchange format's event kind, kept for export
    std::int16_t tg = kTg.def;   // pad index for pad targets, -1 = none
    std::uint32_t p = 0;         // target code (see AutoTarget)
    float v = kV.def;            // 0 to 1
    bool inv = kInv.def;         // the exchange format's "invented" flag
    SharedText x;

    bool operator==(AutoEvent const&) const = default;

    static constexpr FieldSpec<std::int8_t> kTy{1};
    static constexpr FieldSpec<std::int16_t> kTg{-1};
    static constexpr FieldSpec<float> kV{0.0f};
    static constexpr FieldSpec<bool> kInv{false};
};

// Target codes of AutoEvent::p. Below 128: a MIDI controller number.
namespace autotarget {
inline constexpr std::uint32_t kPitchBend = 128;
inline constexpr std::uint32_t kChannelPressure = 129;
inline constexpr std::uint32_t kProgramChange = 130;
inline constexpr std::uint32_t kTrackMute = 256;
inline constexpr std::uint32_t kTrackSolo = 257;
inline constexpr std::uint32_t kPadMute = 526;
inline constexpr std::uint32_t kPadSolo = 527;
inline constexpr std::uint32_t kPadFxFirst = 0x2000;      // to 0x5FFF: pad insert slot (p / 4096 - 2), param p & 0xFFF
inline constexpr std::uint32_t kProgramFxFirst = 0x6000;  // to 0x9FFF: program insert slot (p / 4096 - 6)
inline constexpr std::uint32_t kProgramFxEnd = 0xA000;
inline constexpr std::uint32_t kFlexPattern = 0xF100;     // sequence-level Flex Beat targets
inline constexpr std::uint32_t kFlexMix = 0xF101;
inline constexpr std::uint32_t kFlexMode = 0xF102;
inline constexpr std::uint32_t kPackedFirst = 0x1000000;  // to 0x1FFFFFF: packed parameter address
inline constexpr std::uint32_t kPackedEnd = 0x2000000;

inline bool isMidiController(std::uint32_t p) { return p < 128; }
inline bool isPadFx(std::uint32_t p) { return p >= kPadFxFirst && p < kProgramFxFirst; }
inline bool isProgramFx(std::uint32_t p) { return p >= kProgramFxFirst && p < kProgramFxEnd; }
inline bool isPacked(std::uint32_t p) { return p >= kPackedFirst && p < kPackedEnd; }
// Insert slot (0 to 3) and parameter of an insert-effect target.
inline int fxSlotOf(std::uint32_t p) { return static_cast<int>(p / 4096) - (isPadFx(p) ? 2 : 6); }
inline unsigned fxParamOf(std::uint32_t p) { return p & 0xFFF; }
// Fields of a packed parameter address.
inline unsigned packedKind(std::uint32_t p) { return (p >> 18) & 0x3F; }
inline unsigned packedIndexA(std::uint32_t p) { return (p >> 14) & 0xF; }
inline unsigned packedIndexB(std::uint32_t p) { return (p >> 12) & 0x3; }
inline unsigned packedParam(std::uint32_t p) { return p & 0xFFF; }
}  // namespace autotarget

struct TempoChange {
    std::uint32_t t = 0;
    double bpm = kBpm.def;
    SharedText stock;  // kept exchange-format record

    bool operator==(TempoChange const&) const = default;

    static constexpr FieldSpec<double> kBpm{120.0, 20.0, 999.0};
};

struct TimeSignature {
    std::uint8_t num = 4;
    std::uint8_t den = 4;

    bool operator==(TimeSignature const&) const = default;
};

// A signature that holds from `bar` on.
struct SigChange {
    std::uint32_t bar = 0;
    std::uint8_t num = 4;
    std::uint8_t den = 4;

    bool operator==(SigChange const&) const = default;
};

struct Track {
    std::uint32_t id = 0;  // 0 = no id yet (tracks read from a document)
    std::string name;
    std::int8_t type = 0;  // 0 drum, 1 keyed, 2 MIDI
    std::uint32_t program = 0;
    SharedList<NoteEvent> events;      // in no required order
    SharedList<AutoEvent> automation;  // ascending by tick (document key "auto")
    bool mute = false;
    bool solo = false;
    float level = 1.0f;  // of older documents, which had no mixer channels
    float pan = 0.0f;
    std::int32_t midiCh = 1;
    std::int32_t midiPort = 0;  // -1 off, 1 TRS, 2 USB, 3 both; 0 counts as 1
    bool midiAll = false;
    std::uint32_t colour = 0xFF000000;  // no colour; a chosen one is 0x00RRGGBB
    bool lenFollows = true;
    std::uint64_t len = 0;  // own length in ticks when lenFollows is false and len is not 0
    bool flex = false;
    bool midiLastPad = false;

    bool operator==(Track const&) const = default;
};

struct Sequence {
    std::uint32_t id = 0;
    std::string name;
    std::uint16_t bars = 4;
    std::uint8_t num = 4;  // signature of bar 0
    std::uint8_t den = 4;
    std::vector<SigChange> tsig;  // ascending by bar, bars 1 to bars - 1, one per bar
    double bpm = 0.0;             // 0 or less = the project's tempo
    std::uint32_t loopStart = 0;
    std::uint32_t loopEnd = 4;    // exclusive
    bool loop = true;
    std::vector<Track> tracks;    // at most 128
    SharedList<TempoChange> tempo;    // ascending by tick, one per tick
    SharedList<AutoEvent> seqAuto;    // ascending by tick
    std::int32_t loadIndex = -1;  // list position when read or imported; -1 when made since

    Sequence() = default;
    Sequence(std::uint32_t sequenceId, std::string sequenceName)
        : id(sequenceId), name(std::move(sequenceName)) {}

    // Sets the tempo at exactly `tick`, or inserts a change there; drops its kept record.
    void setTempoChange(std::uint32_t tick, double bpm);
    // Repairs an imported sequence: bar count, signatures, loop bars.
    void clampToRange();

    bool operator==(Sequence const&) const = default;
};

// Replaces every note at the same tick and number, then appends the note.
void putNote(Track& track, NoteEvent const& note);

// Ticks in a bar of n/d; 0 counts as 1 on either side.
inline std::uint32_t barTicks(unsigned num, unsigned den) {
    return (num ? num : 1) * kTicksPerBar4 / (den ? den : 1);
}
inline std::uint32_t barTicks(TimeSignature sig) { return barTicks(sig.num, sig.den); }
// The tick at which a bar (from 0) starts; barStart(s, s.bars) is the sequence's length.
std::uint32_t barStart(Sequence const& sequence, unsigned bar);
// The signature in force at a bar.
TimeSignature sigAt(Sequence const& sequence, unsigned bar);
// One signature per bar of the sequence.
std::vector<TimeSignature> barSigs(Sequence const& sequence);
// Stores one signature per bar: the first is the sequence's, each bar that
// differs from the one before gets a change. An empty list only clears the
// changes; the bar count stays.
void setBarSigs(Sequence& sequence, std::vector<TimeSignature> const& sigs);

// "Track 07", "Track 100": the name of a numbered track, sequence or song.
inline std::string numberedName(char const* base, int n) {
    return std::string(base) + (n <= 9 ? " 0" : " ") + std::to_string(n);
}

struct SongStep {
    std::uint32_t seq = 0;
    std::uint16_t rep = 1;  // 0 ends the song, 0xFFFF holds

    static constexpr std::uint16_t kEnd = 0;
    static constexpr std::uint16_t kHold = 0xFFFF;
    bool operator==(SongStep const&) const = default;
};

struct Song {
    std::string name = "(unnamed)";
    bool ignoreTempo = false;  // the whole song plays at its first step's tempo
    std::vector<SongStep> steps;
    bool loop = false;
    std::int32_t loopFirst = 0;
    std::int32_t loopLast = -1;  // -1 = to the last step before the end

    bool operator==(Song const&) const = default;
};

}  // namespace orvl
