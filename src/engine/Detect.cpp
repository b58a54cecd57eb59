/*
 * Estimates the tempo and the musical key of a stretch of sample audio. mono mixes the channels
 * down, filters and thins the signal to roughly 11 kHz, and both analyses work on that result. bpm
 * turns it into an onset envelope and looks for the beat period at which the envelope best matches
 * itself. key gathers the spectral peaks into twelve pitch classes with chroma, and keyOf compares
 * that profile with a major and a minor template on each tonic. When there is too little signal or
 * no clear winner, bpm gives 0 and key gives -1.
 */
#include "engine/Detect.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "engine/dsp/Fft.h"
#include "model/AudioPool.h"

namespace orvl::detect {

namespace {

constexpr double kPi = 3.14159265358979323846;

// At 11025 Hz a flux frame lasts about 46 ms and moves on by about 6 ms, while a key frame lasts
// about 370 ms and has bins 2.7 Hz apart: timing matters for the first, pitch for the second.
constexpr int kFluxSize = 512;
constexpr int kFluxHop = 64;
constexpr int kChromaSize = 4096;
constexpr int kChromaHop = 2048;

std::vector<float> hann(int size) {
    std::vector<float> w(static_cast<std::size_t>(size));
    for (int k = 0; k < size; ++k) w[static_cast<std::size_t>(k)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * k / size));
    return w;
}

// Magnitudes of bins 0 .. size/2 - 1 of a windowed frame. The real transform
// keeps the Nyquist value beside DC in bin 0; only DC is a bin here.
void magnitudes(RealFft& fft, float const* frame, std::vector<float> const& window, std::vector<float>& work,
                std::vector<std::complex<float>>& bins, std::vector<float>& mag) {
    std::size_t const n = window.size();
    for (std::size_t k = 0; k < n; ++k) work[k] = frame[k] * window[k];
    fft.forward(work.data(), bins.data());
    mag[0] = std::fabs(bins[0].real());
    for (std::size_t k = 1; k < n / 2; ++k) {
        float const re = bins[k].real(), im = bins[k].imag();
        mag[k] = std::sqrt(re * re + im * im);
    }
}

// Halves away from zero.
double roundHalfAway(double v) { return std::round(v); }

struct Envelope {
    std::vector<float> e;
    // Fractional lags blend two neighbouring frames: 86.25 takes 75% of frame i + 86 and 25% of
    // frame i + 87. Dividing by the overlap keeps long lags comparable with short ones, and a lag
    // past the end gives 0.
    double autocorr(double lag) const {
        auto const len = static_cast<std::ptrdiff_t>(e.size());
        auto const a = static_cast<std::ptrdiff_t>(std::floor(lag));
        double const f = lag - static_cast<double>(a);
        if (a + 1 >= len) return 0.0;
        double s = 0.0;
        for (std::ptrdiff_t i = 0; i + a + 1 < len; ++i)
            s += static_cast<double>(e[static_cast<std::size_t>(i)]) *
                 ((1.0 - f) * e[static_cast<std::size_t>(i + a)] + f * e[static_cast<std::size_t>(i + a + 1)]);
        return s / static_cast<double>(len - a);
    }
};

// A bell curve over octaves that peaks at 120 BPM and settles ties between a tempo and its
// multiples: 120 weighs 1, 180 about 0.81 and 70 about 0.69.
double prior(double t) {
    double const o = std::log2(t / 120.0) / 0.9;
    return std::exp(-0.5 * o * o);
}

// The pitch class of each bin of the key transform, -1 for none.
std::vector<int> chromaBins(double rate) {
    std::vector<int> cls(kChromaSize / 2, -1);
    for (int j = 1; j < kChromaSize / 2; ++j) {
        double const freq = j * rate / kChromaSize;
        if (freq < 80.0 || freq > 2000.0) continue;
        double const p = 69.0 + 12.0 * std::log2(freq / 440.0);
        // Bins more than 0.35 semitones from a note say little about which note it is. At 11025
        // Hz, bin 163 is 438.7 Hz, p is 68.95, and the class is 69 % 12 = 9.
        if (std::fabs(p - std::round(p)) > 0.35) continue;
        long const c = std::lround(p) % 12;
        cls[static_cast<std::size_t>(j)] = static_cast<int>(c < 0 ? c + 12 : c);
    }
    return cls;
}

constexpr std::array<double, 12> kMajor{6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, 12> kMinor{6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

// Pearson correlation of the profile turned to tonic t with a key profile; 0 when the profile is flat.
double correlation(std::array<double, 12> const& c, int t, std::array<double, 12> const& ref) {
    double mc = 0.0, mr = 0.0;
    for (int k = 0; k < 12; ++k) {
        mc += c[static_cast<std::size_t>((t + k) % 12)];
        mr += ref[static_cast<std::size_t>(k)];
    }
    mc /= 12.0;
    mr /= 12.0;
    double sxy = 0.0, sxx = 0.0, syy = 0.0;
    for (int k = 0; k < 12; ++k) {
        double const x = c[static_cast<std::size_t>((t + k) % 12)] - mc;
        double const y = ref[static_cast<std::size_t>(k)] - mr;
        sxy += x * y;
        sxx += x * x;
        syy += y * y;
    }
    if (sxx <= 0.0 || syy <= 0.0) return 0.0;
    return sxy / std::sqrt(sxx * syy);
}

}  // namespace

// Keys 0 to 11 are major and 12 to 23 minor, so 21 reads keyName[9] with " min". Anything else,
// such as the -1 of an undecided key, gives an empty text.
std::string keyText(int key) {
    if (key < 0 || key > 23) return {};
    return std::string(keyName[static_cast<std::size_t>(key % 12)]) + (key < 12 ? " maj" : " min");
}

// 44100 gives 4 and lands on 11025 Hz; 48000 also gives 4 and lands on 12000 Hz, so later steps
// must use Mono's rate. Low rates stay at 1.
int decimation(double rate) { return std::max(1, static_cast<int>(std::lround(rate / 11025.0))); }

std::vector<float> lowpass(int factor) {
    int const m = std::max(1, factor);
    // In cycles per input sample, just under the 0.5 / m that the thinned signal can hold, so that
    // higher content does not fold back into it.
    double const fc = 0.45 / m;
    int const half = 4 * m;
    std::vector<float> h(static_cast<std::size_t>(2 * half + 1));
    double sum = 0.0;
    for (int j = -half; j <= half; ++j) {
        double const sinc = j == 0 ? 2.0 * fc : std::sin(2.0 * kPi * fc * j) / (kPi * j);
        double const win = 0.42 + 0.5 * std::cos(kPi * j / (half + 1)) + 0.08 * std::cos(2.0 * kPi * j / (half + 1));
        float const tap = static_cast<float>(sinc * win);
        h[static_cast<std::size_t>(j + half)] = tap;
        sum += tap;
    }
    for (auto& tap : h) tap = static_cast<float>(tap / sum);
    return h;
}

Mono mono(SampleAudio const& audio, std::size_t from, std::size_t to) {
    Mono out;
    std::size_t const frames = static_cast<std::size_t>(audio.frames());
    std::size_t const end = std::min(to, frames);
    if (audio.channels == 0 || from >= end || audio.rate == 0) return out;
    int const m = decimation(audio.rate);
    std::size_t const n = end - from;
    unsigned const ch = audio.channels;

    std::vector<float> x(n);
    float const* src = audio.data.data() + from * ch;
    float const chans = static_cast<float>(ch);
    for (std::size_t f = 0; f < n; ++f) {
        float s = 0.0f;
        for (unsigned c = 0; c < ch; ++c) s += src[f * ch + c];
        x[f] = s / chans;
    }

    std::vector<float> const h = lowpass(m);
    auto const half = static_cast<std::ptrdiff_t>(4 * m);
    auto const len = static_cast<std::ptrdiff_t>(n);
    out.samples.resize((n + static_cast<std::size_t>(m) - 1) / static_cast<std::size_t>(m));
    out.rate = static_cast<double>(audio.rate) / m;
    std::size_t o = 0;
    // The filter is computed only at the frames that are kept: 10 frames with m = 4 give 3
    // outputs, at 0, 4 and 8. Taps that would reach outside the stretch are skipped, as if silence
    // surrounded it.
    for (std::ptrdiff_t p = 0; p < len; p += m) {
        std::ptrdiff_t const j0 = std::max(-half, -p);
        std::ptrdiff_t const j1 = std::min(half, len - 1 - p);
        float y = 0.0f;
        for (std::ptrdiff_t j = j0; j <= j1; ++j) y += h[static_cast<std::size_t>(j + half)] * x[static_cast<std::size_t>(p + j)];
        out.samples[o++] = y;
    }
    return out;
}

double bpm(Mono const& signal) {
    double const rate = signal.rate;
    std::size_t const n = signal.samples.size();
    if (rate <= 0.0 || static_cast<double>(n) < 2.0 * rate || n < static_cast<std::size_t>(kFluxSize)) return 0.0;

    // Onset envelope: the rise of the log spectrum from frame to frame.
    RealFft fft(kFluxSize);
    std::vector<float> const window = hann(kFluxSize);
    std::vector<float> work(kFluxSize), mag(kFluxSize / 2);
    std::vector<std::complex<float>> bins(kFluxSize / 2);
    std::vector<double> logMag(kFluxSize / 2), prev(kFluxSize / 2);
    Envelope env;
    env.e.reserve((n - kFluxSize) / kFluxHop + 1);
    for (std::size_t start = 0; start + kFluxSize <= n; start += kFluxHop) {
        magnitudes(fft, signal.samples.data() + start, window, work, bins, mag);
        for (std::size_t k = 1; k < mag.size(); ++k) logMag[k] = std::log(1.0 + 100.0 * static_cast<double>(mag[k]));
        double flux = 0.0;
        if (!env.e.empty())
            for (std::size_t k = 1; k < mag.size(); ++k) flux += std::max(0.0, logMag[k] - prev[k]);
        env.e.push_back(static_cast<float>(flux));
        std::swap(logMag, prev);
    }
    std::size_t const len = env.e.size();
    if (len < 16) return 0.0;
    double mean = 0.0;
    for (float v : env.e) mean += v;
    mean /= static_cast<double>(len);
    // Only rises above the average count as onsets; a steady or silent signal ends up all zero and
    // leaves through the a0 test.
    for (auto& v : env.e) v = static_cast<float>(std::max(0.0, static_cast<double>(v) - mean));

    double const a0 = env.autocorr(0.0);
    if (a0 <= 0.0) return 0.0;
    // Envelope frames per minute, so dividing by a tempo gives its beat length in frames: at 11025
    // Hz, 10336 / 120 is a lag of about 86.
    double const fpm = rate / kFluxHop * 60.0;
    auto score = [&](double t) {
        double const lag = fpm / t;
        return prior(t) * (env.autocorr(lag) + 0.5 * env.autocorr(2.0 * lag) + 0.25 * env.autocorr(lag / 2.0));
    };

    double best = 0.0, bestScore = 0.0;
    for (int i = 0; i <= 440; ++i) {
        double const t = 70.0 + 0.25 * i;
        if (2.0 * fpm / t >= static_cast<double>(len)) continue;
        double const s = score(t);
        if (s > bestScore) {
            bestScore = s;
            best = t;
        }
    }
    // The score test must come first: without a winner, best is still 0 and the lag would be
    // infinite. A beat that repeats with under a tenth of the envelope's own energy counts as no
    // tempo.
    if (bestScore <= 0.0 || env.autocorr(fpm / best) / a0 < 0.1) return 0.0;

    for (double v = best - 0.25; v <= best + 0.25; v += 0.02) {
        double const s = score(v);
        if (s > bestScore) {
            bestScore = s;
            best = v;
        }
    }

    // A loop of whole bars (or two beats) gets the tempo that fills it exactly.
    double const d = static_cast<double>(n) / rate;
    double const beats = best * d / 60.0;
    double const whole = roundHalfAway(beats);
    auto const count = static_cast<long long>(whole);
    // For example, 4 seconds at 119.5 BPM hold 7.97 beats; that is within 2.5% of 8, so the tempo
    // becomes 8 * 60 / 4 = 120.
    if ((count == 2 || (count >= 4 && count % 4 == 0)) && std::fabs(beats - whole) / whole < 0.025)
        best = whole * 60.0 / d;
    return roundHalfAway(10.0 * best) / 10.0;
}

std::array<double, 12> chroma(Mono const& signal) {
    std::array<double, 12> c{};
    std::size_t const n = signal.samples.size();
    if (n < static_cast<std::size_t>(kChromaSize)) return c;
    std::vector<int> const cls = chromaBins(signal.rate);
    RealFft fft(kChromaSize);
    std::vector<float> const window = hann(kChromaSize);
    std::vector<float> work(kChromaSize), mag(kChromaSize / 2);
    std::vector<std::complex<float>> bins(kChromaSize / 2);
    for (std::size_t start = 0; start + kChromaSize <= n; start += kChromaHop) {
        magnitudes(fft, signal.samples.data() + start, window, work, bins, mag);
        float const top = *std::max_element(mag.begin(), mag.end());
        if (top <= 1e-6f) continue;
        for (std::size_t k = 1; k + 1 < mag.size(); ++k) {
            int const pc = cls[k];
            // Takes local peaks above 5% of the frame's strongest bin; of two equal neighbours
            // only the left one counts. The weight is relative to that bin, so quiet frames count
            // like loud ones, and the root lifts weak peaks: a quarter of the top adds 0.5.
            if (pc < 0 || !(mag[k] > mag[k - 1]) || mag[k] < mag[k + 1] || !(mag[k] > 0.05f * top)) continue;
            c[static_cast<std::size_t>(pc)] += std::sqrt(static_cast<double>(mag[k]) / top);
        }
    }
    return c;
}

int keyOf(std::array<double, 12> const& profile) {
    double total = 0.0, top = 0.0;
    for (double v : profile) {
        total += v;
        top = std::max(top, v);
    }
    // A profile whose strongest class is less than 15% above the average has no tonal centre. The
    // total is tested first because it is the divisor.
    if (total <= 0.0 || top / (total / 12.0) < 1.15) return -1;
    int best = -2;
    double bestR = 0.0;
    for (int mode = 0; mode < 2; ++mode)
        for (int t = 0; t < 12; ++t) {
            double const r = correlation(profile, t, mode == 0 ? kMajor : kMinor);
            // The -2 lets the first candidate in even with a negative correlation. Equal scores
            // keep the earlier one, so major wins over minor.
            if (best == -2 || r > bestR) {
                bestR = r;
                best = mode * 12 + t;
            }
        }
    return bestR < 0.3 ? -1 : best;
}

int key(Mono const& signal) {
    // Needs a full second of signal. At very low rates that can still be shorter than one key
    // frame; chroma then returns zeros, which keyOf turns into -1.
    if (!(signal.rate > 0.0) || static_cast<double>(signal.samples.size()) < signal.rate) return -1;
    return keyOf(chroma(signal));
}

}  // namespace orvl::detect
