#include "processes/TimeStretch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "engine/Stretch.h"

namespace orvl::proc {

namespace {

// Per-channel buffers of one set, zero-filled, and the pointer lists the
// stretcher takes.
struct Planar {
    std::vector<std::vector<float>> channel;
    std::vector<float*> ptr;
    Planar(std::size_t channels, std::size_t frames) : channel(channels, std::vector<float>(frames, 0.0f)) {
        for (auto& c : channel)
            ptr.push_back(c.data());
    }
};

int checkedFrames(std::int64_t n) {
    if (n > std::numeric_limits<int>::max())
        throw std::length_error("stretch: piece too long");
    return static_cast<int>(n);
}

}  // namespace

SampleAudio stretch(SampleAudio const& src, double ratio, double semitones) {
    std::size_t const channels = src.channels;
    std::uint64_t const frames = channels ? src.data.size() / channels : 0;
    if (frames == 0)
        return src;
    if (!(std::isfinite(ratio) && ratio > 0.0))
        ratio = 1.0;
    if (!std::isfinite(semitones))
        semitones = 0.0;

    int const F = checkedFrames(static_cast<std::int64_t>(frames));
    double const wanted = ratio * static_cast<double>(F);
    if (!(wanted < static_cast<double>(std::numeric_limits<int>::max())))
        throw std::length_error("stretch: result too long");
    int const N = std::max(1, static_cast<int>(std::llround(wanted)));

    // The kit's default preset: a 120 ms window moved by 30 ms. Rates too low
    // for any window keep the smallest the stretcher takes.
    float const rate = static_cast<float>(src.rate);
    int const block = std::max(16, static_cast<int>(static_cast<double>(rate) * 0.12));
    int const interval = std::clamp(static_cast<int>(static_cast<double>(rate) * 0.03), 1, block / 2);
    Stretch kit;
    if (!kit.configure(static_cast<int>(channels), block, interval, false))
        throw std::length_error("stretch: cannot be configured");
    kit.setTransposeSemitones(static_cast<float>(semitones));
    int const inLat = kit.inputLatency();
    int const outLat = kit.outputLatency();

    int const T = std::max(F, inLat);
    int M = N;
    if (F < inLat)
        M = std::max(N, checkedFrames(std::llround(static_cast<double>(T) * N / F)));

    Planar lead(channels, static_cast<std::size_t>(inLat));
    Planar body(channels, static_cast<std::size_t>(T));
    float const* in = src.data.data();
    for (std::size_t c = 0; c < channels; ++c) {
        for (int j = 0; j < std::min(F, inLat); ++j)
            lead.channel[c][static_cast<std::size_t>(j)] = in[static_cast<std::size_t>(j) * channels + c];
        for (int j = 0; j < F - inLat; ++j)
            body.channel[c][static_cast<std::size_t>(j)] = in[static_cast<std::size_t>(inLat + j) * channels + c];
    }
    std::vector<float const*> leadIn(lead.ptr.begin(), lead.ptr.end());
    kit.seek(leadIn.data(), inLat, static_cast<double>(F) / N);

    Planar main(channels, static_cast<std::size_t>(M));
    Planar tail(channels, static_cast<std::size_t>(std::max(outLat, 1)));
    std::vector<float const*> bodyIn(body.ptr.begin(), body.ptr.end());
    kit.process(bodyIn.data(), T, main.ptr.data(), M);
    kit.flush(tail.ptr.data(), outLat);

    SampleAudio out;
    out.rate = src.rate;
    out.channels = src.channels;
    out.data.resize(static_cast<std::size_t>(N) * channels);
    for (int j = 0; j < N; ++j) {
        std::int64_t const p = static_cast<std::int64_t>(outLat) + j;
        for (std::size_t c = 0; c < channels; ++c)
            out.data[static_cast<std::size_t>(j) * channels + c] =
                p < M ? main.channel[c][static_cast<std::size_t>(p)] : tail.channel[c][static_cast<std::size_t>(p - M)];
    }
    return out;
}

}  // namespace orvl::proc
