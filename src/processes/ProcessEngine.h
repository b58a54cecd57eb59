#pragma once
// The engine of the built-in offline sample processes: one entry that checks
// the range, does the work on the range or the whole sample and leaves the
// result in fresh outputs. No state: any thread, several at once with their
// own outputs; a background thread, never the audio thread.

#include <cstddef>
#include <cstdint>

#include "model/AudioPool.h"

namespace orvl {

// The process numbers; 13 and 14 are not assigned.
enum class Proc : int {
    Discard = 0,       // range
    Delete = 1,        // range
    Silence = 2,       // range
    Extract = 3,       // range
    Copy = 4,          // whole sample
    TrimSilence = 5,   // whole sample
    Normalize = 6,     // range
    Gain = 7,          // range
    FadeIn = 8,        // range
    FadeOut = 9,       // range
    Reverse = 10,      // range
    StereoToMono = 11, // whole sample
    Resample = 12,     // whole sample
    TimeStretch = 15,  // range
    PitchShift = 16,   // range
    Filter = 17,       // range
    ClickRemove = 18,  // range
};

// The settings of every process; each reads only its own.
struct ProcParams {
    float normalizeDb = 0.0f;          // target peak
    float gainDb = 0.0f;
    std::int32_t fadeMs = 100;
    std::int32_t fadeShape = 0;        // 0 linear, 1 fast start, 2 slow start
    std::int32_t monoMode = 0;         // 0 average, 1 left, 2 right, 3 left and right apart
    std::uint32_t targetRate = 44100;
    std::int32_t bitDepth = 16;        // 16 and above leave the samples as they are
    bool antiAlias = true;             // false picks frames without filtering
    std::int32_t clickStrength = 1;    // 0 low, 1 medium, 2 high
    float thresholdDb = -50.0f;        // the ends below it count as silent
    bool byTempo = true;               // ratio from the two tempos, else from the length
    double originalTempo = 120.0;
    double newTempo = 120.0;
    double newLengthPercent = 100.0;
    std::int32_t semitones = 0;
    std::int32_t cents = 0;
    std::int32_t filterType = 3;       // pad filter type: 0 none, 1 to 30
    float filterCutoff = 1000.0f;      // Hz
    float filterResonance = 0.0f;      // 0 to 1
};

// Runs one process on src from start to end (end 0: the sample's end; both
// limited to the sample). True when `out` (and, for Stereo to Mono's split,
// `*out2`) holds the result; false when the process refuses, and then the
// outputs are as they were. Only Stereo to Mono writes out2, which may be
// null. Out of memory throws.
bool runProcess(Proc proc, SampleAudio const& src, std::size_t start, std::size_t end, ProcParams const& params,
                SampleAudio& out, SampleAudio* out2);

}  // namespace orvl
