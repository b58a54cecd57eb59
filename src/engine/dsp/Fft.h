#pragma once
// Real FFT of a power-of-two size, shared by the stretcher and the stem
// separator's spectrogram. The forward transform gives size / 2 complex bins:
// bins 1 .. size/2 - 1 as usual, and bin 0 holding the DC value in its real
// part and the Nyquist value in its imaginary part. The inverse takes the same
// packing back to size real samples without normalising (a round trip scales
// by size). configure allocates; forward and inverse allocate nothing and may
// run on the audio thread.

#include <complex>
#include <memory>
#include <vector>

namespace orvl {

class RealFft {
public:
    RealFft() = default;
    explicit RealFft(int size) { configure(size); }

    // size: a power of two, at least 4. False (and nothing configured) otherwise.
    bool configure(int size);
    int size() const { return size_; }

    void forward(float const* in, std::complex<float>* out) noexcept;
    void inverse(std::complex<float> const* in, float* out) noexcept;

    // The same transforms in parts, for callers that spread one transform
    // over several calls: begin, then passes() steps, then finish. The
    // transform keeps its work between the steps (one transform at a time).
    int passes() const { return (stages_ + 1) / 2; }
    void beginForward(float const* in) noexcept;
    void beginInverse(std::complex<float> const* in) noexcept;
    void pass(int index, bool inverse) noexcept;
    void finishForward(std::complex<float>* out) const noexcept;
    void finishInverse(float* out) const noexcept;

    // The factors of one size, made once and shared by every transform of it.
    struct Tables;

private:
    template <bool Inverse>
    void radix4(int index) noexcept;
    void radix2() noexcept;

    int size_ = 0;
    int half_ = 0;    // points of the inner complex transform, held as separate
    int stages_ = 0;  // real and imaginary parts so the butterflies vectorise
    std::shared_ptr<Tables const> tables_;
    // The inner transform sorts itself: each pass reads one pair of rows and
    // writes the other, and the result is in natural order.
    std::vector<float> work_;  // rows re, im, re, im of half_ each, rowStride_ apart
    int rowStride_ = 0;
    float* row(int pair, int part) noexcept { return work_.data() + (2 * pair + part) * rowStride_; }
    float const* row(int pair, int part) const noexcept { return work_.data() + (2 * pair + part) * rowStride_; }
};

}  // namespace orvl
