#pragma once
// A stand-in for the forward pass in the segment driver's tests: each source
// is a fixed function of the segment's mix, with three reports, so the
// driver's normalisation, segment plan, placement and blending show without
// running the network.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

#include "stems/DemucsInference.h"

namespace demucs::test {

// Source s of a pass over mix value v.
inline float fakeSource(int s, float v, bool curved) {
    return curved ? static_cast<float>(s + 1) * std::tanh(v) + 0.1f * static_cast<float>(s) * v * v
                  : static_cast<float>(s + 1) * v;
}

// A model the fake pass does not read: 4 sources.
inline demucs_model const& fourSourceModel() {
    static std::unique_ptr<demucs_model> const model = [] {
        auto m = std::make_unique<demucs_model>();
        m->four_sources = true;
        return m;
    }();
    return *model;
}

class DemucsDriver : public ::testing::Test {
protected:
    // Runs before the pass's first report; may throw.
    std::function<void(int call)> onEnter;
    // Reports until a report throws (a worker waiting for the run's abort).
    std::function<bool(int call)> spins;
    std::atomic<int> calls{0};
    bool curved = false;

    void SetUp() override {
        detail::forward_pass_seam() = [this](demucs_model const&, demucs_segment_buffers& b, stft_buffers&,
                                             std::function<void(float, std::string const&)> progress, float offset,
                                             float span) {
            int const call = calls.fetch_add(1);
            if (onEnter)
                onEnter(call);
            progress(offset, "pass start");
            if (spins && spins(call))
                for (;;)
                    progress(offset + 0.5f * span, "pass waits");
            int const sources = static_cast<int>(b.sources_out.dimension(0));
            for (long t = 0; t < b.segment_length; ++t)
                for (int c = 0; c < 2; ++c)
                    for (int s = 0; s < sources; ++s)
                        b.sources_out(s, c, t) = fakeSource(s, b.mix(c, t), curved);
            progress(offset + 0.5f * span, "pass half");
            progress(offset + span, "pass end");
        };
    }
    void TearDown() override { detail::forward_pass_seam() = nullptr; }
};

// Two rows of a few partials, different per row.
inline Eigen::MatrixXf stereo(long n, float gain = 1.0f, float offset = 0.0f) {
    Eigen::MatrixXf a(2, n);
    for (long t = 0; t < n; ++t)
        for (int c = 0; c < 2; ++c)
            a(c, t) = offset + gain * static_cast<float>(0.4 * std::sin(0.0021 * (c + 1) * static_cast<double>(t)) +
                                                         0.2 * std::sin(0.173 * static_cast<double>(t) + c));
    return a;
}

}  // namespace demucs::test
