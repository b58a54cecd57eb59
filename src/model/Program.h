#pragma once
// Programs, their pads (or keygroups), sample layers and envelopes.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/FieldDefaults.h"
#include "model/FxSlot.h"
#include "model/SharedList.h"

namespace orvl {

// Clip: the maker's clip programs (its type 5), which only the .xpj import makes.
enum class ProgramType : std::uint8_t { Drum = 0, Keygroup = 1, Midi = 2, Clip = 3, Plugin = 4 };

// Loop-mode codes of samples, slice loops, layers and play regions; their
// playback belongs to the engine, the model only stores them.
using LoopMode = std::uint8_t;

// Loop settings shared by samples, slice loops, layers and play regions.
struct LoopShape {
    std::int64_t xf = kXf.def;    // crossfade length in frames, 0 = none
    std::uint8_t xft = kXft.def;  // crossfade type
    float tl = kTl.def;           // tail length
    float ts = kTs.def;           // tail start

    bool operator==(LoopShape const&) const = default;

    static constexpr FieldSpec<std::int64_t> kXf{0};
    static constexpr FieldSpec<std::uint8_t> kXft{0, 0, 255};
    static constexpr FieldSpec<float> kTl{0.0f, 0.0f, 1.0f};
    static constexpr FieldSpec<float> kTs{0.5f, 0.0f, 1.0f};
};

struct Envelope {
    float attack = 0.0f;  // seconds
    float hold = 0.0f;
    float decay = 0.0f;
    float sustain = 1.0f;  // 0 to 1
    float release = 0.01f;
    float attackCurve = 0.375f;
    float decayCurve = 0.375f;
    float releaseCurve = 0.375f;
    std::uint8_t ad = 0;            // 1 = attack then decay to silence (One Shot pads)
    std::uint8_t decayFromEnd = 0;  // 1 = decay timed to end with the sample (One Shot pads)

    static Envelope ampDefault() { return {}; }
    static Envelope filterDefault() {
        Envelope e;
        e.decay = 0.25f;
        e.sustain = 0.0f;
        e.release = 0.25f;
        return e;
    }
    bool operator==(Envelope const&) const = default;
};

struct Layer {
    std::uint32_t sample = kSample.def;  // id of the sample played
    std::uint64_t sliceStart = kSliceStart.def;  // the layer's own region
    std::uint64_t sliceEnd = kSliceEnd.def;      // 0 = to the end
    std::uint64_t sliceLoopStart = kSliceLoopStart.def;
    LoopMode lm = kLm.def;
    LoopShape shape;
    bool lov = kLov.def;               // the layer overrides the loop mode of its region
    LoopMode llm = kLlm.def;           // that overriding mode
    std::vector<std::uint64_t> slicePts;
    std::int16_t sliceN = kSliceN.def;  // n >= 0 slice n, -1 the sample's trim, -2 the layer's own region
    std::int32_t semitone = kSemitone.def;  // -36 to 36
    std::int32_t cents = kCents.def;        // -99 to 99
    float gain = kGain.def;
    float pan = kPan.def;
    std::uint8_t velLow = kVelLow.def;
    std::uint8_t velHigh = kVelHigh.def;
    bool rev = kRev.def;
    std::int8_t root = kRoot.def;      // -1 = not set
    bool ktrk = kKtrk.def;

    bool operator==(Layer const&) const = default;

    // Defaults, and the ranges a reader clamps to.
    static constexpr FieldSpec<std::uint32_t> kSample{0};
    static constexpr FieldSpec<std::uint64_t> kSliceStart{0};
    static constexpr FieldSpec<std::uint64_t> kSliceEnd{0};
    static constexpr FieldSpec<std::uint64_t> kSliceLoopStart{0};
    static constexpr FieldSpec<LoopMode> kLm{0, 0, 3};
    static constexpr FieldSpec<bool> kLov{false};
    static constexpr FieldSpec<LoopMode> kLlm{0, 0, 3};
    static constexpr FieldSpec<std::int16_t> kSliceN{-1, -2, 127};
    static constexpr FieldSpec<std::int32_t> kSemitone{0};
    static constexpr FieldSpec<std::int32_t> kCents{0};
    static constexpr FieldSpec<float> kGain{1.0f};
    static constexpr FieldSpec<float> kPan{0.0f};
    static constexpr FieldSpec<std::uint8_t> kVelLow{0, 0, 127};
    static constexpr FieldSpec<std::uint8_t> kVelHigh{127, 0, 127};
    static constexpr FieldSpec<bool> kRev{false};
    static constexpr FieldSpec<std::int8_t> kRoot{-1, -1, 127};
    static constexpr FieldSpec<bool> kKtrk{true};
};

struct Pad {
    std::vector<Layer> layers;  // at most 8 (the screens refuse a ninth)
    std::uint8_t trig = kTrig.def;  // 0 One Shot, 1 Note Off, 2 Note On, 3 Toggle
    bool loopLock = kLoopLock.def;
    std::int32_t polyphony = kPolyphony.def;  // 0 = no limit
    std::int32_t mg = kMg.def;                // mute group, 0 = none, 1 to 32
    std::array<std::int16_t, 4> cuts{kNoPad, kNoPad, kNoPad, kNoPad};   // pads this pad silences
    std::array<std::int16_t, 4> plays{kNoPad, kNoPad, kNoPad, kNoPad};  // pads played with this pad
    std::uint8_t lplay = kLplay.def;  // 0 Velocity, 1 Cycle, 2 Random
    float velLvl = kVelLvl.def;
    Envelope amp = Envelope::ampDefault();
    float velAtk = kVelAtk.def;
    float velStart = kVelStart.def;
    std::uint8_t ft = kFt.def;   // filter type, 0 = off
    float fc = kFc.def;          // Hz
    float fq = kFq.def;
    float fenvAmt = kFenvAmt.def;
    float fkey = kFkey.def;
    float fvel = kFvel.def;
    float fvelEnv = kFvelEnv.def;
    Envelope fenv = Envelope::filterDefault();
    std::uint8_t outDest = kOutDest.def;  // 0 the program's path, 1 a bus, 2 an output
    std::uint8_t outSub = kOutSub.def;
    std::uint8_t outBits = kOutBits.def;  // 1 left, 2 right, 3 both
    std::array<float, 4> sends{kSend.def, kSend.def, kSend.def, kSend.def};
    float level = kLevel.def;
    float pan = kPan.def;
    bool mute = kMute.def;
    bool solo = kSolo.def;
    std::array<FxSlot, 4> fx;
    bool warp = kWarp.def;
    bool warpSync = kWarpSync.def;
    float stretch = kStretch.def;       // percent
    double sampleBpm = kSampleBpm.def;  // copy of the tempo of the first layer's sample
    std::uint8_t warpAlgo = kWarpAlgo.def;

    bool operator==(Pad const&) const = default;

    static constexpr std::int16_t kNoPad = -1;  // an empty entry of "cuts" and "plays"
    // Defaults, and the ranges a reader keeps the value in.
    static constexpr FieldSpec<std::uint8_t> kTrig{0, 0, 3};
    static constexpr FieldSpec<bool> kLoopLock{true};
    static constexpr FieldSpec<std::int32_t> kPolyphony{0};
    static constexpr FieldSpec<std::int32_t> kMg{0};
    static constexpr FieldSpec<std::uint8_t> kLplay{0, 0, 2};
    static constexpr FieldSpec<float> kVelLvl{1.0f};
    static constexpr FieldSpec<float> kVelAtk{0.0f};
    static constexpr FieldSpec<float> kVelStart{0.0f};
    static constexpr FieldSpec<std::uint8_t> kFt{0, 0, 30};
    static constexpr FieldSpec<float> kFc{20000.0f};
    static constexpr FieldSpec<float> kFq{0.0f};
    static constexpr FieldSpec<float> kFenvAmt{0.0f};
    static constexpr FieldSpec<float> kFkey{0.0f};
    static constexpr FieldSpec<float> kFvel{0.0f};
    static constexpr FieldSpec<float> kFvelEnv{0.0f};
    static constexpr FieldSpec<std::uint8_t> kOutDest{0, 0, 2};
    static constexpr FieldSpec<std::uint8_t> kOutSub{0};
    static constexpr FieldSpec<std::uint8_t> kOutBits{3};
    static constexpr FieldSpec<float> kSend{0.0f};
    static constexpr FieldSpec<float> kLevel{1.0f};
    static constexpr FieldSpec<float> kPan{0.0f};
    static constexpr FieldSpec<bool> kMute{false};
    static constexpr FieldSpec<bool> kSolo{false};
    static constexpr FieldSpec<bool> kWarp{false};
    static constexpr FieldSpec<bool> kWarpSync{true};
    static constexpr FieldSpec<float> kStretch{100.0f, 50.0f, 200.0f};
    static constexpr FieldSpec<double> kSampleBpm{120.0, 20.0, 999.0};
    static constexpr FieldSpec<std::uint8_t> kWarpAlgo{13};
    static constexpr std::uint8_t kWarpAlgoOther = 8;  // the one other algorithm
};

// A keygroup is a pad that plays the notes lo to hi.
struct Keygroup : Pad {
    std::uint8_t lo = kLo.def;
    std::uint8_t hi = kHi.def;

    bool operator==(Keygroup const&) const = default;

    static constexpr FieldSpec<std::uint8_t> kLo{0, 0, 127};
    static constexpr FieldSpec<std::uint8_t> kHi{127, 0, 127};
};

struct Program {
    static constexpr int kPads = 128;

    std::uint32_t id = 0;
    std::string name;
    ProgramType type = ProgramType::Drum;
    bool padColorsOn = false;        // the program has its own pad colours
    bool universal = kUniversal.def;  // one colour for every pad
    std::uint32_t color = kColor.def;  // 0xRRGGBB
    std::array<std::uint32_t, kPads> padColor{};
    std::uint8_t hit = kHit.def;       // how a hit pad lights, 0 to 5
    std::uint8_t unused = kUnused.def;  // how pads without sound light, 0 to 2
    bool follow = kFollow.def;         // pads take the track's colour
    SharedArray<Pad, kPads> pads;
    std::array<std::uint8_t, kPads> padNotes = defaultPadNotes();
    SharedList<Keygroup> keygroups;
    std::int32_t port = kPort.def;
    std::int32_t channel = kChannel.def;
    FxSlot instrument;
    bool mono = kMono.def;
    bool legato = kLegato.def;
    float glide = kGlide.def;
    std::int32_t transpose = kTranspose.def;
    float bend = kBend.def;
    std::int32_t tune = kTune.def;      // semitones
    std::int32_t fine = kFine.def;      // cents
    std::int32_t voices = kVoices.def;  // 0 Poly, 1 Mono, n = at most n
    std::array<FxSlot, 4> fx;
    float level = kLevel.def;
    float pan = kPan.def;
    std::array<float, 4> sends{kSend.def, kSend.def, kSend.def, kSend.def};
    bool mute = kMute.def;
    bool solo = kSolo.def;

    Program() = default;
    Program(std::uint32_t programId, std::string programName, ProgramType programType)
        : id(programId), name(std::move(programName)), type(programType) {}

    static std::array<std::uint8_t, kPads> defaultPadNotes() {
        std::array<std::uint8_t, kPads> notes{};
        for (int i = 0; i < kPads; ++i)
            notes[i] = static_cast<std::uint8_t>((36 + i) & 127);
        return notes;
    }

    bool operator==(Program const&) const = default;

    // Defaults, and the ranges a reader clamps to.
    static constexpr FieldSpec<bool> kUniversal{true};
    static constexpr FieldSpec<std::uint32_t> kColor{0x005AFF};
    static constexpr FieldSpec<std::uint8_t> kHit{5, 0, 5};
    static constexpr FieldSpec<std::uint8_t> kUnused{0, 0, 2};
    static constexpr FieldSpec<bool> kFollow{false};
    static constexpr FieldSpec<std::int32_t> kPort{1, 1, 3};
    static constexpr FieldSpec<std::int32_t> kChannel{1, 1, 16};
    static constexpr FieldSpec<bool> kMono{false};
    static constexpr FieldSpec<bool> kLegato{false};
    static constexpr FieldSpec<float> kGlide{0.0f, 0.0f, std::numeric_limits<float>::max()};
    static constexpr FieldSpec<std::int32_t> kTranspose{0, -36, 36};
    static constexpr FieldSpec<float> kBend{1.0f / 6.0f, 0.0f, 1.0f};
    static constexpr FieldSpec<std::int32_t> kTune{0, -36, 36};
    static constexpr FieldSpec<std::int32_t> kFine{0, -99, 99};
    static constexpr FieldSpec<std::int32_t> kVoices{0, 0, 32};
    static constexpr FieldSpec<float> kLevel{1.0f};
    static constexpr FieldSpec<float> kPan{0.0f, -1.0f, 1.0f};
    static constexpr FieldSpec<float> kSend{0.0f, 0.0f, 1.0f};
    static constexpr FieldSpec<bool> kMute{false};
    static constexpr FieldSpec<bool> kSolo{false};
};

// Keygroup, MIDI and plug-in programs play notes: their tracks hold note
// numbers, and pad p stands for note (p + 36) mod 128, pad 0 for C1. Drum
// programs, the unused type 3 and no program at all play pads: the note
// number is the pad.
constexpr bool playsNotes(ProgramType type) {
    return type == ProgramType::Keygroup || type == ProgramType::Midi || type == ProgramType::Plugin;
}
inline bool playsNotes(Program const* program) { return program && playsNotes(program->type); }

// The note pad 0-127 stands for on a program that plays notes.
constexpr int pitchedNoteOfPad(int pad) { return (pad + 36) & 127; }

// The pad note 0-127 stands for on a program that plays notes.
constexpr int padOfPitchedNote(int note) { return (note + 128 - 36) & 127; }

// The note number a pad writes on a track of the program.
inline int trackNoteOfPad(Program const* program, int pad) { return playsNotes(program) ? pitchedNoteOfPad(pad) : pad; }

// The MIDI note a pad plays by the program's pad-note table, or the pitched
// note when there is no program or no such pad.
inline std::uint8_t tableNoteOfPad(Program const* program, int pad) {
    if (program && pad >= 0 && pad < Program::kPads)
        return program->padNotes[static_cast<std::size_t>(pad)];
    return static_cast<std::uint8_t>(pitchedNoteOfPad(pad));
}

}  // namespace orvl
