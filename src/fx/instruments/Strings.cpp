/*
 * Plays polyphonic strings: each voice runs one phase, from which renderChunk derives saws in
 * several octaves and sums them into four section buffers. These are filtered separately, mixed by
 * register level, and sent through the tone filter, a modulated delay for the ensemble, a phaser
 * and the volume, then added to the output. process cuts a block into chunks and sleeps once the
 * sound has died away. set must follow a prepare that changes the rate, since its envelope, tone
 * and LFO steps are computed from sr.
 */
#include "fx/instruments/Strings.h"

#include <algorithm>
#include <cmath>

#include "fx/instruments/Kit.h"
#include "fx/stock/Cookbook.h"

// The engine; the description and the page are in StringsPage.cpp.

namespace orvl::fx {

using namespace strings;

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;

float keyHz(int key) { return 440.0f * std::exp2((static_cast<float>(key) - 69.0f) / 12.0f); }

// A saw of phase t moving dt a sample, its wrap smoothed.
float saw(float t, float dt) { return 2.0f * t - 1.0f - blep(t, dt); }

float frac(float x) { return x - std::floor(x); }

// A quarter second of rendering after the last voice ends lets the delay line, filters and phaser
// ring out.
int sleepAfter(float sr) { return static_cast<int>(sr / 4.0f); }

}  // namespace

void Strings::prepare(float rate) {
    sr = rate;
    fadeLen = fadeFrames(sr, 0.003f);
    gainCoef = 1.0f - std::exp(-1.0f / (std::max(sr, 1.0f) * 0.015f));
    snap = true;
    for (StringsVoice& v : voices) {
        v.note = -1;
        v.env = 0.0f;
        v.gate = v.active = false;
        v.fade = 0;
    }
    violinHp = {std::exp(-kTwoPi * 180.0f / sr), 0.0f, 0.0f};
    violaHp = {std::exp(-kTwoPi * 110.0f / sr), 0.0f, 0.0f};
    dryHp = {std::exp(-kTwoPi * 25.0f / sr), 0.0f, 0.0f};
    namespace cb = stock::cookbook;
    cb::bell(violinPeak, std::min(2800.0f, 0.49f * sr), 0.9f, 4.0f, sr);
    cb::lowPass(violaLp, std::min(2500.0f, 0.49f * sr), 0.75f, sr);
    cb::lowPass(celloLp, std::min(1400.0f, 0.49f * sr), 1.1f, sr);
    cb::lowPass(bassLp, std::min(600.0f, 0.49f * sr), 0.8f, sr);
    for (stock::Biquad* b : {&violinPeak, &violaLp, &celloLp, &bassLp})
        b->clear();
    // The same size again (a reset) keeps the storage: nothing is allocated.
    delay.resize(static_cast<std::size_t>(std::max(4, static_cast<int>(sr * 0.02f))));
    // Needed after resize, which leaves the old samples in place when the size does not change.
    std::fill(delay.begin(), delay.end(), 0.0f);
    writePos = 0;
    lfo[0] = lfo[1] = Phasor{};
    d1 = d2 = 0.0f;
    ensembleLevel = mode > 0 ? 1.0f : 0.0f;
    tone.clear();
    for (int k = 0; k < 2; ++k) {
        for (float& z : allpass[k])
            z = 0.0f;
        feedback[k] = 0.0f;
    }
    sweep = 0.0f;
    // Far past the sleep limit, so the engine counts as silent until the first note.
    idle = 1 << 30;
}

// The two sides' all-pass coefficients at the present sweep phase: the
// notch sweeps 250 Hz .. 2.5 kHz, the right side a quarter turn ahead.
void Strings::phaserCoefs(float out[2]) const {
    for (int k = 0; k < 2; ++k) {
        float const f = 250.0f * std::pow(10.0f, 0.5f + 0.5f * std::sin(sweep + static_cast<float>(k) * kPi / 2.0f));
        float const u = std::tan(kPi * f / sr);
        out[k] = (u - 1.0f) / (u + 1.0f);
    }
}

void Strings::set(float const* p, Ctx const&) {
    for (int i = 0; i < 4; ++i)
        reg[i] = p[i] / 100.0f;
    // TONE 0, 50 and 100 give 500, 2828 and 16000 Hz. The cap keeps tan below its pole at half the
    // sample rate.
    float const fc = std::min(500.0f * std::exp2(5.0f * p[kTone] / 100.0f), 0.45f * sr);
    tone.tune(std::tan(kPi * fc / sr), 1.3f);
    float const attackT = p[kAttack] > 1.0f ? p[kAttack] * 0.001f : 0.001f;
    // 1.61 is ln 5: an envelope rising from 0 toward 1.25, as in renderChunk, passes 1 after that
    // many time constants, so the attack takes the set time.
    attackCoef = 1.0f - std::exp(-1.61f / (sr * attackT));
    releaseMs = std::max(p[kRelease], 10.0f);
    float const releaseT = p[kRelease] > 10.0f ? p[kRelease] * 0.001f : 0.010000001f;
    // 4.6 is ln 100, so the level falls to 1 percent in the release time and to the 0.0001 cut in
    // twice that, which tail relies on.
    releaseMul = std::exp(-4.6f / (sr * releaseT));
    volume = std::pow(10.0f, p[kVolume] / 20.0f);
    mode = std::clamp(static_cast<std::int32_t>(std::lround(p[kEnsemble])), 0, 2);
    depth = p[kDepth] / 100.0f;
    phaserAmount = p[kPhaser] / 100.0f;
    phaserRate = p[kPhRate];
    EnsembleRow const& row = rowOf(mode);
    float const a1 = kTwoPi * row.rate1 / sr, a2 = kTwoPi * row.rate2 / sr;
    rot[0] = {std::cos(a1), std::sin(a1)};
    rot[1] = {std::cos(a2), std::sin(a2)};

    bool sounding = false;
    for (StringsVoice const& v : voices)
        sounding = sounding || v.active;
    if (!sounding && idle > sleepAfter(sr)) {
        // Silent: the next note hears the new values without a glide.
        snap = true;
        // Same formulas as the targets in process; they must stay alike, or the first note would
        // start with a glide.
        d1 = mode > 0 ? row.depth1 * depth * sr / 1000.0f : 0.0f;
        d2 = mode > 0 ? row.depth2 * depth * sr / 1000.0f : 0.0f;
        ensembleLevel = mode > 0 ? 1.0f : 0.0f;
        phaserNow = phaserAmount;
        phaserCoefs(apCoef);
    }
}

void Strings::randomPhase(StringsVoice& v) {
    rng = rng * 1664525u + 1013904223u;
    v.phase = static_cast<float>(rng >> 8) * 0x1p-24f;
}

void Strings::noteOn(int key, float velocity) {
    // The quietest released voice goes first, not the oldest.
    int const i = choose([key](StringsVoice const& c) { return c.active && c.note == key; },
                         [](StringsVoice const& c) { return !c.active; },
                         Lowest{[](StringsVoice const& c) { return !c.gate; },
                                [](StringsVoice const& c) { return c.env; }})
                      .index;
    StringsVoice& v = give(i);
    v.gate = true;
    // Already fading for an earlier key: only the waiting key and velocity are replaced, and
    // restart picks up the latest.
    if (v.fade > 0) {
        v.note = key;
        v.pendingVel = velocity;
        return;
    }
    // note changes at once so that noteOff finds the new key, while inc and amp keep the old sound
    // for the fade. At an envelope of 0.001 or less the voice switches directly.
    if (v.active && v.note != key && v.env > 0.001f) {
        // The old pitch fades out first; the new note starts when it ends.
        v.note = key;
        v.fade = fadeLen;
        v.pendingVel = velocity;
        return;
    }
    // A repeat of a sounding key keeps envelope and phase, so it climbs from its present level.
    if (!(v.active && v.note == key)) {
        v.env = 0.0f;
        randomPhase(v);
    }
    // The stored phase runs two octaves below the key; the higher registers are multiples of it.
    float const f = keyHz(key) / 4.0f;
    v.note = key;
    v.active = true;
    v.fade = 0;
    // True for keys under 100 Hz: key 43 (98 Hz) gives 24.5, key 44 gives 26. Such voices take
    // their bass from the register an octave up.
    v.low = f < 25.0f;
    v.amp = 0.13f * (0.5f + 0.5f * velocity);
    v.inc = f / sr;
}

// Runs when the fade ends, with the key and velocity noteOn left behind. gate is not touched, so a
// key released meanwhile frees the voice at its next envelope step.
void Strings::restart(StringsVoice& v) {
    v.env = 0.0f;
    randomPhase(v);
    float const f = keyHz(v.note) / 4.0f;
    v.active = true;
    v.fade = 0;
    v.low = f < 25.0f;
    v.amp = 0.13f * (0.5f + 0.5f * v.pendingVel);
    v.inc = f / sr;
}

void Strings::noteOff(int key) {
    for (StringsVoice& v : voices)
        if (v.note == key && v.gate)
            v.gate = false;
}

void Strings::allNotesOff() {
    for (StringsVoice& v : voices)
        v.gate = false;
}

// In seconds: twice the release, when the envelope reaches its cut, plus 50 ms. A release of 500
// ms gives 1.05.
double Strings::tail() const { return 0.05 + 0.002 * static_cast<double>(releaseMs); }

void Strings::process(float* L, float* R, int n, Ctx const&) {
    if (n <= 0 || delay.empty())
        return;
    bool sounding = false;
    for (StringsVoice const& v : voices)
        sounding = sounding || v.active;
    if (sounding) {
        idle = 0;
    } else if (idle > sleepAfter(sr)) {
        gain = volume;
        snap = false;
        return;
    } else {
        idle += n;
    }
    EnsembleRow const& row = rowOf(mode);
    float const d1Target = mode > 0 ? row.depth1 * depth * sr / 1000.0f : 0.0f;
    float const d2Target = mode > 0 ? row.depth2 * depth * sr / 1000.0f : 0.0f;
    float const levelTarget = mode > 0 ? 1.0f : 0.0f;
    float const G = 1.0f - std::exp(-1.0f / (sr * 0.03f));
    float const base = 7.5f * sr / 1000.0f;
    for (int at = 0; at < n; at += kChunk)
        renderChunk(L + at, R + at, std::min(kChunk, n - at), G, base, levelTarget, d1Target, d2Target);
}

void Strings::renderChunk(float* L, float* R, int m, float G, float base, float levelTarget, float d1Target,
                          float d2Target) {
    float A[kChunk] = {}, B[kChunk] = {}, C[kChunk] = {}, D[kChunk] = {};
    float const r0 = reg[0], r1 = reg[1], r2 = reg[2], r3 = reg[3];
    float const fadeScale = 1.0f / static_cast<float>(fadeLen);
    for (StringsVoice& v : voices) {
        if (!v.active)
            continue;
        float const H = v.inc;
        // Registers that are turned down, or whose pitch would reach 0.45 of the sample rate, are
        // skipped to save work. on16 also looks at r3, because low voices feed D from that saw.
        bool const on8 = (r0 > 0.0f || r1 > 0.0f) && 4.0f * H < 0.45f;
        bool const on4 = r1 > 0.0f && 8.0f * H < 0.45f;
        bool const on16 = (r2 > 0.0f || (r3 > 0.0f && v.low)) && 2.0f * H < 0.45f;
        bool const on32 = r3 > 0.0f && !v.low;
        for (int i = 0; i < m; ++i) {
            if (v.gate) {
                v.env = std::min(v.env + (1.25f - v.env) * attackCoef, 1.0f);
            } else {
                v.env *= releaseMul;
                // A fading voice is not freed here, because its note is already the incoming key.
                if (v.env < 0.0001f && v.fade == 0) {
                    v.note = -1;
                    v.active = false;
                    break;
                }
            }
            float g = v.amp * v.env;
            if (v.fade > 0) {
                int const before = v.fade--;
                if (v.fade == 0) {
                    restart(v);
                    // The voice skips the rest of the chunk: H and the register flags still belong
                    // to the old pitch.
                    break;
                }
                g *= static_cast<float>(before) * fadeScale;
            }
            float const p = v.phase;
            if (on8) {
                float const s8 = saw(frac(4.0f * p), 4.0f * H);
                A[i] += g * s8;
                B[i] += 0.65f * g * s8;
                if (on4)
                    B[i] += 0.45f * g * saw(frac(8.0f * p), 8.0f * H);
            }
            float s16 = 0.0f;
            if (on16) {
                s16 = saw(frac(2.0f * p), 2.0f * H);
                C[i] += g * s16;
            }
            if (v.low) {
                if (on16)
                    D[i] += g * s16;
            } else if (on32) {
                D[i] += g * saw(p, H);
            }
            v.phase += H;
            if (v.phase >= 1.0f)
                v.phase -= 1.0f;
        }
    }

    // Stays on after the amount goes to 0 until phaserNow has faded out.
    bool const phasing = phaserAmount > 0.0f || phaserNow > 0.0001f;
    float cFrom[2] = {apCoef[0], apCoef[1]}, cStep[2] = {0.0f, 0.0f};
    if (phasing) {
        sweep += kTwoPi * phaserRate * static_cast<float>(m) / sr;
        if (sweep > kTwoPi)
            sweep -= kTwoPi;
        float next[2];
        phaserCoefs(next);
        for (int k = 0; k < 2; ++k) {
            cStep[k] = (next[k] - cFrom[k]) / static_cast<float>(m);
            apCoef[k] = next[k];
        }
    }
    int const size = static_cast<int>(delay.size());
    float const tMax = static_cast<float>(size - 2);
    // writePos has already moved past the newest sample, so t = 1 reads that one. t = 2.25 takes
    // three quarters of the sample 2 behind writePos and one quarter of the sample 3 behind. The
    // clamp keeps both indices inside the line with a single wrap.
    auto tap = [&](float t) {
        t = std::clamp(t, 1.0f, tMax);
        float const whole = std::floor(t);
        int r = writePos - static_cast<int>(whole);
        if (r < 0)
            r += size;
        int const r2 = r == 0 ? size - 1 : r - 1;
        return delay[r] + (delay[r2] - delay[r]) * (t - whole);
    };
    for (int i = 0; i < m; ++i) {
        float const a = violinPeak.run(violinHp.run(A[i]), 0);
        float const b = violaLp.run(violaHp.run(B[i]), 0);
        float const c = celloLp.run(C[i], 0);
        float const d = bassLp.run(D[i], 0);
        float const mix = r0 * a + r1 * b + r2 * c + r3 * d;
        tone.tick(mix, 0);
        float const dry = dryHp.run(tone.lp);

        ensembleLevel += G * (levelTarget - ensembleLevel);
        d1 += G * (d1Target - d1);
        d2 += G * (d2Target - d2);

        // Written even with the ensemble off, so that switching it on finds real signal in the
        // line.
        delay[writePos] = dry;
        if (++writePos == size)
            writePos = 0;

        float left = dry, right = dry;
        if (ensembleLevel > 0.0001f) {
            float const c1 = lfo[0].c, s1 = lfo[0].s, c2 = lfo[1].c, s2 = lfo[1].s;
            // The three taps swing a third of a turn apart: -0.5 and 0.866 are the cosine and sine
            // of 120 degrees, so the offsets need no further sine calls.
            float const t1 = base + d1 * s1 + d2 * s2;
            float const t2 = base + d1 * (-0.5f * s1 + 0.8660254f * c1) + d2 * (-0.5f * s2 + 0.8660254f * c2);
            float const t3 = base + d1 * (-0.5f * s1 - 0.8660254f * c1) + d2 * (-0.5f * s2 - 0.8660254f * c2);
            float const tap1 = tap(t1), tap2 = tap(t2), tap3 = tap(t3);
            // The weights 1 and 0.5, times 2/3, sum to 1, so a steady signal keeps its level. The
            // second tap is shared by both sides.
            left = dry + ensembleLevel * ((tap1 + 0.5f * tap2) * 0.6666667f - dry);
            right = dry + ensembleLevel * ((tap3 + 0.5f * tap2) * 0.6666667f - dry);
        }
        for (int k = 0; k < 2; ++k) {
            Phasor const o = lfo[k];
            lfo[k] = {o.c * rot[k].c - o.s * rot[k].s, o.c * rot[k].s + o.s * rot[k].c};
        }

        if (phasing) {
            float const step = static_cast<float>(i + 1);
            float side[2] = {left, right};
            for (int k = 0; k < 2; ++k) {
                float const cK = cFrom[k] + step * cStep[k];
                float x = side[k] + 0.3f * phaserAmount * feedback[k];
                for (float& z : allpass[k]) {
                    float const y = cK * x + z;
                    z = x - cK * y;
                    x = y;
                }
                feedback[k] = x;
            }
            phaserNow += G * (phaserAmount - phaserNow);
            // At full amount this is half direct and half shifted signal, the mix where opposite
            // phases cancel most.
            left = left + 0.5f * phaserNow * (feedback[0] - left);
            right = right + 0.5f * phaserNow * (feedback[1] - right);
        }

        if (snap) {
            gain = volume;
            snap = false;
        } else {
            gain += (volume - gain) * gainCoef;
            if (std::fabs(volume - gain) < 1e-7f)
                gain = volume;
        }
        L[i] += gain * left;
        R[i] += gain * right;
    }
    for (Phasor& p : lfo) {
        // One Newton step toward length 1: a squared length of 1.002 gives k = 0.999. Without it,
        // rounding in the repeated rotation would slowly change the LFO's swing.
        float const k = 1.5f - 0.5f * (p.c * p.c + p.s * p.s);
        p.c *= k;
        p.s *= k;
    }
}

}  // namespace orvl::fx
