/*
 * Renders the organ in sub-blocks of at most 16 frames. Note calls only change hold counts, the
 * list of sounding keys and the click and percussion envelopes; control turns that list into a
 * target level per tone wheel and adds the wheels to a mono buffer. process then adds key click,
 * overdrives the sum, splits it into horn and drum bands, and reads each band's delay line at two
 * moving points for left and right. tune must run before rendering, since the steps and filter
 * coefficients depend on the sample rate.
 */
#include "fx/instruments/Organ.h"

#include <algorithm>
#include <cmath>

#include "fx/ValueText.h"
#include "fx/stock/Blocks.h"

// The engine; the description and the pages are in OrganPage.cpp.

namespace orvl::fx {

using namespace organ;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

}  // namespace

Organ::Organ() {
    // Entry 1024 repeats the start of the cycle, so interpolation from entry 1023 can read its
    // upper neighbour without wrapping.
    for (int i = 0; i <= 1024; ++i)
        sine[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / 1024.0));
    sine[0] = 0.0f;
    for (int k = 0; k < kKeys; ++k) {
        for (int j = 0; j < kBars; ++j) {
            int n = k + kBarSemitones[j];
            // Notes beyond the wheels fold back by octaves. Key 0 on the 16' bar starts at -12 and
            // rises to 24, wheel 0; key 127 on the 1' bar starts at 163 and falls to 103, wheel
            // 79.
            while (n < 24)
                n += 12;
            while (n > 114)
                n -= 12;
            keyWheel[k][j] = static_cast<std::uint8_t>(n - 24);
        }
    }
    resetPhases();
    tune(kDefaultRate);
}

// A xorshift sequence from a fixed nonzero seed scatters the wheel phases, and gives the same
// start after every prepare.
void Organ::resetPhases() {
    std::uint32_t s = 0x9E3779B9u;
    for (std::uint32_t& p : wheelPhase) {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        p = s;
    }
}

void Organ::tune(float sr) {
    rate = sr;
    for (int w = 0; w < kWheels; ++w) {
        float const f = std::exp2(static_cast<float>(w + 24 - 69) / 12.0f) * 440.0f / rate;
        // A full cycle is 2^32, so unsigned overflow of the phase is the wrap itself. Wheel 45 is
        // note 69, 440 Hz.
        wheelStep[w] = static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(std::llround(static_cast<double>(f) * 4294967296.0)) & 0xFFFFFFFFu);
    }
    // The click fades with a 2.5 ms time constant. The one-pole corners are 500 Hz and at most
    // 5000 Hz for the click band, and 800 Hz for the speaker split; the volume eases over 15 ms.
    clickDecay = std::exp(-1.0f / (rate * 0.0025f));
    clickLowCoef = 1.0f - std::exp(-3141.5928f / rate);
    clickBandCoef = 1.0f - std::exp(-kTwoPi * std::min(0.45f * rate, 5000.0f) / rate);
    splitCoef = 1.0f - std::exp(-5026.5483f / rate);
    levelCoef = 1.0f - std::exp(-1.0f / (std::max(rate, 1.0f) * 0.015f));
}

// Clears the running state but leaves the values made by set alone. Because snapLevel is raised,
// the first rendered sample takes the volume directly instead of fading in.
void Organ::prepare(float sr) {
    tune(sr);
    resetPhases();
    std::fill(std::begin(wheelLevel), std::end(wheelLevel), 0.0f);
    std::fill(std::begin(wheelTarget), std::end(wheelTarget), 0.0f);
    std::fill(std::begin(keyEnv), std::end(keyEnv), 0.0f);
    std::fill(std::begin(keyHolds), std::end(keyHolds), std::uint8_t{0});
    std::fill(std::begin(keyActive), std::end(keyActive), false);
    activeCount = heldCount = 0;
    percEnv = clickEnv = clickLow = clickBand = 0.0f;
    shaped = dcOut = split1 = split2 = 0.0f;
    std::fill(std::begin(hornLine), std::end(hornLine), 0.0f);
    std::fill(std::begin(drumLine), std::end(drumLine), 0.0f);
    writePos = 0;
    idleFrames = 0;
    idle = false;
    snapLevel = true;
    hornCos = drumCos = 1.0f;
    hornSin = drumSin = 0.0f;
    hornStepCos = drumStepCos = 1.0f;
    hornStepSin = drumStepSin = 0.0f;
    hornRate = 0.83f;
    drumRate = 0.67f;
}

void Organ::set(float const* p, Ctx const&) {
    for (int j = 0; j < kBars; ++j) {
        float const v = p[kBar16 + j];
        // Each drawbar step is 3 dB: 8 gives gain 1, 7 about 0.71, 4 about 0.25. Setting 0 is a
        // true mute, not -24 dB.
        float const n = v < 0.0f ? 0.0f : static_cast<float>(roundHalfAway(std::min(v, 8.0f)));
        barGain[j] = n == 0.0f ? 0.0f : std::pow(10.0f, (8.0f - n) * -3.0f / 20.0f);
    }
    percMode = static_cast<std::int32_t>(roundHalfAway(p[kPercussion]));
    percDecay = p[kPercDecay] >= 0.5f ? 0.38f : 0.1f;
    percLevel = p[kPercLevel] / 100.0f * 1.2f;
    click = p[kKeyClick] / 100.0f;
    // More click also means harder key edges: attack runs from 5 ms down to 0.5 ms and release
    // from 12 ms down to 4 ms.
    attackMs = 5.0f - 4.5f * click;
    releaseMs = 12.0f - 8.0f * click;
    fast = p[kSpeed] >= 0.5f;
    depth = p[kDepth] / 100.0f;
    drive = p[kDrive] / 100.0f;
    driveGain = 1.0f + 5.0f * drive;
    driveNorm = 1.0f / std::sqrt(driveGain);
    driveBias = 0.2f * drive;
    // The shaper's output at zero input, subtracted in process so that the bias adds asymmetry
    // without an offset in silence.
    biasShape = stock::padeTanh(driveBias);
    volume = std::pow(10.0f, p[kVolume] / 20.0f);
    // Nothing sounds while idle, so a new volume can be taken at once.
    if (idle)
        snapLevel = true;
}

void Organ::noteOn(int key, float) {
    // Single trigger: this must be tested before the hold count changes, and a key added to a held
    // chord does not restart the percussion.
    if (heldCount == 0 && percMode > 0)
        percEnv = 1.0f;
    int const k = std::clamp(key, 0, kKeys - 1);
    // Held at 255 so that a flood of note-ons without offs cannot wrap the
    // count and release a held key.
    if (keyHolds[k] < 255) {
        if (keyHolds[k] == 0)
            ++heldCount;
        ++keyHolds[k];
    }
    // A key still fading from an earlier release keeps its place and its envelope. The flag keeps
    // a key from being listed twice, so 128 slots are enough.
    if (!keyActive[k]) {
        keyActive[k] = true;
        activeKeys[activeCount++] = k;
    }
    clickEnv = std::min(clickEnv + 0.3f * click, 1.5f);
}

void Organ::noteOff(int key) {
    int const k = std::clamp(key, 0, kKeys - 1);
    // An off without a matching on is ignored, which keeps both counts from going below zero.
    if (keyHolds[k] == 0)
        return;
    if (--keyHolds[k] == 0) {
        --heldCount;
        clickEnv = std::min(clickEnv + 0.12f * click, 1.5f);
    }
}

// The keys stay in the active list, so control fades them with the normal release instead of
// cutting them.
void Organ::allNotesOff() {
    heldCount = 0;
    std::fill(std::begin(keyHolds), std::end(keyHolds), std::uint8_t{0});
}

void Organ::control(int frames, float* out) {
    int const n = frames;
    float const nf = static_cast<float>(n);
    // One linear step of an exponential decay: 16 frames at 48000 Hz with a 0.1 s decay multiply
    // by 1 - 16 / 4800, about 0.9967.
    percEnv *= 1.0f - std::min(nf / (rate * percDecay), 1.0f);
    if (percEnv < 1e-5f)
        percEnv = 0.0f;
    std::fill(std::begin(wheelTarget), std::end(wheelTarget), 0.0f);
    // Percussion borrows the wheel that the 4' or 2 2/3' drawbar would use, whatever that
    // drawbar's own setting.
    int const pd = percMode == 1 ? kBar4 : kBar223;
    float const perc = percMode > 0 ? percEnv * percLevel * 0.09f : 0.0f;

    float const attackStep = nf / (attackMs * 0.001f * rate);
    float const releaseStep = nf / (releaseMs * 0.001f * rate);
    for (std::int32_t i = 0; i < activeCount;) {
        int const k = activeKeys[i];
        if (keyHolds[k] > 0) {
            keyEnv[k] = std::min(keyEnv[k] + attackStep, 1.0f);
        } else {
            keyEnv[k] = std::max(keyEnv[k] - releaseStep, 0.0f);
            if (keyEnv[k] == 0.0f) {
                keyActive[k] = false;
                // The last key moves into the freed slot and i stays put, so the moved key is
                // still handled in this pass.
                activeKeys[i] = activeKeys[--activeCount];
                continue;
            }
        }
        float const v = keyEnv[k];
        for (int j = 0; j < kBars; ++j)
            wheelTarget[keyWheel[k][j]] += v * barGain[j] * 0.09f;
        if (perc > 0.0f)
            wheelTarget[keyWheel[k][pd]] += perc * v;
        ++i;
    }

    for (int w = 0; w < kWheels; ++w) {
        float const t = wheelTarget[w];
        float const l = wheelLevel[w];
        if (t == 0.0f && l == 0.0f) {
            // A silent wheel skips the sine work but still advances, so a later note meets it at
            // the phase it would have reached by sounding.
            wheelPhase[w] += static_cast<std::uint32_t>(n) * wheelStep[w];
            continue;
        }
        std::uint32_t phase = wheelPhase[w];
        std::uint32_t const step = wheelStep[w];
        // The level ramps linearly across the sub-block, so key and drawbar changes make no steps
        // at its borders.
        float const slope = (t - l) / nf;
        for (int i = 0; i < n; ++i) {
            // The top 10 bits pick the table entry and the low 22 the fraction. Phase 0x40000000,
            // a quarter turn, gives entry 256, where the sine is 1.
            std::uint32_t const idx = phase >> 22;
            float const frac = static_cast<float>(phase & 0x3FFFFFu) * (1.0f / 4194304.0f);
            float const s = sine[idx] + frac * (sine[idx + 1] - sine[idx]);
            out[i] += s * (l + static_cast<float>(i) * slope);
            phase += step;
        }
        wheelPhase[w] = phase;
        // Snapping a tiny level to exactly zero lets the wheel take the short path above next
        // time.
        wheelLevel[w] = t < 1e-7f ? 0.0f : t;
    }

    // Moves a rotor speed towards its target with separate time constants in seconds for speeding
    // up and slowing down; the cap at 1 prevents overshoot.
    auto ease = [&](float& speed, float target, float up, float down) {
        float const tc = target > speed ? up : down;
        speed += (target - speed) * std::min(nf / (rate * tc), 1.0f);
    };
    // Repeated rotation lets the vector's length drift from 1. This is one Newton step back
    // without a square root: a squared length of 1.002 gives the factor 0.999.
    auto renormalise = [](float& c, float& s) {
        float const g = 1.5f - 0.5f * (c * c + s * s);
        c *= g;
        s *= g;
    };
    ease(hornRate, fast ? 6.7f : 0.83f, 0.32f, 0.55f);
    renormalise(hornCos, hornSin);
    float w = kTwoPi * hornRate / rate;
    // Series terms suffice because the angle per sample is tiny, about 0.00088 radians at 6.7 Hz
    // and 48000 Hz.
    hornStepCos = 1.0f - w * w / 2.0f;
    hornStepSin = w - w * w * w / 6.0f;
    ease(drumRate, fast ? 5.8f : 0.67f, 1.4f, 1.8f);
    renormalise(drumCos, drumSin);
    w = kTwoPi * drumRate / rate;
    drumStepCos = 1.0f - w * w / 2.0f;
    // The negative sign turns the drum against the horn.
    drumStepSin = -(w - w * w * w / 6.0f);
}

// Keeps the rotors moving during idle, when the sample loop that otherwise turns them is skipped.
void Organ::turnRotors(int frames) {
    for (int i = 0; i < frames; ++i) {
        float const hc = hornCos * hornStepCos - hornSin * hornStepSin;
        hornSin = hornCos * hornStepSin + hornSin * hornStepCos;
        hornCos = hc;
        float const dc = drumCos * drumStepCos - drumSin * drumStepSin;
        drumSin = drumCos * drumStepSin + drumSin * drumStepCos;
        drumCos = dc;
    }
}

// Relaxed order is enough because each value is read on its own; a reader may see an angle and a
// speed from different blocks.
void Organ::publish() {
    hornAngle.store(std::atan2(hornSin, hornCos), std::memory_order_relaxed);
    drumAngle.store(std::atan2(drumSin, drumCos), std::memory_order_relaxed);
    hornRateShown.store(hornRate, std::memory_order_relaxed);
    drumRateShown.store(drumRate, std::memory_order_relaxed);
}

void Organ::process(float* L, float* R, int frames, Ctx const&) {
    float scratch[kSubBlock];
    // Active keys include releasing ones. The delay lines are not examined here, which is why a
    // tail of silent frames is rendered before going idle.
    bool const quiet =
        activeCount == 0 && clickEnv == 0.0f && std::fabs(dcOut) < 1e-6f && std::fabs(split2) < 1e-6f;
    if (!quiet) {
        idleFrames = 0;
        idle = false;
    } else {
        // Counting stops just past the tail, so a long silence cannot overflow it.
        idleFrames = std::min(idleFrames + frames, kTailFrames + 1);
        if (idleFrames > kTailFrames) {
            if (!idle) {
                idle = true;
                std::fill(std::begin(hornLine), std::end(hornLine), 0.0f);
                std::fill(std::begin(drumLine), std::end(drumLine), 0.0f);
                clickLow = clickBand = shaped = dcOut = split1 = split2 = 0.0f;
            }
            // Idle blocks leave L and R untouched, but control still runs into a discarded buffer
            // so that wheel phases, percussion decay and rotor speeds keep time.
            for (int at = 0; at < frames; at += kSubBlock) {
                int const n = std::min(kSubBlock, frames - at);
                std::fill(scratch, scratch + n, 0.0f);
                control(n, scratch);
                turnRotors(n);
            }
            snapLevel = false;
            level = volume;
            publish();
            return;
        }
    }
    idle = false;

    float const hornMod = 0.0006f * rate, drumMod = 0.0004f * rate;
    float const hornAm = 0.75f * depth, drumAm = 0.45f * depth;
    // The gain averages 1 - am / 2 over a turn, so dividing by that keeps the mean loudness the
    // same at any depth.
    float const hornNorm = 1.0f / (1.0f - 0.5f * hornAm), drumNorm = 1.0f / (1.0f - 0.5f * drumAm);
    // q is the cosine of the angle between rotor and microphone: 1 gives the shortest delay and
    // full gain. P is the next slot to write, so the minimum delay of 2 keeps both interpolated
    // samples among those already written.
    auto tap = [&](float const* line, float P, float mod, float am, float norm, float q) {
        float const delay = 2.0f + mod * (1.0f - depth * q);
        float pos = P - delay;
        if (pos < 0.0f)
            pos += static_cast<float>(kLine);
        float const fl = std::floor(pos);
        int const i = static_cast<int>(fl) & (kLine - 1);
        float const f = pos - fl;
        float const v = line[i] + f * (line[(i + 1) & (kLine - 1)] - line[i]);
        return (1.0f - am * (0.5f - 0.5f * q)) * v * norm;
    };
    for (int at = 0; at < frames; at += kSubBlock) {
        int const n = std::min(kSubBlock, frames - at);
        std::fill(scratch, scratch + n, 0.0f);
        control(n, scratch);
        for (int i = 0; i < n; ++i) {
            float const x0 = scratch[i];
            if (clickEnv > 1e-5f) {
                noise = noise * 1664525u + 1013904223u;
                // The upper 24 bits of the generator become a value from -1 to just under 1.
                float const u = static_cast<float>(noise >> 8) * (1.0f / 8388608.0f) - 1.0f;
                float const e = clickEnv;
                clickEnv = e * clickDecay;
                clickLow += clickLowCoef * (e * u - clickLow);
                clickBand += clickBandCoef * ((e * u - clickLow) - clickBand);
            } else {
                // An exact zero is what the quiet test needs; the filters fade instead of stopping
                // dead.
                clickEnv = 0.0f;
                clickLow *= 0.99f;
                clickBand *= 0.99f;
            }

            float const x = std::clamp(driveGain * (x0 + clickBand) + driveBias, -3.0f, 3.0f);
            float const y = (stock::padeTanh(x) - biasShape) * driveNorm;

            // A one-pole high-pass removes the offset that asymmetric drive creates. The tiny
            // constant keeps the decaying value out of the slow denormal range.
            dcOut = 0.9986f * dcOut + (y - shaped) + 1e-20f;
            shaped = y;

            split1 += splitCoef * (dcOut - split1);
            split2 += splitCoef * (split1 - split2);
            drumLine[writePos] = split2;
            // The horn gets what the low-pass leaves, so the two bands add up to dcOut.
            hornLine[writePos] = dcOut - split2;
            writePos = (writePos + 1) & (kLine - 1);
            float const P = static_cast<float>(writePos);

            // The old cosine is needed for the sine, so the new one waits in a temporary.
            float const hc = hornCos * hornStepCos - hornSin * hornStepSin;
            hornSin = hornCos * hornStepSin + hornSin * hornStepCos;
            hornCos = hc;
            float const dc = drumCos * drumStepCos - drumSin * drumStepSin;
            drumSin = drumCos * drumStepSin + drumSin * drumStepCos;
            drumCos = dc;

            // The right microphone stands 144 degrees from the left; these are the cosine and sine
            // of that angle in the difference formula.
            float const hornRight = hornCos * -0.8090145f + hornSin * 0.58778864f;
            float const drumRight = drumCos * -0.8090145f + drumSin * 0.58778864f;
            float const left = tap(hornLine, P, hornMod, hornAm, hornNorm, hornCos) +
                               tap(drumLine, P, drumMod, drumAm, drumNorm, drumCos);
            float const right = tap(hornLine, P, hornMod, hornAm, hornNorm, hornRight) +
                                tap(drumLine, P, drumMod, drumAm, drumNorm, drumRight);

            if (snapLevel) {
                level = volume;
                snapLevel = false;
            } else {
                level += levelCoef * (volume - level);
                if (std::fabs(volume - level) < 1e-7f)
                    level = volume;
            }
            L[at + i] += left * level;
            R[at + i] += right * level;
        }
        if (std::fabs(split1) < 1e-20f)
            split1 = 0.0f;
        if (std::fabs(split2) < 1e-20f)
            split2 = 0.0f;
    }
    publish();
}

}  // namespace orvl::fx
