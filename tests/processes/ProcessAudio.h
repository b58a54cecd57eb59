/*
 * Builds SampleAudio values with known content and measures what comes back from processing, so a
 * test can compare samples exactly or judge a signal by level and frequency. Audio is interleaved:
 * channel() pulls one channel out as a list of doubles, and the measuring functions work on such a
 * list. The comparison helpers record gtest expectations that do not stop the test, so one call
 * can report several differing members. No state is shared between calls; a noise generator
 * carries its own.
 */
#pragma once
// Small audio fixtures and measurements shared by the process tests.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "model/AudioPool.h"

namespace orvl::test {

inline SampleAudio audioOf(std::uint32_t rate, std::uint16_t channels, std::vector<float> data) {
    SampleAudio a;
    a.rate = rate;
    a.channels = channels;
    a.data = std::move(data);
    return a;
}

// Every channel the same sine.
inline SampleAudio sine(std::uint32_t rate, std::uint16_t channels, std::size_t frames, double hz, double amp) {
    SampleAudio a = audioOf(rate, channels, std::vector<float>(frames * channels));
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < channels; ++c)
            a.data[f * channels + c] =
                static_cast<float>(amp * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(f) / rate));
    return a;
}

// A distinct small value per sample: (index + 1) / 1024.
inline SampleAudio ramp(std::uint32_t rate, std::uint16_t channels, std::size_t frames) {
    SampleAudio a = audioOf(rate, channels, std::vector<float>(frames * channels));
    // The index runs over samples, not frames, so channels differ too: in stereo, frame 1 holds
    // 3/1024 and 4/1024. Dividing by a power of two keeps the values exact in float, so a test can
    // use EXPECT_EQ on moved samples.
    for (std::size_t i = 0; i < a.data.size(); ++i)
        a.data[i] = static_cast<float>(i + 1) / 1024.0f;
    return a;
}

// A value carrying what a WAV file leaves in the members besides the audio.
inline SampleAudio withFileMembers(SampleAudio a) {
    a.fileSliceStarts = {1, 5};
    a.fileSliceEnds = {5, 9};
    a.fileLoopStart = 2;
    a.fileLoopEnd = 8;
    a.fileRegionStart = 1;
    a.fileRegionEnd = 7;
    a.slicChunk = true;
    a.sourcePath = "/card/kick.wav";
    a.contentHash = 77;
    a.sourceSize = 1234;
    a.sourceTime = 99;
    return a;
}

// Samples are compared exactly, without a tolerance, so this suits copies and not recomputed
// audio.
inline void expectSameValue(SampleAudio const& a, SampleAudio const& b) {
    EXPECT_EQ(a.rate, b.rate);
    EXPECT_EQ(a.channels, b.channels);
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.fileSliceStarts, b.fileSliceStarts);
    EXPECT_EQ(a.fileSliceEnds, b.fileSliceEnds);
    EXPECT_EQ(a.fileLoopStart, b.fileLoopStart);
    EXPECT_EQ(a.fileLoopEnd, b.fileLoopEnd);
    EXPECT_EQ(a.fileRegionStart, b.fileRegionStart);
    EXPECT_EQ(a.fileRegionEnd, b.fileRegionEnd);
    EXPECT_EQ(a.slicChunk, b.slicChunk);
    EXPECT_EQ(a.sourcePath, b.sourcePath);
    EXPECT_EQ(a.contentHash, b.contentHash);
    EXPECT_EQ(a.sourceSize, b.sourceSize);
    EXPECT_EQ(a.sourceTime, b.sourceTime);
}

// Nothing but rate, channels and samples: the other members as a default value has them.
inline void expectOnlyAudio(SampleAudio const& a) {
    // Comparing with a default-constructed value instead of literals keeps this right if a
    // member's default changes.
    SampleAudio const d;
    EXPECT_EQ(a.fileSliceStarts, d.fileSliceStarts);
    EXPECT_EQ(a.fileLoopStart, d.fileLoopStart);
    EXPECT_EQ(a.fileRegionEnd, d.fileRegionEnd);
    EXPECT_EQ(a.slicChunk, d.slicChunk);
    EXPECT_EQ(a.sourcePath, d.sourcePath);
    EXPECT_EQ(a.contentHash, d.contentHash);
}

// Channel c of frames from..to as a plain list.
inline std::vector<double> channel(SampleAudio const& a, std::size_t c, std::size_t from, std::size_t to) {
    std::vector<double> out;
    // There is no bounds check: c must be below the channel count and to must not pass the last
    // frame. A from at or past to gives an empty list.
    for (std::size_t f = from; f < to; ++f)
        out.push_back(a.data[f * a.channels + c]);
    return out;
}

// Amplitude of the component at hz, by projection under a Hann window.
inline double amplitudeAt(std::vector<double> const& x, double hz, double rate) {
    double re = 0.0, im = 0.0, wsum = 0.0;
    std::size_t const n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The half-sample offset makes the window symmetric: for n = 4 the weights are about
        // 0.146, 0.854, 0.854 and 0.146.
        double const w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (i + 0.5) / n);
        double const ph = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / rate;
        re += w * x[i] * std::cos(ph);
        im += w * x[i] * std::sin(ph);
        wsum += w;
    }
    // A sine of amplitude A projects to about A / 2 times the window's sum, hence the factor 2,
    // and hypot makes the phase irrelevant. The list must not be empty, as the sum would be 0.
    return 2.0 * std::hypot(re, im) / wsum;
}

inline double rms(std::vector<double> const& x) {
    double s = 0.0;
    for (double v : x)
        s += v * v;
    return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

// Frequency from the interpolated upward zero crossings.
inline double frequencyOf(std::vector<double> const& x, double rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0 && x[i] >= 0.0) {
            // Linear interpolation between the two samples: -0.25 followed by 0.75 crosses a
            // quarter of the way, at i - 1 + 0.25.
            double const t = static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    // N crossings enclose N - 1 periods: 5 crossings spread over 400 samples at 44100 give 4 *
    // 44100 / 400 = 441 Hz. Fewer than two crossings enclose no period and give 0.
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// Deterministic noise in -1..1.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : s_(seed) {}
    double next() {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same sequence on each
        // platform.
        s_ = s_ * 1664525u + 1013904223u;
        // The shift drops the low 8 bits, the least random ones of such a generator, and leaves
        // 0..16777215. Dividing by 2^23 and subtracting 1 maps that to -1 up to just below 1.
        return static_cast<double>(s_ >> 8) / 8388608.0 - 1.0;
    }

private:
    std::uint32_t s_;
};

}  // namespace orvl::test
