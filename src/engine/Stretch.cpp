#include "engine/Stretch.h"

#include <algorithm>
#include <cmath>

#include "engine/dsp/Float4.h"
#include "engine/dsp/SharedTables.h"

namespace orvl {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
// A span of input this much louder (or quieter) than the spans just before
// it marks an edge: an attack or a cut-off.
constexpr double kAttackRise = 8.0;
constexpr int kGateRamp = 64;
// Peaks further than this below the frame's loudest bin are noise.
constexpr float kPeakFloor = 1e-6f;

// Own arctangent and sine/cosine, built from plain arithmetic so both machines
// give the same bits (library versions may differ in the last place).
double atan2Approx(double y, double x) {
    double const ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0.0 && ay == 0.0) return 0.0;
    bool const swap = ay > ax;
    double const z = swap ? ax / ay : ay / ax;  // 0..1
    double const z2 = z * z;
    double a = z * (0.99997726 + z2 * (-0.33262347 + z2 * (0.19354346 + z2 * (-0.11643287 + z2 * (0.05265332 + z2 * -0.01172120)))));
    if (swap) a = 0.5 * kPi - a;
    if (x < 0.0) a = kPi - a;
    return y < 0.0 ? -a : a;
}

double wrapPi(double a) { return a - kTwoPi * std::floor(a / kTwoPi + 0.5); }

std::complex<float> unitAt(double a) {
    double r = wrapPi(a);  // -pi..pi
    double sign = 1.0;     // cos changes sign when r is folded into -pi/2..pi/2
    if (r > 0.5 * kPi) {
        r = kPi - r;
        sign = -1.0;
    } else if (r < -0.5 * kPi) {
        r = -kPi - r;
        sign = -1.0;
    }
    double const r2 = r * r;
    double const s = r * (1.0 + r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800))))));
    double const c = 1.0 + r2 * (-0.5 + r2 * (1.0 / 24 + r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 + r2 * (1.0 / 479001600))))));
    return {static_cast<float>(sign * c), static_cast<float>(s)};
}

double argOf(std::complex<float> v) { return atan2Approx(v.imag(), v.real()); }

inline std::complex<float> mul(std::complex<float> a, std::complex<float> b) {
    // Written out: the library's complex product checks for NaN on every call.
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

int nextPow2(int n) {
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

}  // namespace

// One set of windows per block length for all stretchers alive.
std::shared_ptr<Stretch::Windows const> Stretch::windowsFor(int block, int fftSize) {
    return sharedTable<Windows>(block, [fftSize](int n) {
        auto t = std::make_shared<Windows>();
        t->analysis.resize(static_cast<std::size_t>(n));
        t->synthesis.resize(static_cast<std::size_t>(n));
        t->sum.resize(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) {
            double const w = 0.5 - 0.5 * std::cos(kTwoPi * j / n);
            t->analysis[static_cast<std::size_t>(j)] = static_cast<float>(w);
            t->synthesis[static_cast<std::size_t>(j)] = static_cast<float>(w / fftSize);
            t->sum[static_cast<std::size_t>(j)] = static_cast<float>(w * w);
        }
        return t;
    });
}

bool Stretch::configure(int channels, int block, int interval, bool splitComputation) {
    channels_ = 0;
    if (channels < 1 || block < 16 || interval < 1 || interval > block / 2 || block > (1 << 24)) return false;
    block_ = block;
    interval_ = interval;
    split_ = splitComputation;
    fftSize_ = nextPow2(block);
    bins_ = fftSize_ / 2 + 1;
    centre_ = block / 2;
    inLatency_ = block - centre_;
    outLatency_ = centre_ + (split_ ? interval : 0);
    fft_.configure(fftSize_);

    windows_ = windowsFor(block, fftSize_);
    // The steady window sum; the floor keeps the first frames after a reset,
    // which overlap fewer windows, from dividing by almost nothing.
    double steady = 0.0;
    for (int j = 0; j < block; j += interval) steady += static_cast<double>(windows_->sum[static_cast<std::size_t>(j)]);
    wsumFloor_ = static_cast<float>(0.1 * steady);

    int const inCap = nextPow2(2 * block);  // the window and the span before it for the attack search
    inMask_ = inCap - 1;
    inRing_.assign(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(inCap), 0.0f));
    spanAhead_.assign(static_cast<std::size_t>(inCap / kAttackSpan + 8), 0.0);
    int const outCap = nextPow2(block + 2 * interval + 1);  // a frame may be moved by up to an interval
    outMask_ = outCap - 1;
    outRing_.assign(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(outCap), 0.0f));
    wsumRing_.assign(static_cast<std::size_t>(outCap), 0.0f);

    auto const b = static_cast<std::size_t>(bins_);
    time_.assign(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(fftSize_), 0.0f));
    spec_.assign(static_cast<std::size_t>(channels), std::vector<std::complex<float>>(b));
    out_.assign(static_cast<std::size_t>(channels), std::vector<std::complex<float>>(b));
    ref_.assign(b, {});
    prevRef_.assign(b, {});
    prevOut_.assign(b, {});
    power_.assign(b, 0.0f);
    peaks_.assign(b, 0);
    regionOf_.assign(b, 0);
    regionStart_.assign(b + 1, 0);
    rotation_.assign(b, {});
    shift_.assign(b, 0);
    srcOf_.assign(b, 0);
    firstOut_.assign(b + 1, 0);
    mapBins();
    // Where each step of a frame runs within the interval, by its share of
    // the work (measured, in units of one transform pass; the first step also
    // pays for taking the window in and the edge search).
    {
        int const passes = fft_.passes();
        int const perChannel = passes + 2;
        int const forward = channels * perChannel;
        steps_ = 2 * forward + 3 + channels;
        std::vector<double> weight(static_cast<std::size_t>(steps_), 1.0);
        for (int c = 0; c < channels; ++c) {
            auto const fwd = static_cast<std::size_t>(c * perChannel);
            auto const inv = static_cast<std::size_t>(forward + 3 + channels + c * perChannel);
            bool const lastChannel = c == channels - 1;
            weight[fwd] = 0.6;                                                // the frame into the transform
            weight[fwd + 1] = 1.3;                                            // the first pass, through transposes
            weight[fwd + static_cast<std::size_t>(passes)] = 1.25;            // the last pass
            weight[fwd + static_cast<std::size_t>(perChannel) - 1] = 2.6;     // the bins out of it, into the sums
            weight[static_cast<std::size_t>(forward + 3 + c)] = lastChannel ? 4.0 : 3.6;  // rebuilding one channel's spectrum
            weight[inv] = 1.7;
            weight[inv + 1] = 1.3;
            weight[inv + static_cast<std::size_t>(passes)] = 1.25;
            weight[inv + static_cast<std::size_t>(perChannel) - 1] = lastChannel ? 4.7 : 3.2;  // adds the frame to the output
        }
        weight[0] += 2.4 * channels;
        weight[static_cast<std::size_t>(forward)] = 3.0;      // peaks and regions
        weight[static_cast<std::size_t>(forward + 1)] = 3.2;  // their rotations, in two halves
        weight[static_cast<std::size_t>(forward + 2)] = 2.8;
        double total = 0.0;
        for (double w : weight) total += w;
        stepAt_.assign(static_cast<std::size_t>(steps_), 0);
        double sum = 0.0;
        for (int i = 0; i < steps_; ++i) {
            stepAt_[static_cast<std::size_t>(i)] = static_cast<int>(sum / total * interval);
            sum += weight[static_cast<std::size_t>(i)];
        }
    }
    channels_ = channels;
    reset();
    return true;
}

void Stretch::setTransposeFactor(float factor) noexcept {
    factor_ = (std::isfinite(factor) && factor >= 1.0f / 16 && factor <= 16.0f) ? factor : 1.0f;
    mapBins();
}

// For each output bin, the input bin it is drawn from (-1: above the input's
// range); for each input bin k, the first output bin drawn from k or above
// (an output bin above the range counts as drawn from the last bin).
void Stretch::mapBins() noexcept {
    if (srcOf_.size() != static_cast<std::size_t>(bins_)) return;
    int const last = bins_ - 1;
    double const inv = 1.0 / static_cast<double>(factor_);
    for (int j = 0; j < bins_; ++j) {
        int const src = factor_ == 1.0f ? j : static_cast<int>(std::floor(j * inv + 0.5));
        srcOf_[static_cast<std::size_t>(j)] = src < last ? src : -1;
    }
    for (int k = 0, j = 0; k <= bins_; ++k) {
        while (j < bins_ && srcOf_[static_cast<std::size_t>(j)] >= 0 && srcOf_[static_cast<std::size_t>(j)] < k) ++j;
        firstOut_[static_cast<std::size_t>(k)] = k > last ? bins_ : j;
    }
}

void Stretch::setTransposeSemitones(float semitones) noexcept {
    setTransposeFactor(static_cast<float>(std::exp2(static_cast<double>(semitones / 12.0f))));
}

void Stretch::reset() noexcept {
    for (auto& r : inRing_) std::fill(r.begin(), r.end(), 0.0f);
    for (auto& r : outRing_) std::fill(r.begin(), r.end(), 0.0f);
    std::fill(wsumRing_.begin(), wsumRing_.end(), 0.0f);
    std::fill(prevRef_.begin(), prevRef_.end(), std::complex<float>{});
    std::fill(prevOut_.begin(), prevOut_.end(), std::complex<float>{});
    inHead_ = 0;
    outPos_ = 0;
    nextStep_ = steps_;
    untilNext_ = 0;
    frameStart_ = 0;
    frameInEnd_ = 0;
    prevInEnd_ = 0;
    scanPos_ = 0;
    levelPos_ = 0;
    std::fill(spanAhead_.begin(), spanAhead_.end(), 0.0);
    attackCount_ = 0;
    lastRise_ = false;
    lastFall_ = false;
    std::fill(spanLevels_.begin(), spanLevels_.end(), 0.0);
    frameAttack_ = false;
    frameShift_ = 0;
    lastShift_ = 0;
    gateLo_ = 0;
    gateHi_ = block_;
    fresh_ = true;
    rate_ = 1.0;
}

void Stretch::pushInput(float const* const* inputs, std::int64_t from, std::int64_t to) noexcept {
    if (to <= from) return;
    // Only the last window's worth can still be read.
    std::int64_t const cap = inMask_ + 1;
    if (to - from > cap) {
        inHead_ += to - from - cap;
        from = to - cap;
    }
    for (int c = 0; c < channels_; ++c) {
        float* ring = inRing_[static_cast<std::size_t>(c)].data();
        float const* src = inputs ? inputs[c] : nullptr;
        std::int64_t pos = inHead_;
        for (std::int64_t f = from; f < to; ++f, ++pos) {
            float v = src ? src[f] : 0.0f;
            ring[pos & inMask_] = (v - v == 0.0f) ? v : 0.0f;  // NaN and infinities become silence
        }
    }
    inHead_ += to - from;
    measureSpans(false);
}

void Stretch::seek(float const* const* inputs, int frames, double playbackRate) noexcept {
    if (channels_ == 0) return;
    pushInput(inputs, 0, std::max(frames, 0));
    fresh_ = true;
    if (std::isfinite(playbackRate) && playbackRate > 0.0) rate_ = playbackRate;
}

void Stretch::startFrame() noexcept {
    frameStart_ = outPos_;
    frameInEnd_ = inHead_;
    scanAttacks();
    placeGate();
    int const n = fftSize_;
    for (int c = 0; c < channels_; ++c) {
        float const* ring = inRing_[static_cast<std::size_t>(c)].data();
        float* t = time_[static_cast<std::size_t>(c)].data();
        // Zero-phase placement: the window's centre goes to index 0, so bin
        // phases refer to the frame's centre. Frames j of the window go to
        // index j - centre (mod n), in two runs; the gap between stays 0.
        std::int64_t const first = inHead_ - block_;
        float const* w = windows_->analysis.data();
        auto const run = [&](int j0, int j1, float* dst) {
            int const cap = inMask_ + 1;
            int const s0 = static_cast<int>((first + j0) & inMask_);
            int const len = j1 - j0;
            int const head = std::min(len, cap - s0);
            for (int i = 0; i < head; ++i) dst[i] = ring[s0 + i] * w[j0 + i];
            for (int i = head; i < len; ++i) dst[i] = ring[i - head] * w[j0 + i];
        };
        run(centre_, block_, t);
        std::fill(t + (block_ - centre_), t + (n - centre_), 0.0f);
        run(0, centre_, t + (n - centre_));
        // A frame that keeps one side of an edge analyses that side only,
        // or the other side's sound would smear into the part it keeps.
        for (int j = 0; j < gateLo_; ++j) t[(j - centre_ + n) & (n - 1)] = 0.0f;
        for (int j = gateHi_; j < block_; ++j) t[(j - centre_ + n) & (n - 1)] = 0.0f;
    }
    nextStep_ = 0;
}

double Stretch::spanLevel(std::int64_t from) const noexcept {
    double e = 0.0;
    for (int c = 0; c < channels_; ++c) {
        float const* ring = inRing_[static_cast<std::size_t>(c)].data();
        for (std::int64_t t = from; t < from + kAttackSpan; ++t) {
            double const v = ring[t & inMask_];
            e += v * v;
        }
    }
    return e / kAttackSpan;
}

double& Stretch::levelAt(std::int64_t pos) noexcept {
    return spanAhead_[static_cast<std::size_t>((pos / kAttackSpan) % static_cast<std::int64_t>(spanAhead_.size()))];
}

void Stretch::measureSpans(bool mayRestart) noexcept {
    // Only what the ring still holds can be scanned; a scan that fell behind
    // it starts again at the frame's start only. Each span's level is
    // measured once, as soon as its input is in.
    std::int64_t const oldest = inHead_ - (inMask_ + 1) + kAttackSpan;
    if (scanPos_ < oldest) {
        if (!mayRestart) return;
        scanPos_ = oldest - oldest % kAttackSpan + kAttackSpan;
        levelPos_ = scanPos_;
    }
    if (levelPos_ < scanPos_) levelPos_ = scanPos_;
    for (; levelPos_ + kAttackSpan <= inHead_; levelPos_ += kAttackSpan) levelAt(levelPos_) = spanLevel(levelPos_);
}

void Stretch::scanAttacks() noexcept {
    measureSpans(true);
    // A span is an edge when it and the three after it all differ from the
    // four before it: the beating of two tones, which swings from span to
    // span, is no edge.
    int constexpr kAhead = 4;
    for (; scanPos_ + kAhead * kAttackSpan <= levelPos_; scanPos_ += kAttackSpan) {
        double before = 0.0;
        for (double h : spanLevels_) before += h;
        before /= static_cast<double>(spanLevels_.size());
        double const e = levelAt(scanPos_);
        double after = e;
        for (int k = 1; k < kAhead; ++k) after += levelAt(scanPos_ + k * kAttackSpan);
        after /= kAhead;
        bool const rise = e > kAttackRise * before + 1e-10 && after > kAttackRise * before + 1e-10;
        bool const fall = before > kAttackRise * e + 1e-10 && before > kAttackRise * after + 1e-10;
        if ((rise && !lastRise_) || (fall && !lastFall_))
            attacks_[static_cast<std::size_t>(attackCount_++ % attacks_.size())] = scanPos_;
        lastRise_ = rise;
        lastFall_ = fall;
        for (std::size_t h = 0; h + 1 < spanLevels_.size(); ++h) spanLevels_[h] = spanLevels_[h + 1];
        spanLevels_.back() = e;
    }
}

void Stretch::placeGate() noexcept {
    // An attack in this window shows at the wrong time in the output unless
    // the frame is the one whose centre is nearest to it: the nearest frame
    // restarts its phases there, the others keep only their own side of it.
    std::int64_t const windowStart = frameInEnd_ - block_;
    std::int64_t hop = frameInEnd_ - prevInEnd_;
    if (hop <= 0 || fresh_) hop = static_cast<std::int64_t>(interval_ * rate_);
    // Stretching, the frame whose centre is the last before the edge takes
    // it, moved later by the edge's distance times (ratio - 1) so the edge
    // lands where the stretched input puts it. Squeezing, the nearest frame
    // takes it where it is.
    double const ratio = static_cast<double>(interval_) / static_cast<double>(hop);
    bool const stretching = ratio > 1.0;
    std::int64_t const nearLo = stretching ? 0 : -(hop / 2 + kAttackSpan / 2);
    std::int64_t const nearHi = stretching ? hop : hop / 2 + kAttackSpan / 2;
    gateLo_ = 0;
    gateHi_ = block_;
    frameAttack_ = false;
    frameShift_ = 0;
    std::int64_t const known = std::min<std::int64_t>(attackCount_, static_cast<std::int64_t>(attacks_.size()));
    for (std::int64_t i = 0; i < known; ++i) {
        std::int64_t const j = attacks_[static_cast<std::size_t>(i)] - windowStart;
        if (j < 0 || j >= block_) continue;
        std::int64_t const d = j - centre_;
        if (d >= nearLo && d < nearHi) {
            frameAttack_ = true;
            if (stretching)
                frameShift_ = static_cast<int>(std::min(std::floor(static_cast<double>(d) * (ratio - 1.0) + 0.5), static_cast<double>(interval_)));
        } else if (d > 0) {
            gateHi_ = std::min(gateHi_, static_cast<int>(j));
        } else {
            gateLo_ = std::max(gateLo_, static_cast<int>(j));
        }
    }
    if (gateHi_ <= gateLo_) gateHi_ = gateLo_;
}

// A frame's work as a row of steps: each channel's forward transform in
// passes (its last step adds the channel to the frame's sums), the peak
// analysis, the peaks' rotations in two halves, each channel's spectrum
// rebuilt, each channel's inverse transform in passes (its last step adds the
// frame to the output).
void Stretch::runStep(int step) noexcept {
    int const perChannel = fft_.passes() + 2;
    int const forward = channels_ * perChannel;
    if (step < forward) {
        int const c = step / perChannel, sub = step % perChannel;
        if (sub == 0) fft_.beginForward(time_[static_cast<std::size_t>(c)].data());
        else if (sub <= fft_.passes()) fft_.pass(sub - 1, false);
        else finishAnalysis(c);
    } else if (step == forward) {
        spectralPeaks();
    } else if (step <= forward + 2) {
        spectralRotations(step - forward - 1);
    } else if (step <= forward + 2 + channels_) {
        spectralFill(step - forward - 3);
    } else {
        int const i = step - forward - 3 - channels_;
        int const c = i / perChannel, sub = i % perChannel;
        if (sub == 0) beginSynthesis(c);
        else if (sub <= fft_.passes()) fft_.pass(sub - 1, true);
        else finishSynthesis(c);
    }
}

void Stretch::finishAnalysis(int channel) noexcept {
    auto& s = spec_[static_cast<std::size_t>(channel)];
    fft_.finishForward(s.data());
    int const half = fftSize_ / 2;
    s[static_cast<std::size_t>(half)] = {s[0].imag(), 0.0f};
    s[0] = {s[0].real(), 0.0f};
    // The channel into the frame's power and channel sum, channel after channel.
    auto const nb = static_cast<std::size_t>(bins_);
    float* __restrict pw = power_.data();
    float* __restrict rf = reinterpret_cast<float*>(ref_.data());
    if (channel == 0) {
        std::fill(pw, pw + nb, 0.0f);
        std::fill(rf, rf + 2 * nb, 0.0f);
    }
    {
        {
            float const* __restrict x = reinterpret_cast<float const*>(s.data());
            std::size_t k = 0;
            for (; k + 4 <= nb; k += 4) {
                Float4 const a = load4(x + 2 * k), b = load4(x + 2 * k + 4);
                store4(rf + 2 * k, load4(rf + 2 * k) + a);
                store4(rf + 2 * k + 4, load4(rf + 2 * k + 4) + b);
                Float4 const re = evens4(a, b), im = odds4(a, b);
                store4(pw + k, load4(pw + k) + (re * re + im * im));
            }
            for (; k < nb; ++k) {
                float const re = x[2 * k], im = x[2 * k + 1];
                rf[2 * k] += re;
                rf[2 * k + 1] += im;
                pw[k] += re * re + im * im;
            }
        }
    }
}

void Stretch::spectralPeaks() noexcept {
    int const last = bins_ - 1;  // Nyquist
    auto const nb = static_cast<std::size_t>(bins_);
    // The loudest bin, lane by lane: powers are never negative, and a NaN is
    // passed over in any order, so the maximum is the one a plain scan finds.
    float maxPower = 0.0f;
    {
        Float4 m = splat4(0.0f);
        std::size_t k = 0;
        for (; k + 4 <= nb; k += 4) {
            Float4 const p = load4(power_.data() + k);
            m = m < p ? p : m;
        }
        for (int q = 0; q < 4; ++q) maxPower = std::max(maxPower, m[q]);
        for (; k < nb; ++k) maxPower = std::max(maxPower, power_[k]);
    }
    silentFrame_ = !std::isfinite(maxPower) || std::isnan(power_[nb / 2]);
    if (silentFrame_) {
        // Nothing sensible to carry on from: a silent frame, then a fresh start.
        for (auto& o : out_) std::fill(o.begin(), o.end(), std::complex<float>{});
        std::fill(prevRef_.begin(), prevRef_.end(), std::complex<float>{});
        std::fill(prevOut_.begin(), prevOut_.end(), std::complex<float>{});
        fresh_ = true;
        prevInEnd_ = frameInEnd_;
        return;
    }
    // Peaks and the region of bins each one leads (split at the lowest bin between two peaks).
    float const floorPower = std::max(maxPower * kPeakFloor, 1e-30f);
    int peakCount = 0;
    // A peak stands above two bins on each side: the side lobes of a partial
    // cut by the window's edge then stay in the partial's region and turn with
    // it. Four bins are tested at once; peaks are rare, so a group with none
    // costs one test.
    float const* const pw = power_.data();
    auto const isPeak = [&](int k) {
        float const p = pw[k];
        return p > floorPower && p > pw[k - 1] && p >= pw[k + 1] && (k < 2 || p > pw[k - 2]) && (k + 2 > last || p >= pw[k + 2]);
    };
    int k = 1;
    for (; k < 2 && k < last; ++k)
        if (isPeak(k)) peaks_[static_cast<std::size_t>(peakCount++)] = k;
    Float4 const floor4 = splat4(floorPower);
    for (; k + 5 <= last; k += 4) {
        Float4 const p = load4(pw + k);
        Int4 const up = (p > floor4) & (p > load4(pw + k - 1)) & (p >= load4(pw + k + 1)) & (p > load4(pw + k - 2)) & (p >= load4(pw + k + 2));
        if ((up[0] | up[1] | up[2] | up[3]) == 0) continue;
        for (int q = 0; q < 4; ++q)
            if (up[q]) peaks_[static_cast<std::size_t>(peakCount++)] = k + q;
    }
    for (; k < last; ++k)
        if (isPeak(k)) peaks_[static_cast<std::size_t>(peakCount++)] = k;
    if (peakCount == 0) peaks_[static_cast<std::size_t>(peakCount++)] = 1;
    auto const boundaryAfter = [&](int r) {
        if (r + 1 >= peakCount) return bins_;
        int const a = peaks_[static_cast<std::size_t>(r)], b = peaks_[static_cast<std::size_t>(r + 1)];
        int lowest = b;
        for (int m = a + 1; m < b; ++m)
            if (pw[m] < pw[lowest]) lowest = m;
        return lowest;
    };
    for (int r = 0, from = 0; r < peakCount; ++r) {
        int const to = boundaryAfter(r);
        regionStart_[static_cast<std::size_t>(r)] = from;
        std::fill(regionOf_.begin() + from, regionOf_.begin() + to, r);
        from = to;
    }
    regionStart_[static_cast<std::size_t>(peakCount)] = bins_;
    peakCount_ = peakCount;
}

void Stretch::spectralRotations(int part) noexcept {
    if (silentFrame_) return;
    int const last = bins_ - 1;
    int const peakCount = peakCount_;
    bool const restart = fresh_ || frameAttack_;
    if (part == 0) {
        hopIn_ = static_cast<double>(frameInEnd_ - prevInEnd_);
        prevInEnd_ = frameInEnd_;
        // An edge frame moved later shortens its own hop and lengthens the next.
        hopOut_ = static_cast<double>(interval_ + frameShift_ - lastShift_);
        lastShift_ = frameShift_;
    }
    double const hopIn = hopIn_;
    double const hopOut = hopOut_;
    double const f = factor_;
    double const binToOmega = kTwoPi / fftSize_;
    // The peaks in two halves, one step each.
    int const from = part == 0 ? 0 : peakCount / 2;
    int const to = part == 0 ? peakCount / 2 : peakCount;
    for (int r = from; r < to; ++r) {
        int const p = peaks_[static_cast<std::size_t>(r)];
        int q = static_cast<int>(std::floor(p * f + 0.5));
        q = std::clamp(q, 1, last - 1);
        shift_[static_cast<std::size_t>(r)] = q - p;
        if (restart) {
            rotation_[static_cast<std::size_t>(r)] = {1.0f, 0.0f};
            continue;
        }
        // Frequency: between-bin estimate from the magnitudes, refined by the
        // phase advance since the previous frame.
        auto const mag = [&](int k) { return std::sqrt(static_cast<double>(power_[static_cast<std::size_t>(k)])); };
        double const m0 = mag(p - 1), m1 = mag(p), m2 = mag(p + 1);
        double const den = m0 - 2.0 * m1 + m2;
        double const delta = den < 0.0 ? std::clamp(0.5 * (m0 - m2) / den, -0.5, 0.5) : 0.0;
        double omega = (p + delta) * binToOmega;
        double const phase = argOf(ref_[static_cast<std::size_t>(p)]);
        if (hopIn > 0.0) {
            double const dev = wrapPi(phase - argOf(prevRef_[static_cast<std::size_t>(p)]) - omega * hopIn);
            omega += dev / hopIn;
        }
        double const target = argOf(prevOut_[static_cast<std::size_t>(q)]) + f * omega * hopOut;
        rotation_[static_cast<std::size_t>(r)] = unitAt(target - phase);
    }

}

void Stretch::spectralFill(int channel) noexcept {
    int const last = bins_ - 1;
    auto const nb = static_cast<std::size_t>(bins_);
    if (silentFrame_) return;
    int const c = channel;
    bool const plain = factor_ == 1.0f;
    // Each output bin takes the input bin at the same distance from its
    // region's peak, turned by the region's rotation; only bins of the same
    // region: a region widened by transposing up must not copy its
    // neighbour's partial to a wrong pitch. Source bins and regions both rise
    // with the output bin, so the bins go in runs of one region, each a
    // contiguous span of turned input bins between spans of zeros.
    auto const& x = spec_[static_cast<std::size_t>(c)];
    auto& y = out_[static_cast<std::size_t>(c)];
    y[0] = x[0];
    y[static_cast<std::size_t>(last)] = plain ? x[static_cast<std::size_t>(last)] : std::complex<float>{};
    float const* const xs = reinterpret_cast<float const*>(x.data());
    float* const ys = reinterpret_cast<float*>(y.data());
    int const* const srcOf = srcOf_.data();
    int const* const start = regionStart_.data();
    auto const zero = [&](int from, int to) { std::fill(y.begin() + from, y.begin() + to, std::complex<float>{}); };
    int j = 1;
    while (j < last) {
        int const src = srcOf[j];
        if (src < 0) {  // above the input's range, and so is every bin after it
            zero(j, last);
            break;
        }
        int const r = regionOf_[static_cast<std::size_t>(src)];
        int const hi = start[r + 1];
        int const end = std::min(firstOut_[static_cast<std::size_t>(std::min(hi, last))], last);
        int const sh = shift_[static_cast<std::size_t>(r)];
        int const a = std::clamp(std::max(start[r], 1) + sh, j, end);
        int const b = std::clamp(std::min(hi, last) + sh, a, end);
        zero(j, a);
        std::complex<float> const w = rotation_[static_cast<std::size_t>(r)];
        float const* const xk = xs - 2 * sh;
        Float4 const wr = splat4(w.real()), wi = splat4(w.imag());
        int i = a;
        for (; i + 4 <= b; i += 4) {
            Float4 const u = load4(xk + 2 * i), v = load4(xk + 2 * i + 4);
            Float4 const xr = evens4(u, v), xi = odds4(u, v);
            Float4 const yr = xr * wr - xi * wi, yi = xr * wi + xi * wr;
            store4(ys + 2 * i, interleaveLow4(yr, yi));
            store4(ys + 2 * i + 4, interleaveHigh4(yr, yi));
        }
        for (; i < b; ++i) y[static_cast<std::size_t>(i)] = mul(x[static_cast<std::size_t>(i - sh)], w);
        zero(b, end);
        j = end;
    }
    // The channel sum of the output is the next frame's phase reference.
    {
        float const* __restrict y = reinterpret_cast<float const*>(out_[static_cast<std::size_t>(c)].data());
        float* __restrict o = reinterpret_cast<float*>(prevOut_.data());
        if (c == 0) std::copy(y, y + 2 * nb, o);
        else
            for (std::size_t k = 0; k < 2 * nb; ++k) o[k] += y[k];
    }
    if (c == channels_ - 1) {
        prevRef_.swap(ref_);
        fresh_ = false;
    }
}

void Stretch::beginSynthesis(int channel) noexcept {
    auto& y = out_[static_cast<std::size_t>(channel)];
    int const half = fftSize_ / 2;
    std::complex<float> const dc = y[0];
    y[0] = {dc.real(), y[static_cast<std::size_t>(half)].real()};
    fft_.beginInverse(y.data());
    y[0] = dc;
}

void Stretch::finishSynthesis(int channel) noexcept {
    float* t = time_[static_cast<std::size_t>(channel)].data();
    fft_.finishInverse(t);
    std::int64_t const at = frameStart_ + (split_ ? interval_ : 0) + frameShift_;
    float* ring = outRing_[static_cast<std::size_t>(channel)].data();
    int const n = fftSize_;
    bool const last = channel == channels_ - 1;
    if (gateLo_ == 0 && gateHi_ == block_) {
        // Frames j0..j1 of the window from src, split where the ring wraps.
        float const* w = windows_->synthesis.data();
        auto const run = [&](int j0, int j1, float const* src) {
            int const cap = outMask_ + 1;
            int const d0 = static_cast<int>((at + j0) & outMask_);
            int const len = j1 - j0;
            int const head = std::min(len, cap - d0);
            for (int i = 0; i < head; ++i) ring[d0 + i] += src[i] * w[j0 + i];
            for (int i = head; i < len; ++i) ring[i - head] += src[i] * w[j0 + i];
        };
        run(0, centre_, t + (n - centre_));
        run(centre_, block_, t);
        if (last) {
            // The windows' sum alike, where the ring wraps in two runs.
            int const cap = outMask_ + 1;
            int const d0 = static_cast<int>(at & outMask_);
            int const head = std::min(block_, cap - d0);
            float* const sum = wsumRing_.data();
            float const* const win = windows_->sum.data();
            for (int j = 0; j < head; ++j) sum[d0 + j] += win[j];
            for (int j = head; j < block_; ++j) sum[j - head] += win[j];
        }
        return;
    }
    // Gated: a short ramp at each cut edge, weighing the window sum alike so
    // the other frames fill in at full level.
    for (int j = gateLo_; j < gateHi_; ++j) {
        float g = 1.0f;
        if (gateLo_ > 0 && j - gateLo_ < kGateRamp) g = static_cast<float>(j - gateLo_ + 1) / (kGateRamp + 1);
        if (gateHi_ < block_ && gateHi_ - j <= kGateRamp) g = std::min(g, static_cast<float>(gateHi_ - j) / (kGateRamp + 1));
        int const k = (j - centre_ + n) & (n - 1);
        ring[(at + j) & outMask_] += g * t[k] * windows_->synthesis[static_cast<std::size_t>(j)];
        if (last) wsumRing_[(at + j) & outMask_] += g * windows_->sum[static_cast<std::size_t>(j)];
    }
}

void Stretch::normalise(float* const* outputs, int at, int frames) noexcept {
    // The output frames from the ring, each divided by the sum of the windows
    // that made it (never below the floor), the ring cleared behind them: in
    // runs the ring holds contiguously, four frames at a time.
    float gains[256];
    Float4 const floor4 = splat4(wsumFloor_);
    while (frames > 0) {
        auto const p = static_cast<int>(outPos_ & outMask_);
        int const n = std::min({frames, outMask_ + 1 - p, 256});
        float* const wsum = wsumRing_.data() + p;
        int j = 0;
        for (; j + 4 <= n; j += 4) {
            Float4 const w = load4(wsum + j);
            store4(gains + j, 1.0f / (w < floor4 ? floor4 : w));
            store4(wsum + j, Float4{});
        }
        for (; j < n; ++j) {
            gains[j] = 1.0f / std::max(wsum[j], wsumFloor_);
            wsum[j] = 0.0f;
        }
        for (int c = 0; c < channels_; ++c) {
            float* const ring = outRing_[static_cast<std::size_t>(c)].data() + p;
            float* const out = outputs[c] + at;
            int q = 0;
            for (; q + 4 <= n; q += 4) {
                store4(out + q, load4(ring + q) * load4(gains + q));
                store4(ring + q, Float4{});
            }
            for (; q < n; ++q) {
                out[q] = ring[q] * gains[q];
                ring[q] = 0.0f;
            }
        }
        outPos_ += n;
        at += n;
        frames -= n;
    }
}

void Stretch::run(float const* const* inputs, int inFrames, float* const* outputs, int outFrames) noexcept {
    inFrames = std::max(inFrames, 0);
    outFrames = std::max(outFrames, 0);
    std::int64_t fed = 0;
    int i = 0;
    while (i < outFrames) {
        if (untilNext_ == 0) {
            while (nextStep_ < steps_) runStep(nextStep_++);
            auto const want = static_cast<std::int64_t>(static_cast<double>(inFrames) * i / outFrames);
            pushInput(inputs, fed, want);
            fed = want;
            startFrame();
            untilNext_ = interval_;
        }
        int const progress = interval_ - untilNext_;
        while (nextStep_ < steps_ && stepOffset(nextStep_) <= progress) runStep(nextStep_++);
        int seg = std::min(untilNext_, outFrames - i);
        if (nextStep_ < steps_) seg = std::min(seg, stepOffset(nextStep_) - progress);
        normalise(outputs, i, seg);
        i += seg;
        untilNext_ -= seg;
    }
    pushInput(inputs, fed, inFrames);
    if (outFrames > 0 && inFrames > 0) rate_ = static_cast<double>(inFrames) / outFrames;
}

void Stretch::process(float const* const* inputs, int inFrames, float* const* outputs, int outFrames) noexcept {
    if (channels_ == 0) return;
    run(inputs, inFrames, outputs, outFrames);
}

void Stretch::flush(float* const* outputs, int outFrames) noexcept {
    if (channels_ == 0 || outFrames <= 0) return;
    double const in = std::floor(outFrames * rate_ + 0.5);
    run(nullptr, static_cast<int>(std::min(in, 2147483647.0)), outputs, outFrames);
}

}  // namespace orvl
