#pragma once
// Real FFT of a power-of-two size, shared by the stretcher and the stem
// separator's spectrogram. The forward transform gives size / 2 complex bins:
// bins 1 .. size/2 - 1 as usual, and bin 0 holding the DC value in its real
// part and the Nyquist value in its imaginary part. The inverse takes the same
// packing back to size real samples without normalising (a round trip scales
// by size). configure allocates; forward and inverse allocate nothing and may
// run on the audio thread.

#include <complex>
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

private:
    void stage2(int index, bool inverse) noexcept;
    void stage4(int index, bool inverse) noexcept;

    int size_ = 0;
    int half_ = 0;                 // points of the inner complex transform, held as separate
    int stages_ = 0;               // real and imaginary parts so the butterflies vectorise
    std::vector<int> bitrev_;      // half_ entries
    std::vector<float> twRe_, twIm_;  // per stage of length 2^(s+1): 2^s factors e^{-2 pi i j / 2^(s+1)}, stage after stage
    std::vector<int> twAt_;           // where each stage's factors start
    std::vector<float> postRe_, postIm_;  // e^{-2 pi i k / size}, k < half_
    std::vector<float> re_, im_;
};

}  // namespace orvl
