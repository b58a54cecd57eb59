#pragma once
// The delay line every effect is built from: a ring of samples written one
// at a time and read back some frames later, by linear interpolation, by a
// Catmull-Rom cubic (rings of a power-of-two size), whole samples, or run as
// the all-pass of its whole length.
//
// prepare is the only call that may allocate: it sizes the ring and clears
// it, and it allocates only when the ring outgrows the storage it already
// has. A reset prepares again at the rate the effect already has, on the
// audio thread, where it only clears. Everything else runs on the audio
// thread and allocates nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orvl::fx {

class DelayLine {
public:
    // n samples, all 0, written from slot 0.
    void prepare(std::size_t n) {
        buf_.assign(n, 0.0f);
        length_ = n;
        pos_ = 0;
    }
    // The smallest power of two from 8 up that holds `frames`, for the reads
    // that wrap by mask (cubic, ago).
    static std::size_t ringFor(std::size_t frames) {
        std::size_t size = 8;
        while (size < frames)
            size *= 2;
        return size;
    }
    void prepareRing(std::size_t frames) { prepare(ringFor(frames)); }
    // Uses the first n slots of the storage (n held to it): slots it takes
    // back in are cleared, and the write position starts over when it falls
    // outside.
    void setLength(std::size_t n) {
        n = std::min(n, buf_.size());
        for (std::size_t i = length_; i < n; ++i)
            buf_[i] = 0.0f;
        length_ = n;
        if (pos_ >= n)
            pos_ = 0;
    }

    // The samples in use; the storage may be longer (setLength).
    std::size_t size() const { return length_; }
    std::size_t capacity() const { return buf_.size(); }
    // The whole storage, slot by slot.
    std::span<float const> samples() const { return buf_; }

    void write(float x) {
        buf_[pos_] = x;
        if (++pos_ == length_)
            pos_ = 0;
    }

    // d held to 1 .. size - 2 (not a number: 1).
    float hold(float d) const {
        float const top = static_cast<float>(length_ - 2);
        return !(d >= 1.0f) ? 1.0f : d > top ? top : d;
    }
    // The signal d samples before the slot written next by linear
    // interpolation, d already within 1 .. size - 2: the slot trunc(d)
    // samples old and its neighbour one older.
    float at(float d) const {
        std::size_t const n = length_;
        auto const k = static_cast<std::size_t>(d);
        std::size_t const i = k > pos_ ? pos_ + n - k : pos_ - k;
        std::size_t const j = i == 0 ? n - 1 : i - 1;
        return buf_[i] + (d - static_cast<float>(k)) * (buf_[j] - buf_[i]);
    }
    float read(float d) const { return at(hold(d)); }

    // The sample the next write replaces, size samples old.
    float oldest() const { return buf_[pos_]; }
    // The line as an all-pass of its whole length with gain g: the oldest
    // sample v gives v - g x, and x + g (v - g x) takes its place.
    float allpass(float x, float g) {
        float const v = buf_[pos_];
        float const out = v - g * x;
        write(x + g * out);
        return out;
    }

    // The reads below need a power-of-two size (prepareRing).

    // The sample written k writes ago, 1 the newest.
    float ago(std::uint32_t k) const { return buf_[(static_cast<std::uint32_t>(pos_) - k) & mask()]; }
    // `whole` + `frac` samples (whole at least 1) before the slot written
    // next, by a Catmull-Rom cubic through the four samples around it; linear
    // within two samples of the write position. The whole part is held to
    // size - 5. A caller whose delay outgrows a float's fraction (a ring of
    // seconds) splits it itself.
    float cubicAt(std::uint32_t whole, float frac) const {
        std::uint32_t const mask = this->mask();
        std::uint32_t const k = whole > mask - 4 ? mask - 4 : whole;
        std::uint32_t const r = (static_cast<std::uint32_t>(pos_) - k) & mask;
        float const* const buf = buf_.data();
        float const a = buf[r];               // k samples old
        float const b = buf[(r - 1) & mask];  // k + 1
        if (k < 2)
            return a + frac * (b - a);
        float const c = buf[(r - 2) & mask];  // k + 2
        float const e = buf[(r + 1) & mask];  // k - 1
        float const t = 1.0f - frac;
        return b + t * (0.5f * (a - c) +
                        t * ((c - 2.5f * b + 2.0f * a - 0.5f * e) + t * (0.5f * (e - c) + 1.5f * (b - a))));
    }
    // The same at `delay` samples (at least 1).
    float cubic(float delay) const {
        auto const k = static_cast<std::uint32_t>(delay);
        return cubicAt(k, delay - static_cast<float>(k));
    }

private:
    std::uint32_t mask() const { return static_cast<std::uint32_t>(length_ - 1); }

    std::vector<float> buf_;
    std::size_t length_ = 0;  // slots in use, at most buf_.size()
    std::size_t pos_ = 0;     // the slot written next
};

}  // namespace orvl::fx
