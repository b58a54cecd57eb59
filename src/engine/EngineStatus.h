#pragma once
// What the audio side reports once per period: transport, position, tempo,
// the song player, the notes that sound, the sampler's meters, counters and
// plug-in loads. Copied whole.

#include <array>
#include <cstdint>
#include <limits>

namespace orvl {

struct EngineStatus {
    std::int32_t state = 0;  // 0 stopped, 1 playing, 2 recording
    bool countIn = false;
    bool songRunning = false;
    bool recorderActive = false;
    bool sequencerPlaying = false;
    double position = 0;
    double startPosition = 0;
    std::uint32_t currentSequenceId = 0;
    std::uint32_t nextSequenceId = 0;
    double tempo = 120.0;
    // A MIDI clock's tempo plays; clockTempo is the master's tempo measured over about a
    // second of its clocks, steady to the eye (0 until two intervals are measured).
    bool clockFollowed = false;
    double clockTempo = 0;
    // A song plays at one tempo: its first sequence's, or the project's under master tempo.
    bool oneSongTempo = false;
    double loopStart = 0;
    double length = 0;
    double transportPosition = 0;
    double playPosition = 0;
    std::int32_t bar = 0;
    std::int32_t beat = 0;
    std::int32_t tickInBeat = 0;
    std::uint8_t playing = 0;
    std::uint8_t recording = 0;
    std::uint8_t countingIn = 0;
    std::uint64_t reserved = 0;
    std::int32_t activeVoices = 0;
    // The main compressor in dB: input left and right, output left and right, gain reduction.
    float meters[5] = {-100.0f, -100.0f, -100.0f, -100.0f, 0.0f};
    float samplerValue = 0.0f;
    std::uint8_t songActive = 0;
    std::uint8_t songState = 0;
    std::int32_t songIndex = 0;
    std::int32_t songStep = 0;
    std::int32_t songPass = 0;
    std::uint64_t heldNotes[2] = {0, 0};  // notes the pad-perform pads hold
    std::uint32_t armedProgramId = 0;
    // The armed program's notes that sound now (not releasing, fading or
    // about to stop) and the loudest velocity of each (1 for velocity 0).
    std::uint64_t soundingNotes[2] = {0, 0};
    std::array<std::uint8_t, 128> noteVelocity{};
    // The sampler's counters: voice starts, stop-alls, plug-in hand-overs asked and done.
    std::array<std::uint32_t, 4> samplerCounts{};
    // A strip's meters after its level and pan (linear): left level and peak, right level and peak.
    using Meter4 = std::array<float, 4>;
    std::array<Meter4, 128> stripMeters{};  // the mixer channels
    std::array<Meter4, 4> returnMeters{};
    std::array<Meter4, 8> busMeters{};
    std::array<Meter4, 8> outPairMeters{};
    Meter4 mainMeters{};
    // The first 64 programs of the engine's project and their program buses' meters.
    struct ProgramMeter {
        std::uint32_t programId = 0;
        Meter4 levels{};
    };
    std::array<ProgramMeter, 64> programMeters{};
    // Frames of silence and of tail of the racks of the 8 submixes, the 8
    // outputs, the 4 returns and the main bus, in that order.
    std::array<std::uint64_t, 42> rackCounts{};
    // The first 64 programs of the engine's project and the largest CPU share
    // among the program's running plug-in instances (instrument and inserts).
    struct ProgramLoad {
        std::uint32_t programId = 0;
        float cpuShare = 0.0f;
    };
    std::array<ProgramLoad, 64> programLoads{};
    // Live meters. The pads are those of the program the engine meters (0: none),
    // each pad's output: its own bus when it ran, else its voices. A level is the
    // peak of the last 20 ms, a peak the falling hold above it.
    struct Playhead {
        std::uint32_t sampleId = 0;  // 0: an empty slot
        double position = 0;         // frames into the sample
        std::uint64_t start = 0;     // the voice's start stamp
    };
    static constexpr int kPlayheads = 8;
    std::uint32_t padProgramId = 0;
    std::array<float, 128> padLevel{};
    std::array<float, 128> padPeak{};
    // The same pads' voices alone, before a pad's own bus.
    std::array<float, 128> padVoiceLevel{};
    std::array<float, 128> padVoicePeak{};
    std::array<float, 2> outLevel{};    // main output meters, left and right
    std::array<float, 2> outPeak{};
    std::array<float, 2> masterPeak{};  // the output's peaks falling 60 dB a second
    std::array<Playhead, kPlayheads> playheads{};  // one per sample id, its voice started last
    std::uint32_t auditionSampleId = 0;
    std::uint64_t oldestVoiceStart = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t framesRun = 0;
    std::uint64_t pass = 0;  // the engine pass counter when the record was made
};

}  // namespace orvl
