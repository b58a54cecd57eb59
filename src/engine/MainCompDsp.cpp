/*
 * Compresses a stereo block in place, sample by sample: one detector fed by the mid signal gives a
 * gain that both channels share, and a make-up gain derived from recent minima of that gain lifts
 * the result. The tone stages follow, with the low-band drive and the short delay running only in
 * color mode. prepare() sizes the buffers for a rate, configure() then derives the coefficients
 * from that rate, and process() relies on both. Filter, detector and delay state carries over from
 * block to block until clearState().
 */
#include "engine/MainCompDsp.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvl {

namespace {

float toDb(double v) {
    return v <= 0.00001 ? MainCompDsp::kSilentDb : static_cast<float>(20.0 * std::log10(v));
}

// One-pole smoothing factor: after `ms` milliseconds the detector has covered about 63 % of a
// step. The floor of 0.01 ms keeps the divisor above zero.
double coefFor(double ms, double r) {
    return std::exp(-0.99967 / (std::max(ms, 0.01) * 0.001 * r));
}

}  // namespace

void MainCompDsp::prepare(double sampleRate) {
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    // One slot per chunk of half a second plus a spare: 44100 Hz gives 87 + 1. The length actually
    // used is set by the first process() that is not bypassed, since windowLen restarts at 1 here.
    window.assign(static_cast<std::size_t>(std::ceil(rate * 0.5 / kChunk)) + 1, 1.0f);
    std::size_t const line = static_cast<std::size_t>(std::floor(rate * 0.01)) + 4;
    delayLeft.assign(line, 0.0f);
    delayRight.assign(line, 0.0f);
    windowLen = 1;
    clearState();
}

bool MainCompDsp::configure(MainComp const& settings) noexcept {
    std::array<float, 6> const s{settings.attack, settings.release, settings.amount,
                                 settings.inBoost, settings.color, settings.bypass};
    // The rate is compared too, because the attack and release factors depend on it and prepare()
    // can change it while the settings stay the same.
    if (s == lastSettings && lastRate == rate)
        return false;
    lastSettings = s;
    lastRate = rate;
    auto const clamped = [](float v) { return std::isfinite(v) ? std::clamp(static_cast<double>(v), 0.0, 1.0) : 0.0; };
    double const at = clamped(s[0]), rel = clamped(s[1]), am = clamped(s[2]), boost = clamped(s[3]);
    attackCoef = coefFor(0.1 + 149.9 * std::pow(at, 2.5), rate);
    releaseCoef = coefFor(3.0 + 297.0 * std::pow(rel, 1.25), rate);
    double const a = std::pow(am, 2.0 / 3.0);
    amount = a;
    // The ratio runs from 1 at amount 0 to 60 at full amount, while the threshold below drops from
    // 0 dB to about -54 dB, where the 0.002 floor keeps the logarithm finite.
    ratio = 1.0 + 59.0 * std::pow(a, 1.0 + 5.0 * a);
    thresholdDb = 20.0 * std::log10(std::max(1.0 - 5.0 * a / (1.0 + 4.0 * a), 0.002));
    thresholdPow = std::pow(10.0, thresholdDb / 10.0);
    // The detector holds power, not amplitude, hence the half. With ratio 4 a signal 12 dB over
    // the threshold is turned down by 9 dB and leaves 3 dB over.
    slope = -0.5 * (1.0 - 1.0 / ratio);
    inGain = 1.0 + std::pow(boost, 1.25);
    color = clamped(s[4]) >= 0.5;
    bypass = clamped(s[5]) >= 0.5;
    shapeA = std::clamp(a - (color ? 0.1 : 0.25), 0.0, 1.0);
    shapeB = color ? 18.0 - 6.0 * a : 18.0;
    shapeC = 1.05 + 1.25 * a;
    shapeD = 0.2 + 0.35 * a;
    return true;
}

// Builds second-order Butterworth low and high passes at 100 Hz. Each is run twice in series,
// which makes the two bands add up to a flat response. Storing fresh sections also zeroes their
// memories, which clearState() relies on.
void MainCompDsp::setXover() {
    double const k = std::tan(std::numbers::pi * 100.0 / rate);
    double const n = 1.0 / (1.0 + std::numbers::sqrt2 * k + k * k);
    double const a1 = 2.0 * (k * k - 1.0) * n;
    double const a2 = (1.0 - std::numbers::sqrt2 * k + k * k) * n;
    Section low{k * k * n, 2.0 * k * k * n, k * k * n, a1, a2, 0.0, 0.0};
    Section high{n, -2.0 * n, n, a1, a2, 0.0, 0.0};
    for (int ch = 0; ch < 2; ++ch) {
        sections[ch * 4 + 0] = low;
        sections[ch * 4 + 1] = low;
        sections[ch * 4 + 2] = high;
        sections[ch * 4 + 3] = high;
    }
}

void MainCompDsp::clearState() noexcept {
    level = 0.0;
    makeup = makeupTarget = 1.0;
    makeupStep = 0.0;
    std::fill(window.begin(), window.end(), 1.0f);
    windowIndex = 0;
    chunkMin = 1.0f;
    chunkCount = 0;
    setXover();
    std::fill(delayLeft.begin(), delayLeft.end(), 0.0f);
    std::fill(delayRight.begin(), delayRight.end(), 0.0f);
    delayIndex = 0;
    clock = 0.0;
}

void MainCompDsp::process(float* left, float* right, int frames) noexcept {
    float inL = 0.0f, inR = 0.0f;
    for (int i = 0; i < frames; ++i) {
        inL = std::max(inL, std::fabs(left[i]));
        inR = std::max(inR, std::fabs(right[i]));
    }
    inLeftDb = toDb(inL);
    inRightDb = toDb(inR);
    // Bypass leaves the samples untouched, input boost included, and freezes the detector, make-up
    // and delay state where it was.
    if (bypass) {
        outLeftDb = inLeftDb;
        outRightDb = inRightDb;
        reductionDb = 0.0f;
        return;
    }
    int const w = std::clamp(static_cast<int>(std::ceil(rate * 0.5 / kChunk)), 1,
                             std::max(1, static_cast<int>(window.size())));
    // A changed length restarts the window at unity gain, so no slot holds a minimum from an older
    // layout.
    if (w != windowLen && static_cast<int>(window.size()) >= w) {
        std::fill(window.begin(), window.begin() + w, 1.0f);
        windowLen = w;
        windowIndex = 0;
    }
    int const lineLen = static_cast<int>(std::min(delayLeft.size(), delayRight.size()));
    bool const delayOn = color && lineLen > 1;
    double minGain = 1.0;
    float outL = 0.0f, outR = 0.0f;
    for (int i = 0; i < frames; ++i) {
        double l = left[i] * inGain;
        double r = right[i] * inGain;
        double const mid = (l + r) * 0.5;
        double const p = mid * mid;
        double const c = p > level ? attackCoef : releaseCoef;
        level = c * level + (1.0 - c) * p;
        // e^(slope ln x) for x^slope: two cheaper calls than the general power,
        // within a few units of double's last place of it.
        double const g = level > thresholdPow ? std::exp(slope * std::log(level / thresholdPow)) : 1.0;
        chunkMin = std::min(chunkMin, static_cast<float>(g));
        if (++chunkCount >= kChunk) {
            window[static_cast<std::size_t>(windowIndex)] = chunkMin;
            windowIndex = (windowIndex + 1) % windowLen;
            float const m = *std::min_element(window.begin(), window.begin() + windowLen);
            // The deepest gain of the window is inverted, so a minimum of 0.25 asks for a make-up
            // of 4. The cap of 100 limits the lift to 40 dB.
            makeupTarget = std::min(1.0 / std::max(static_cast<double>(m), 0.000001), 100.0);
            // Spreading the change over one chunk lets the make-up arrive just as the next target
            // is computed, without a step in the level.
            makeupStep = (makeupTarget - makeup) / kChunk;
            chunkMin = 1.0f;
            chunkCount = 0;
        }
        double const stepAbs = std::fabs(makeupStep);
        if (makeup < makeupTarget)
            makeup = std::min(makeupTarget, makeup + stepAbs);
        else if (makeup > makeupTarget)
            makeup = std::max(makeupTarget, makeup - stepAbs);
        l *= makeup * g;
        r *= makeup * g;
        if (color) {
            double* ch[2] = {&l, &r};
            for (int k = 0; k < 2; ++k) {
                Section* s = sections + 4 * k;
                double const x = *ch[k];
                double const lowBand = s[1].run(s[0].run(x));
                double const highBand = s[3].run(s[2].run(x));
                // The clamp and the cubic belong together: at 1.5 the curve reaches exactly 1.0
                // with zero slope, so it flattens without a corner.
                double const low = std::clamp(shapeC * lowBand, -1.5, 1.5);
                *ch[k] = highBand + low - (4.0 / 27.0) * low * low * low;
            }
        }
        if (shapeA > 0.0) {
            double const e = shapeB;
            for (double* x : {&l, &r}) {
                // The curve has slope 1 near zero and levels off at e / 8, so 18 gives a limit of
                // 2.25. Limiting u to 1 keeps larger inputs on that plateau instead of letting the
                // power rise again.
                double const u = std::min(std::fabs(*x) / e, 1.0);
                double const v = 1.0 - u, v2 = v * v, v4 = v2 * v2;  // (1 - u)^8
                double const shaped = std::copysign(e / 8.0 * (1.0 - v4 * v4), *x);
                *x = *x + shapeA * (shaped - *x);
            }
        }
        if (delayOn) {
            delayLeft[static_cast<std::size_t>(delayIndex)] = static_cast<float>(l);
            delayRight[static_cast<std::size_t>(delayIndex)] = static_cast<float>(r);
            clock += 1.0 / rate;
            // Both modulation rates complete whole cycles in 1000 s (7300 and 11900), so the wrap
            // causes no phase jump.
            if (clock > 1000.0)
                clock -= 1000.0;
            double const twoPi = 2.0 * std::numbers::pi;
            // The delay stays between 1 and about 1.28 ms, well inside the 10 ms line, and far
            // enough back that both interpolated samples are already written.
            double const ms = 1.0 + 0.25 * shapeD *
                                        (1.0 + 0.6 * std::sin(twoPi * 7.3 * clock) + 0.4 * std::sin(twoPi * 11.9 * clock));
            double at = delayIndex - rate * ms / 1000.0;
            while (at < 0.0)
                at += lineLen;
            int const i0 = static_cast<int>(at) % lineLen;
            int const i1 = (i0 + 1) % lineLen;
            double const t = at - std::floor(at);
            l = delayLeft[static_cast<std::size_t>(i0)] +
                t * (delayLeft[static_cast<std::size_t>(i1)] - delayLeft[static_cast<std::size_t>(i0)]);
            r = delayRight[static_cast<std::size_t>(i0)] +
                t * (delayRight[static_cast<std::size_t>(i1)] - delayRight[static_cast<std::size_t>(i0)]);
            delayIndex = (delayIndex + 1) % lineLen;
        }
        left[i] = static_cast<float>(l);
        right[i] = static_cast<float>(r);
        outL = std::max(outL, std::fabs(left[i]));
        outR = std::max(outR, std::fabs(right[i]));
        // Only the compressor gain is tracked, so the reduction meter ignores the make-up.
        minGain = std::min(minGain, g);
    }
    outLeftDb = toDb(outL);
    outRightDb = toDb(outR);
    reductionDb = toDb(minGain);
}

}  // namespace orvl
