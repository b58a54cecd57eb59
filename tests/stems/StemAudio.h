/*
 * Generates repeatable test audio and ready-loaded separators, and recognises the states an output
 * can be in. A test fills its outputs with marked before a call and asks stillMarked afterwards
 * whether a refused or cancelled run left them alone. emptyMono describes what a successful run
 * leaves in a stem that was not wanted.
 */
#pragma once
// Audio and separators shared by the stem tests.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "DemucsModelFiles.h"
#include "StemModelFiles.h"
#include "model/AudioPool.h"
#include "stems/DemucsSeparator.h"
#include "stems/StemSeparator.h"

namespace orvl::test {

// A few partials and some noise, different per channel, below full scale.
inline SampleAudio music(std::uint32_t rate, std::uint16_t channels, std::size_t frames) {
    SampleAudio a;
    a.rate = rate;
    a.channels = channels;
    a.data.resize(frames * channels);
    // The seed is fixed, so equal arguments give equal samples and separate runs can be compared
    // value by value.
    std::uint32_t noise = 12345;
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            double const t = static_cast<double>(f) / rate;
            // The amplitudes add up to at most 0.6. noise >> 8 lies in 0 to 16777215, which the
            // division and the -1.0 bring to [-1, 1).
            double const v = 0.3 * std::sin(2 * M_PI * (110.0 + 30.0 * c) * t) + 0.2 * std::sin(2 * M_PI * 1870.0 * t) +
                             0.1 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
            a.data[f * channels + c] = static_cast<float>(v);
        }
    return a;
}

inline std::unique_ptr<StemSeparator> loadedSpleeter(std::string const& path) {
    auto sep = StemSeparator::create(StemModel::Spleeter);
    std::string error;
    EXPECT_TRUE(sep->load(path, &error)) << error;
    return sep;
}

// The Demucs separator with the generated 4-source model, its load's lines kept off the output.
inline std::unique_ptr<StemSeparator> loadedDemucs() {
    auto sep = makeDemucsSeparator();
    std::string error;
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    bool const ok = sep->load(demucsModelPath(4), &error);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    // Checked only after both captures have ended, so that a failure's message is not swallowed
    // with the loader's lines.
    EXPECT_TRUE(ok) << error;
    return sep;
}

inline bool emptyMono(SampleAudio const& a) { return a.rate == 44100 && a.channels == 1 && a.data.empty(); }

// Outputs that show whether separate wrote them.
inline std::array<SampleAudio, 4> marked() {
    std::array<SampleAudio, 4> out;
    for (std::size_t s = 0; s < 4; ++s) {
        out[s].rate = 1000 + static_cast<std::uint32_t>(s);
        out[s].data = {static_cast<float>(s)};
    }
    return out;
}

// Compares the rate and the values; a change of channels alone would go unnoticed.
inline bool stillMarked(std::array<SampleAudio, 4> const& out) {
    for (std::size_t s = 0; s < 4; ++s)
        if (out[s].rate != 1000 + s || out[s].data != std::vector<float>{static_cast<float>(s)})
            return false;
    return true;
}

}  // namespace orvl::test
