#pragma once
// The meters of the compressor-like stock effects and their two pictures:
// the strip at the page's left edge (input and output peaks, the gain
// reduction bar, threshold marks) and the square transfer graph.
//
// The feeding operations run on the audio thread once per block and
// allocate nothing; drawing runs on the UI thread. What drawing reads of
// the audio side is a relaxed atomic per value: a drawn frame may mix
// values of two blocks, never a torn one. The peak holds belong to drawing.

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include "fx/Dsp.h"

namespace orvl::fx::dyn {

struct Meters {
    using Clock = std::chrono::steady_clock;

    struct Level {
        float level = 0.0f;              // the running value; the audio thread's
        std::atomic<float> shown{0.0f};  // the copy drawing reads
        float read() const { return shown.load(std::memory_order_relaxed); }
    };
    struct Hold {
        float peak = 0.0f;
        Clock::time_point time{};
    };

    Level inLeft, inRight, outLeft, outRight;  // running peaks, linear
    Level gr;                                  // gain reduction in dB, positive = attenuation
    std::array<Hold, 4> holds{};               // input left, input right, output left, output right
    float rate = kDefaultRate;                     // the owning effect sets it in prepare

    // Before the effect changes the block.
    void input(float const* left, float const* right, int n);
    // After the effect wrote its output.
    void output(float const* left, float const* right, int n);
    // The largest reduction in dB the block reached.
    void reduction(float blockMaxDb, int n);
};

static_assert(std::atomic<float>::is_always_lock_free);

// The strip's y of a level in dB: 0 dB at 30, -6 at 52, -12 at 74, -24 at
// 96, -40 at 118, -60 and below at 138; above 0 dB at 30.
float stripY(float db);

// The pages' reduction readout: "GR −4.5 dB" with a real minus sign from a shown
// 0.05 dB on, else "GR 0.0 dB".
std::string reductionText(float shownDb);

// The meter strip; a mark is drawn when it is finite (NaN: none). The peak
// holds move even without a canvas.
void strip(View& view, Meters& meters, float markA, float markB);
void strip(View& view, Meters& meters, float markA, float markB, Meters::Clock::time_point now);

// The transfer graph in the square of side `size` at (x, y), spanning floorDb
// (negative) to 0 dB on both axes, grid lines every gridDb, a threshold mark
// (NaN: none) and a dot at the linear `level` on `curve` (dB in, dB out).
void transfer(View const& view, float x, float y, float size, float floorDb, float gridDb, float thresholdDb,
              float level, std::function<float(float)> const& curve);

}  // namespace orvl::fx::dyn
