/*
 * Checks the real-input transform against a plain DFT, against its own inverse, and against itself
 * when its work is split into steps. A signal of n floats becomes n / 2 complex bins, with the
 * real Nyquist value stored in the imaginary part of bin 0. A split transform is begun, taken
 * through its passes in order and then finished, and it must give the same values as the single
 * call.
 */
#include "engine/dsp/Fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace {

// Naive DFT in double, packed the way the transform packs bin 0.
std::vector<std::complex<double>> naiveDft(std::vector<float> const& x) {
    int const n = static_cast<int>(x.size());
    std::vector<std::complex<double>> out(static_cast<std::size_t>(n / 2));
    double const pi = 3.14159265358979323846;
    double ny = 0.0;
    for (int k = 0; k < n / 2; ++k) {
        std::complex<double> s{};
        for (int t = 0; t < n; ++t) s += static_cast<double>(x[t]) * std::polar(1.0, -2.0 * pi * k * t / n);
        out[static_cast<std::size_t>(k)] = s;
    }
    // At Nyquist the DFT factor is just +1 and -1 in turn. For real input both this sum and bin 0
    // are real, so the pair fits into one complex number without loss.
    for (int t = 0; t < n; ++t) ny += (t % 2 ? -1.0 : 1.0) * x[static_cast<std::size_t>(t)];
    out[0] = {out[0].real(), ny};
    return out;
}

TEST(RealFft, MatchesNaiveDftAndRoundTripsScaledBySize) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n : {4, 8, 16, 32, 256, 4096, 8192}) {  // odd and even stage counts
        SCOPED_TRACE(n);
        orvl::RealFft fft;
        ASSERT_TRUE(fft.configure(n));
        std::vector<float> x(static_cast<std::size_t>(n));
        for (auto& v : x) v = dist(rng);
        std::vector<std::complex<float>> bins(static_cast<std::size_t>(n / 2));
        fft.forward(x.data(), bins.data());
        auto const ref = naiveDft(x);
        double const tol = 2e-6 * n;  // single precision, error growing with log n; generous
        for (int k = 0; k < n / 2; ++k) {
            EXPECT_NEAR(bins[static_cast<std::size_t>(k)].real(), ref[static_cast<std::size_t>(k)].real(), tol) << "bin " << k;
            EXPECT_NEAR(bins[static_cast<std::size_t>(k)].imag(), ref[static_cast<std::size_t>(k)].imag(), tol) << "bin " << k;
        }
        std::vector<float> back(static_cast<std::size_t>(n));
        fft.inverse(bins.data(), back.data());
        // Forward followed by inverse is not normalised and returns the input times n: with n = 8,
        // a sample of 0.5 comes back as 4.
        for (int t = 0; t < n; ++t) EXPECT_NEAR(back[static_cast<std::size_t>(t)], n * x[static_cast<std::size_t>(t)], 1e-5 * n) << "sample " << t;
    }
}

TEST(RealFft, TransformsOfOneSizeRunTheirStepsInterleavedAndAgreeWithTheWhole) {
    // Transforms of a size share their factors but not their work: two
    // spread over steps, one forward and one inverse, step by step in turn,
    // give what each gives run whole.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n : {64, 2048, 8192}) {
        SCOPED_TRACE(n);
        orvl::RealFft a(n), b(n), whole(n);
        std::vector<float> x(static_cast<std::size_t>(n));
        for (auto& v : x) v = dist(rng);
        std::vector<std::complex<float>> bins(static_cast<std::size_t>(n / 2));
        // Any values will do, bin 0 included, since its two parts are independent real numbers.
        for (auto& v : bins) v = {dist(rng), dist(rng)};
        std::vector<std::complex<float>> wantBins(bins.size()), gotBins(bins.size());
        std::vector<float> want(x.size()), got(x.size());
        whole.forward(x.data(), wantBins.data());
        whole.inverse(bins.data(), want.data());
        a.beginForward(x.data());
        b.beginInverse(bins.data());
        // Both objects have the same size, so one pass count serves both. Taking turns would
        // expose working memory shared between them, as each pass would overwrite the other's
        // data.
        for (int s = 0; s < a.passes(); ++s) {
            a.pass(s, false);
            b.pass(s, true);
        }
        a.finishForward(gotBins.data());
        b.finishInverse(got.data());
        // Exact equality is intended: the same operations in the same order must round alike.
        EXPECT_EQ(gotBins, wantBins);
        EXPECT_EQ(got, want);
    }
}

TEST(RealFft, PacksDcAndNyquistIntoBinZero) {
    // A constant and an alternating signal: all energy in DC and in Nyquist.
    orvl::RealFft fft(8);
    std::vector<float> x{3, -1, 3, -1, 3, -1, 3, -1};  // 1 + 2 * (-1)^t
    std::vector<std::complex<float>> bins(4);
    fft.forward(x.data(), bins.data());
    // DC is the plain sum, 8 * 1 = 8, and Nyquist the alternating sum, 8 * 2 = 16.
    EXPECT_FLOAT_EQ(bins[0].real(), 8.0f);
    EXPECT_FLOAT_EQ(bins[0].imag(), 16.0f);
    for (int k = 1; k < 4; ++k) EXPECT_NEAR(std::abs(bins[static_cast<std::size_t>(k)]), 0.0f, 1e-5f);
}

TEST(RealFft, RefusesSizesThatAreNotPowersOfTwo) {
    orvl::RealFft fft;
    // 2 is refused although it is a power of two; the smallest size accepted in these tests is 4.
    // A refusal on a new object leaves its size at 0.
    for (int n : {0, 2, 6, 100, -8}) EXPECT_FALSE(fft.configure(n)) << n;
    EXPECT_EQ(fft.size(), 0);
}

}  // namespace
