#pragma once
// A delay line as a power-of-two ring read at a fractional delay: a
// Catmull-Rom cubic through the four samples around it, linear within two
// samples of the write position. The modulated lines of the stock
// modulation effects read through it.
//
// prepare sizes the ring (the UI thread, or a reset at the same size, which
// reuses the storage); read and write run on the audio thread.

#include <cstdint>
#include <vector>

namespace orvl::fx::stock {

// The Catmull-Rom read of a ring `buf` (mask + 1 long, a power of two)
// `whole` + `frac` samples (whole at least 1) before the slot `at` that is
// written next: y(k) is buf[(at - k) & mask], y(1) the newest sample. The
// whole part is held to mask - 4. A caller whose delay outgrows a float's
// fraction (a ring of seconds) splits it itself.
inline float ringReadAt(float const* buf, std::uint32_t mask, std::uint32_t at, std::uint32_t whole, float frac) {
    std::uint32_t const k = whole > mask - 4 ? mask - 4 : whole;
    std::uint32_t const r = (at - k) & mask;
    float const a = buf[r];               // k samples old
    float const b = buf[(r - 1) & mask];  // k + 1
    if (k < 2)
        return a + frac * (b - a);
    float const c = buf[(r - 2) & mask];  // k + 2
    float const e = buf[(r + 1) & mask];  // k - 1
    float const t = 1.0f - frac;
    return b + t * (0.5f * (a - c) + t * ((c - 2.5f * b + 2.0f * a - 0.5f * e) + t * (0.5f * (e - c) + 1.5f * (b - a))));
}

// The same at `delay` samples (at least 1).
inline float ringRead(float const* buf, std::uint32_t mask, std::uint32_t at, float delay) {
    std::uint32_t const k = static_cast<std::uint32_t>(delay);
    return ringReadAt(buf, mask, at, k, delay - static_cast<float>(k));
}

struct DelayRing {
    std::vector<float> buf;
    std::uint32_t mask = 7;
    std::uint32_t at = 0;  // the slot written next

    // The smallest power of two from 8 up that holds `frames`, cleared.
    void prepare(std::uint32_t frames) {
        std::uint32_t size = 8;
        while (size < frames)
            size *= 2;
        buf.assign(size, 0.0f);
        mask = size - 1;
        at = 0;
    }
    float read(float delay) const { return ringRead(buf.data(), mask, at, delay); }
    void write(float x) {
        buf[at] = x;
        at = (at + 1) & mask;
    }
};

}  // namespace orvl::fx::stock
