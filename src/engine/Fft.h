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

private:
    void complexFft(float* data, bool inverse) const noexcept;

    int size_ = 0;
    int half_ = 0;                   // points of the inner complex transform
    std::vector<int> bitrev_;        // half_ entries
    std::vector<float> twiddle_;     // half_ / 2 complex (cos, -sin) pairs for the inner transform
    std::vector<float> post_;        // half_ complex e^{-2 pi i k / size} pairs for the real split
    std::vector<float> work_;        // half_ complex values
};

}  // namespace orvl
