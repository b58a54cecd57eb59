#pragma once
// The spectrum of the mix for the Main screen's panel: the last 2048 samples
// of the engine's mix tap in 32 logarithmic bands from 40 Hz to 16 kHz, with
// falling peak markers. UI thread; allocates only on its first call.

#include <array>
#include <complex>
#include <cstdint>
#include <vector>

#include "engine/MixTapRing.h"

namespace orvl {

struct MixScope {
    static constexpr int kSize = 2048;
    static constexpr int kBands = 32;

    std::vector<float> window;
    std::vector<float> taken;  // the newest samples of the tap
    std::vector<std::complex<float>> bins;
    std::array<float, kBands> level = filled(-60.0f);
    std::array<float, kBands> peak = filled(-60.0f);
    std::array<float, kBands> hold{};
    std::array<float, kBands> fall{};

    // The tap (null: none) at `rate`; dt: seconds since the previous call, 0 on the first.
    void analyse(MixTapRing const* tap, std::uint32_t rate, float dt);

    // The transform bins band k reads at this rate; false when it has none.
    static bool bandBins(std::uint32_t rate, int k, int& first, int& last);

private:
    static std::array<float, kBands> filled(float v) {
        std::array<float, kBands> a{};
        a.fill(v);
        return a;
    }
};

}  // namespace orvl
