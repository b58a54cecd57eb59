#pragma once
// Programs, their pads (or keygroups), sample layers and envelopes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/FxSlot.h"
#include "model/SharedList.h"

namespace orvl {

enum class ProgramType : std::uint8_t { Drum = 0, Keygroup = 1, Midi = 2, Plugin = 4 };

// Loop-mode codes of samples, slice loops, layers and play regions; their
// playback belongs to the engine, the model only stores them.
using LoopMode = std::uint8_t;

// Loop settings shared by samples, slice loops, layers and play regions.
struct LoopShape {
    std::int64_t xf = 0;   // crossfade length in frames, 0 = none
    std::uint8_t xft = 0;  // crossfade type
    float tl = 0.0f;       // tail length
    float ts = 0.5f;       // tail start

    bool operator==(LoopShape const&) const = default;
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
    std::uint32_t sample = 0;          // id of the sample played
    std::uint64_t sliceStart = 0;      // the layer's own region
    std::uint64_t sliceEnd = 0;        // 0 = to the end
    std::uint64_t sliceLoopStart = 0;
    LoopMode lm = 0;
    LoopShape shape;
    bool lov = false;                  // the layer overrides the loop mode of its region
    LoopMode llm = 0;                  // that overriding mode
    std::vector<std::uint64_t> slicePts;
    std::int16_t sliceN = -1;          // n >= 0 slice n, -1 the sample's trim, -2 the layer's own region
    std::int32_t semitone = 0;         // -36 to 36
    std::int32_t cents = 0;            // -99 to 99
    float gain = 1.0f;
    float pan = 0.0f;
    std::uint8_t velLow = 0;
    std::uint8_t velHigh = 127;
    bool rev = false;
    std::int8_t root = -1;             // -1 = not set
    bool ktrk = true;

    bool operator==(Layer const&) const = default;
};

struct Pad {
    std::vector<Layer> layers;  // at most 8 (the screens refuse a ninth)
    std::uint8_t trig = 0;      // 0 One Shot, 1 Note Off, 2 Note On, 3 Toggle
    bool loopLock = true;
    std::int32_t polyphony = 0;  // 0 = no limit
    std::int32_t mg = 0;         // mute group, 0 = none, 1 to 32
    std::array<std::int16_t, 4> cuts{-1, -1, -1, -1};   // pads this pad silences
    std::array<std::int16_t, 4> plays{-1, -1, -1, -1};  // pads played with this pad
    std::uint8_t lplay = 0;      // 0 Velocity, 1 Cycle, 2 Random
    float velLvl = 1.0f;
    Envelope amp = Envelope::ampDefault();
    float velAtk = 0.0f;
    float velStart = 0.0f;
    std::uint8_t ft = 0;         // filter type, 0 = off
    float fc = 20000.0f;         // Hz
    float fq = 0.0f;
    float fenvAmt = 0.0f;
    float fkey = 0.0f;
    float fvel = 0.0f;
    float fvelEnv = 0.0f;
    Envelope fenv = Envelope::filterDefault();
    std::uint8_t outDest = 0;    // 0 the program's path, 1 a bus, 2 an output
    std::uint8_t outSub = 0;
    std::uint8_t outBits = 3;    // 1 left, 2 right, 3 both
    std::array<float, 4> sends{};
    float level = 1.0f;
    float pan = 0.0f;
    bool mute = false;
    bool solo = false;
    std::array<FxSlot, 4> fx;
    bool warp = false;
    bool warpSync = true;
    float stretch = 100.0f;      // percent
    double sampleBpm = 120.0;    // copy of the tempo of the first layer's sample
    std::uint8_t warpAlgo = 13;

    bool operator==(Pad const&) const = default;
};

// A keygroup is a pad that plays the notes lo to hi.
struct Keygroup : Pad {
    std::uint8_t lo = 0;
    std::uint8_t hi = 127;

    bool operator==(Keygroup const&) const = default;
};

struct Program {
    static constexpr int kPads = 128;

    std::uint32_t id = 0;
    std::string name;
    ProgramType type = ProgramType::Drum;
    bool padColorsOn = false;        // the program has its own pad colours
    bool universal = true;           // one colour for every pad
    std::uint32_t color = 0x005AFF;  // 0xRRGGBB
    std::array<std::uint32_t, kPads> padColor{};
    std::uint8_t hit = 5;            // how a hit pad lights, 0 to 5
    std::uint8_t unused = 0;         // how pads without sound light, 0 to 2
    bool follow = false;             // pads take the track's colour
    SharedArray<Pad, kPads> pads;
    std::array<std::uint8_t, kPads> padNotes = defaultPadNotes();
    SharedList<Keygroup> keygroups;
    std::int32_t port = 1;
    std::int32_t channel = 1;
    FxSlot instrument;
    bool mono = false;
    bool legato = false;
    float glide = 0.0f;
    std::int32_t transpose = 0;
    float bend = 1.0f / 6.0f;
    std::int32_t tune = 0;   // -36 to 36 semitones
    std::int32_t fine = 0;   // cents
    std::int32_t voices = 0;  // 0 Poly, 1 Mono, n = at most n
    std::array<FxSlot, 4> fx;
    float level = 1.0f;
    float pan = 0.0f;
    std::array<float, 4> sends{};
    bool mute = false;
    bool solo = false;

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
};

}  // namespace orvl
