/*
 * Splits audio into four stems by masking its spectrum. The input becomes two channels at 44100 Hz
 * in overlapping windowed frames, and chunks of 512 frames pass through analysis, the four
 * networks and synthesis in turn. Analysis leaves complex spectra in a buffer that synthesis reads
 * again, so the networks see only magnitudes and the phase stays the input's own. Synthesis adds
 * into sums that span the whole signal, which lets frames overlap across chunk borders. The
 * caller's array is written only after the last chunk, so a cancelled call leaves it alone.
 */
#include "stems/SpleeterSeparator.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "engine/dsp/Fft.h"
#include "platform/ThreadPolicy.h"
#include "processes/resample/Resample.h"
#include "stems/SpleeterNet.h"
#include "stems/kernels/ThreadPool.h"

namespace orvl {

namespace {

constexpr std::uint32_t kRate = 44100;  // the networks' rate
constexpr int kFft = 4096;
constexpr int kHalf = kFft / 2;   // complex values of one transform (bin 0 packs DC and Nyquist)
constexpr int kHop = 1024;
// Bins lie 44100 / 4096, about 10.8 Hz, apart, so these reach up to about 11 kHz; the bins above
// get the mean of the mask.
constexpr int kBins = 1024;       // the bins the networks see
constexpr int kChunk = 512;       // frames per network run
constexpr float kOverlap = 0.6666667f;  // four squared Hann windows at hop 1024 add up to 1.5

using Complex = std::complex<float>;

std::vector<float> hannWindow() {
    std::vector<float> w(kFft);
    for (int k = 0; k < kFft; ++k)
        w[static_cast<std::size_t>(k)] =
            0.5f - 0.5f * std::cos(6.28318530717958647692f * static_cast<float>(k) / static_cast<float>(kFft));
    return w;
}

// The gain of one forward and one inverse transform.
float roundTripGain(RealFft& fft) {
    // What comes back at sample 0 of a unit impulse is the factor itself, so synthesis can divide
    // by it without knowing how the transform scales.
    std::vector<float> impulse(kFft, 0.0f);
    impulse[0] = 1.0f;
    std::vector<Complex> spectrum(kHalf);
    fft.forward(impulse.data(), spectrum.data());
    fft.inverse(spectrum.data(), impulse.data());
    return impulse[0];
}

}  // namespace

SpleeterSeparator::SpleeterSeparator() : weights_(std::make_unique<spleeter::Weights>()) {}
SpleeterSeparator::~SpleeterSeparator() = default;

bool SpleeterSeparator::load(std::string const& path, std::string* error) {
    return spleeter::loadWeights(path, *weights_, error);
}

bool SpleeterSeparator::loaded() const { return weights_->loaded; }

bool SpleeterSeparator::separate(SampleAudio const& in, std::array<SampleAudio, kStemCount>& out,
                                 std::array<bool, kStemCount> const& wanted,
                                 std::function<bool(float)> const& progress, int threads) {
    // Less than one value per channel means no whole frame; the zero channel test also protects
    // the division by in.channels near the end.
    if (!weights_->loaded || in.channels == 0 || in.data.size() < in.channels)
        return false;

    SampleAudio converted;
    if (in.rate != kRate)
        converted = proc::resample(in, kRate);
    SampleAudio const& work = in.rate != kRate ? converted : in;
    std::size_t const workChannels = work.channels;
    std::size_t const n = workChannels ? work.data.size() / workChannels : 0;
    std::array<std::vector<float>, 2> signal{std::vector<float>(n), std::vector<float>(n)};
    // Mono is doubled into both channels; of more than two channels only the first two are used.
    for (std::size_t j = 0; j < n; ++j) {
        signal[0][j] = work.data[j * workChannels];
        signal[1][j] = work.data[j * workChannels + (workChannels >= 2 ? 1 : 0)];
    }
    // work refers to this object after a resampling, so nothing below may read work; workChannels
    // and n are copies.
    converted = SampleAudio();

    std::vector<float> const window = hannWindow();
    RealFft fft(kFft);
    float const gain = roundTripGain(fft);
    // Both counts round up: 1,000,000 samples make 977 frames, hence 2 chunks and 8 network runs.
    std::size_t const frames = (n + kHop - 1) / kHop;
    std::size_t const chunks = (frames + kChunk - 1) / kChunk;
    std::size_t const runs = 4 * chunks;
    std::size_t ran = 0;

    // Spectra of one chunk: [frame][channel][value], kept from analysis to synthesis.
    std::vector<Complex> spectra(static_cast<std::size_t>(kChunk) * 2 * kHalf);
    // The frame counts from the start of the chunk, not of the signal: frame 3, channel 1 begins
    // at value (3 * 2 + 1) * 2048 = 14336.
    auto spectrumOf = [&](std::size_t frame, int channel) {
        return spectra.data() + (frame * 2 + static_cast<std::size_t>(channel)) * kHalf;
    };
    spleeter::Tensor magnitudes;
    std::array<spleeter::Tensor, kStemCount> stems;
    // The last frame starts before sample n, so kFft extra values hold its whole tail and the
    // overlap-add needs no bounds check.
    std::array<std::array<std::vector<float>, 2>, kStemCount> sums;
    for (int s = 0; s < kStemCount; ++s)
        if (wanted[static_cast<std::size_t>(s)])
            for (auto& channel : sums[static_cast<std::size_t>(s)])
                channel.assign(n + kFft, 0.0f);
    std::vector<float> frame(kFft);
    std::vector<Complex> masked(kHalf);
    std::array<std::array<float, kBins>, kStemCount> masks;
    spleeter::UNetScratch scratch;  // every stem and chunk of the call
    // The layers' threads: the pool's workers at background priority, off the audio core.
    demucs::ThreadPool::get().configure(std::max(threads, 1), &prio::background);

    for (std::size_t c = 0; c < chunks; ++c) {
        std::size_t const first = c * kChunk;
        // The reset also zeroes the values, which is what the networks see for frames past the end
        // in the last chunk; the shape stays 512 x 1024 whatever the length.
        magnitudes.reset(kChunk, kBins, 2);
        for (int i = 0; i < kChunk; ++i) {
            std::size_t const f = first + static_cast<std::size_t>(i);
            for (int ch = 0; ch < 2; ++ch) {
                Complex* spectrum = spectrumOf(static_cast<std::size_t>(i), ch);
                if (f >= frames) {
                    std::fill(spectrum, spectrum + kHalf, Complex());
                    continue;
                }
                std::vector<float> const& x = signal[static_cast<std::size_t>(ch)];
                std::size_t const start = f * kHop;
                for (std::size_t k = 0; k < kFft; ++k)
                    frame[k] = (start + k < n ? x[start + k] : 0.0f) * window[k];
                fft.forward(frame.data(), spectrum);
                magnitudes.at(i, 0, ch) = std::abs(spectrum[0].real());  // the Nyquist value is left out
                for (int b = 1; b < kBins; ++b)
                    magnitudes.at(i, b, ch) = std::abs(spectrum[b]);
            }
        }

        // Unwanted stems run too, because each mask is a share of all four outputs. The fraction
        // therefore moves in steps of 1 / runs, and cancelling takes effect between two runs.
        for (int s = 0; s < kStemCount; ++s) {
            spleeter::runUNet(weights_->nets[static_cast<std::size_t>(s)], magnitudes,
                              stems[static_cast<std::size_t>(s)], scratch);
            ++ran;
            if (progress && !progress(static_cast<float>(static_cast<double>(ran) / static_cast<double>(runs))))
                return false;
        }

        for (int i = 0; i < kChunk && first + static_cast<std::size_t>(i) < frames; ++i) {
            std::size_t const start = (first + static_cast<std::size_t>(i)) * kHop;
            for (int ch = 0; ch < 2; ++ch) {
                for (int b = 0; b < kBins; ++b) {
                    std::array<float, kStemCount> y;
                    for (int s = 0; s < kStemCount; ++s) {
                        float const v = stems[static_cast<std::size_t>(s)].at(i, b, ch);
                        y[static_cast<std::size_t>(s)] = std::isnan(v) ? 0.0f : v;  // an overflowing network
                    }
                    // The four 2.5e-11 terms add up to the 1e-10 here, so the masks of a bin sum
                    // to one, and a bin where all outputs are zero gives each stem 0.25 instead of
                    // dividing by zero.
                    float const d = y[0] * y[0] + y[1] * y[1] + y[2] * y[2] + y[3] * y[3] + 1e-10f;
                    for (int s = 0; s < kStemCount; ++s)
                        masks[static_cast<std::size_t>(s)][static_cast<std::size_t>(b)] =
                            (y[static_cast<std::size_t>(s)] * y[static_cast<std::size_t>(s)] + 2.5e-11f) / d;
                }
                Complex const* spectrum = spectrumOf(static_cast<std::size_t>(i), ch);
                for (int s = 0; s < kStemCount; ++s) {
                    if (!wanted[static_cast<std::size_t>(s)])
                        continue;
                    std::array<float, kBins> const& m = masks[static_cast<std::size_t>(s)];
                    double total = 0.0;
                    for (float v : m)
                        total += v;
                    // The networks give no mask above kBins, so the mean over their bins stands in
                    // there and for the Nyquist value packed in bin 0's imaginary part. Being a
                    // mean of masks that sum to one, it also sums to one over the stems.
                    float const mean = static_cast<float>(total / kBins);
                    masked[0] = Complex(spectrum[0].real() * m[0], spectrum[0].imag() * mean);
                    for (int b = 1; b < kBins; ++b)
                        masked[static_cast<std::size_t>(b)] = spectrum[b] * m[static_cast<std::size_t>(b)];
                    for (int b = kBins; b < kHalf; ++b)
                        masked[static_cast<std::size_t>(b)] = spectrum[b] * mean;
                    fft.inverse(masked.data(), frame.data());
                    float* sum = sums[static_cast<std::size_t>(s)][static_cast<std::size_t>(ch)].data() + start;
                    // The window is applied a second time here, so overlapping frames add up to
                    // squared windows; kOverlap brings the 1.5 of four such frames back to 1.
                    for (std::size_t k = 0; k < kFft; ++k)
                        sum[k] += frame[k] / gain * window[k] * kOverlap;
                }
            }
        }
    }

    signal = {};
    spectra = {};
    std::size_t const inFrames = in.data.size() / in.channels;
    for (int s = 0; s < kStemCount; ++s) {
        auto& sum = sums[static_cast<std::size_t>(s)];
        SampleAudio stem;
        if (wanted[static_cast<std::size_t>(s)]) {
            // A mono input gets the average of the two channels back.
            if (in.channels < 2) {
                stem.data.resize(n);
                for (std::size_t j = 0; j < n; ++j)
                    stem.data[j] = (sum[0][j] + sum[1][j]) * 0.5f;
            } else {
                stem.channels = 2;
                stem.data.resize(2 * n);
                for (std::size_t j = 0; j < n; ++j) {
                    stem.data[2 * j] = sum[0][j];
                    stem.data[2 * j + 1] = sum[1][j];
                }
            }
            sum = {};
            if (in.rate != kRate) {
                stem = proc::resample(stem, in.rate);
                // Resampling there and back can round to more frames than came in; the surplus is
                // cut, while a shorter result is not padded.
                if (stem.frames() > inFrames)
                    stem.data.resize(inFrames * stem.channels);
            }
        }
        // An unwanted stem's entry is replaced as well, by an empty SampleAudio.
        out[static_cast<std::size_t>(s)] = std::move(stem);
    }
    return true;
}

}  // namespace orvl
