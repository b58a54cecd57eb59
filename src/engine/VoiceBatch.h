#pragma once
// Voices of a block rendered together: each voice reads and shapes its run,
// the filters of voices of one filter type run side by side (up to eight at
// a time), and each run is added into its buffers in the order given, so
// every bus sums exactly as voice after voice. Runs on the audio thread or
// an audio worker: nothing allocates.

#include "engine/Voice.h"

namespace orvl {

// A voice's share of a batch: where its block goes and at what gains.
struct VoiceBatchItem {
    Voice* voice = nullptr;
    float* left = nullptr;
    float* right = nullptr;
    int frames = 0;  // at most Voice::kRun
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    int done = 0;  // set: the frames the voice rendered
};

// Voices filtered side by side come from windows of this many items.
inline constexpr int kVoiceWindow = 16;

// What render (or, warping by a stretcher, the stretched chunk) gives each
// item's voice, with the same output bit for bit.
void renderVoices(VoiceBatchItem* items, int count) noexcept;

}  // namespace orvl
