/*
 * Measures how loud each frequency band of the mix is and moves the bars and peak markers that
 * display it. Each analysis copies the newest samples from the tap, windows and transforms them,
 * then takes the strongest bin of each band in decibels. Levels, peaks, hold times and fall speeds
 * persist between calls, so the motion depends on dt being the real time passed. The buffers are
 * created on the first analysis and reused after that.
 */
#include "screens/sequence/MixScope.h"

#include <algorithm>
#include <cmath>

namespace orvl {

namespace {

// The product without the operator's recovery of infinities from NaN parts,
// which the tap's finite samples never need and which halved the transform's
// speed wherever the compiler kept it inline. The same value otherwise.
std::complex<float> times(std::complex<float> x, std::complex<float> y) {
    return {x.real() * y.real() - x.imag() * y.imag(), x.real() * y.imag() + x.imag() * y.real()};
}

// In-place radix-2 transform; the size must be a power of two. The first loop swaps entries into
// bit-reversed order, with j counting in reversed bits (for n = 8 it goes 4, 2, 6 and so on), and
// i < j makes each pair swap only once. The second loop then merges blocks of 2, 4, 8 up to n.
void fft(std::vector<std::complex<float>>& a) {
    std::size_t const n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        double const angle = -2.0 * M_PI / static_cast<double>(len);
        std::complex<float> const step(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<float> w(1.0f, 0.0f);
            for (std::size_t k = 0; k < len / 2; ++k) {
                std::complex<float> const u = a[i + k];
                std::complex<float> const v = times(a[i + k + len / 2], w);
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w = times(w, step);
            }
        }
    }
}

}  // namespace

bool MixScope::bandBins(std::uint32_t rate, int k, int& first, int& last) {
    double const width = static_cast<double>(rate) / kSize;
    double const lower = 40.0 * std::pow(400.0, k / 32.0);
    double const upper = 40.0 * std::pow(400.0, (k + 1) / 32.0);
    last = static_cast<int>(upper / width);
    first = static_cast<int>(std::ceil(lower / width));
    if (last < first)
        first = last = static_cast<int>(std::lround(std::sqrt(lower * upper) / width));
    // Keeps out bin 0, the constant offset, and everything from half the sample rate up. A band
    // wholly above that ends with first > last and reports none.
    last = std::min(last, kSize / 2 - 1);
    first = std::max(first, 1);
    return first <= last;
}

void MixScope::analyse(MixTapRing const* tap, std::uint32_t rate, float dt) {
    if (window.empty()) {
        window.resize(kSize);
        window[0] = 0.0f;
        for (int i = 1; i < kSize; ++i)
            window[static_cast<std::size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (kSize - 1)));
        taken.resize(kSize);
        bins.resize(kSize);
    }
    // The window's newest samples end at the written position; what the tap
    // does not hold (before its start, or overwritten while read) counts as silence.
    constexpr auto size = static_cast<std::size_t>(kSize);
    std::uint64_t const n = tap ? tap->written() : 0;
    std::uint64_t const from = n > size ? n - size : 0;
    // Samples are aligned to the end of the buffer: with only 500 written, they start at 1548 and
    // the zeros go before them. Without a tap, start is 2048 and the whole buffer is cleared.
    std::size_t const start = size - static_cast<std::size_t>(n - from);
    std::uint64_t const kept = tap ? tap->read(from, taken.data() + start, size - start) : from;
    std::fill(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(start + (kept - from)), 0.0f);
    for (std::size_t k = 0; k < size; ++k)
        bins[k] = {taken[k] * window[k], 0.0f};
    fft(bins);
    for (int b = 0; b < kBands; ++b) {
        auto const k = static_cast<std::size_t>(b);
        int first = 0, last = -1;
        float v = -60.0f;
        if (bandBins(rate, b, first, last)) {
            float m = 0.0f;
            for (int i = first; i <= last; ++i)
                m = std::max(m, std::abs(bins[static_cast<std::size_t>(i)]));
            // The window halves a tone and the transform splits it between two mirrored bins, so a
            // full-scale sine peaks near 2048 / 4 = 512. The factor 4 / kSize brings that to 0 dB.
            if (m > 0.0f)
                v = std::max(-60.0f, 20.0f * std::log10(m * 4.0f / kSize));
        }
        // A level rises at once but drops by at most 30 dB a second.
        level[k] = std::max(v, level[k] - 30.0f * dt);
        // A new peak rests for 0.4 s, then falls ever faster, and the level stops it from sinking
        // below the bar.
        if (v >= peak[k]) {
            peak[k] = v;
            fall[k] = 0.0f;
            hold[k] = 0.4f;
        } else if (hold[k] > 0.0f) {
            hold[k] -= dt;
        } else {
            fall[k] += 90.0f * dt;
            peak[k] = std::max(level[k], peak[k] - fall[k] * dt);
        }
    }
}

}  // namespace orvl
