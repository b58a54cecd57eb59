/*
 * Renders the synth's sound in blocks of up to 16 samples. New parameters raise a version number,
 * and process recomputes the steps, gains and envelope factors of an active voice whose own copy
 * differs. Each block steps the envelopes once, turns them into linear amplitude ramps, then runs
 * the operators sample by sample, modulators first. A note-on starts the envelopes and a note-off
 * moves them to release; process frees a voice once its carriers have finished.
 */
#include "fx/instruments/Fm.h"

#include <algorithm>
#include <cmath>

// The engine; the description and the page are in FmPage.cpp.

namespace orvl::fx {

using namespace fm;

namespace {

constexpr float kTwoPi = 6.28318530717958647692f;

// The six links in modDepth order: (modulated, modulator), operators 1-4.
constexpr int kLinks[6][2] = {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};

// Operators count from 1 here, while the table's array and bits count from 0. In "2 Y"
// modulators[1] is 0x0C, so hasLink(a, 2, 4) shifts it by 3 and finds 1.
bool hasLink(FmAlgorithm const& a, int modulated, int modulator) {
    return (a.modulators[modulated - 1] >> (modulator - 1)) & 1u;
}

// The whole cycles of a phase that is positive and far below 2^31, through
// an integer conversion (one vector instruction on both machines, where
// trunc may be a library call).
inline float whole(float u) { return static_cast<float>(static_cast<std::int32_t>(u)); }

// c to the power m. Full blocks take the ready-made sixteenth power; the loop serves a shorter
// last block, such as the 8 samples left of n = 40.
float power(float c, int m, float c16) {
    if (m == 16)
        return c16;
    float r = 1.0f;
    for (int i = 0; i < m; ++i)
        r *= c;
    return r;
}

}  // namespace

float fm::foldedSine(float x) {
    float const u = x + 64.0f;
    float const v = (u - whole(u)) - 0.5f;
    // v is the phase less half a cycle, hence the sign flip at the end. The fold maps |v| onto 0
    // to a quarter cycle, where the short series is accurate: x = 0.25 gives v = -0.25, t = pi/2
    // and a result of about 1.
    float const t = kTwoPi * (0.25f - std::fabs(0.25f - std::fabs(v)));
    float const t2 = t * t;
    float const p = t * (1.0f - t2 / 6.0f * (1.0f - t2 / 20.0f * (1.0f - t2 / 42.0f * (1.0f - t2 / 72.0f))));
    return v < 0.0f ? p : -p;
}

bool Fm::anyActive() const {
    return any([](Voice const& v) { return v.active; });
}

void Fm::prepare(float sr) {
    rate = sr;
    for (Voice& v : voices)
        v = Voice{};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < kVoices; ++i)
            phase[k][i] = phaseStep[k][i] = amp[k][i] = ampStep[k][i] = 0.0f;
    for (auto& row : modDepth)
        std::fill(std::begin(row), std::end(row), 0.0f);
    for (auto& row : fbPrev)
        std::fill(std::begin(row), std::end(row), 0.0f);
    std::fill(std::begin(voiceOut), std::end(voiceOut), 0.0f);
    paramVersion += 1;
    levelCoef = 1.0f - std::exp(-1.0f / (std::max(sr, 1.0f) * 0.015f));
    snapLevel = true;
}

void Fm::set(float const* p, Ctx const& c) {
    rate = c.sr;
    algorithm = std::clamp(static_cast<int>(p[kAlgorithm]), 0, 7);
    feedback = p[kFeedback] * 0.4f / 100.0f;
    brightness = std::exp2(p[kBrightness] / 50.0f);
    releaseScale = p[kRelease] / 100.0f;
    volume = std::pow(10.0f, p[kVolume] / 20.0f);
    for (int k = 1; k <= 4; ++k) {
        int const b = opBase(k);
        int const o = k - 1;
        // Eight points of LEVEL halve the amplitude: 92 gives 0.5. Zero is handled apart because
        // the formula would still give 2^-12.5, not silence.
        opLevel[o] = p[b + kOpLevel] <= 0.0f ? 0.0f : std::exp2((p[b + kOpLevel] - 100.0f) * 0.125f);
        opRatio[o] = kRatios[std::clamp(static_cast<int>(p[b + kOpRatio]), 0, 16)] * (p[b + kOpFine] / 100.0f + 1.0f);
        opVelSens[o] = p[b + kOpVelSens] / 100.0f;
        opAttack[o] = p[b + kOpAttack];
        opDecay[o] = p[b + kOpDecay];
        opSustain[o] = p[b + kOpSustain] / 100.0f;
        opRelease[o] = p[b + kOpRelease];
    }
    FmAlgorithm const& a = kAlgorithms[algorithm];
    int count = 0;
    for (int k = 0; k < 4; ++k)
        count += (a.carriers >> k) & 1;
    // Dividing by the root of the count keeps the summed power of equal carriers constant: four
    // carriers get 0.135 each, one gets 0.27.
    for (int k = 0; k < 4; ++k)
        carrierGain[k] = ((a.carriers >> k) & 1) ? 0.27f / std::sqrt(static_cast<float>(count)) : 0.0f;
    paramVersion += 1;
    if (!anyActive())
        snapLevel = true;
}

// Reads the voice's note and velocity, so both must be set before the call.
void Fm::coefficients(int i) {
    Voice& v = voices[i];
    float const f = 440.0f * std::exp2((static_cast<float>(v.note) - 69.0f) / 12.0f);
    // Modulation depth shrinks above 523.25 Hz with the root of the frequency, and envelope times
    // halve every three octaves above note 60. At note 96 both factors are about 0.5.
    float const keyScale = f > 523.25f ? std::sqrt(523.25f / f) : 1.0f;
    float const keyTime = std::exp2(-(static_cast<float>(v.note) - 60.0f) / 36.0f);
    float const msToSamples = rate * 0.001f;
    for (int k = 0; k < 4; ++k) {
        phaseStep[k][i] = f * opRatio[k] / rate;
        // phaseStep is in cycles per sample, where 0.5 is the highest frequency the rate can hold;
        // an operator from 0.45 up is muted. VEL SENS 0 makes the exponent 0 and so the velocity
        // factor 1.
        v.gain[k] = phaseStep[k][i] < 0.45f
                        ? std::pow(std::max(v.velocity, 0.02f), 1.5f * opVelSens[k]) * opLevel[k]
                        : 0.0f;
        v.attackStep[k] = 1.0f / std::max(opAttack[k] * msToSamples, 1.0f);
        // exp(-6.9) is about 0.001, so the distance left to the target falls by 60 dB over the set
        // time.
        v.decayCoef[k] = std::exp(-6.9f / std::max(keyTime * opDecay[k] * msToSamples, 1.0f));
        v.releaseCoef[k] =
            std::exp(-6.9f / std::max(opRelease[k] * releaseScale * keyTime * msToSamples, 1.0f));
        float d = v.decayCoef[k], r = v.releaseCoef[k];
        for (int s = 0; s < 4; ++s) {
            d *= d;
            r *= r;
        }
        v.decayCoef16[k] = d;
        v.releaseCoef16[k] = r;
        v.sustain[k] = opSustain[k];
    }
    float const depth = brightness * 2.0690143f * keyScale;
    FmAlgorithm const& a = kAlgorithms[algorithm];
    for (int l = 0; l < 6; ++l)
        modDepth[l][i] = hasLink(a, kLinks[l][0], kLinks[l][1]) ? depth : 0.0f;
    v.seenVersion = paramVersion;
}

void Fm::noteOn(int key, float velocity) {
    auto const [chosen, how] = choose([key](Voice const& v) { return v.active && v.note == key; },
                                      [](Voice const& v) { return !v.active; },
                                      oldestOf([](Voice const& v) { return !v.held; }));
    Voice& v = give(chosen);
    // A voice still sounding (its own key again, or stolen at once without
    // a fade) keeps its phases; its operators attack from where they stand.
    if (how == How::kFree) {
        for (int k = 0; k < 4; ++k) {
            phase[k][chosen] = 0.0f;
            v.env[k] = Env{};
        }
        fbPrev[0][chosen] = fbPrev[1][chosen] = 0.0f;
    }
    v.note = key;
    v.velocity = velocity;
    v.active = v.held = true;
    // Only the stage changes, so a retriggered operator at level 0.3 climbs from 0.3 without a
    // jump. Finished operators start again too.
    for (Env& e : v.env)
        e.stage = 1;
    coefficients(chosen);
}

void Fm::noteOff(int key) {
    for (Voice& v : voices) {
        if (!v.active || !v.held || v.note != key)
            continue;
        v.held = false;
        for (Env& e : v.env)
            if (e.stage != 0)
                e.stage = 3;
    }
}

void Fm::allNotesOff() {
    for (Voice& v : voices) {
        if (!v.active)
            continue;
        v.held = false;
        for (Env& e : v.env)
            if (e.stage != 0)
                e.stage = 3;
    }
}

// Advances the four envelopes of voice i by m samples. Stage 0 is finished, 1 attack, 2 decay and
// sustain, 3 release.
void Fm::envelopeStep(int i, int m) {
    Voice& v = voices[i];
    if (!v.active) {
        // process renders all eight lanes, so a voice not in use needs zero amplitude to stay
        // silent.
        for (int k = 0; k < 4; ++k)
            amp[k][i] = ampStep[k][i] = 0.0f;
        return;
    }
    for (int k = 0; k < 4; ++k) {
        Env& e = v.env[k];
        float const L = e.level;
        float E = L;
        switch (e.stage) {
        case 1:
            E = L + static_cast<float>(m) * v.attackStep[k];
            if (E >= 1.0f) {
                E = 1.0f;
                e.stage = 2;
            }
            e.level = E;
            break;
        case 2: {
            float const S = v.sustain[k];
            // Closes the gap to the sustain level by a ratio: from 1 toward 0.5 with a factor of
            // 0.9 gives 0.95. A sustain above zero then holds in this stage; with zero sustain the
            // operator finishes by itself.
            E = S + (L - S) * power(v.decayCoef[k], m, v.decayCoef16[k]);
            if (std::fabs(E - S) < 1e-6f) {
                if (S <= 0.0f) {
                    e.stage = 0;
                    E = 0.0f;
                } else {
                    E = S;
                }
                e.level = E;
            } else if (S <= 0.0f && E < 1e-4f) {
                e.stage = 0;
                E = 0.0f;
                e.level = 0.0f;
            } else {
                e.level = E;
            }
            break;
        }
        case 3:
            E = L * power(v.releaseCoef[k], m, v.releaseCoef16[k]);
            if (E < 1e-4f) {
                e.stage = 0;
                E = 0.0f;
            }
            e.level = E;
            break;
        default:
            break;
        }
        // The ramp runs from the block's opening level to E. Starting each block from the stored
        // level keeps rounding in the per-sample sums from building up.
        amp[k][i] = v.gain[k] * L;
        ampStep[k][i] = (E - L) * v.gain[k] / static_cast<float>(m);
    }
}

void Fm::process(float* L, float* R, int n, Ctx const&) {
    for (int i = 0; i < kVoices; ++i)
        if (voices[i].active && voices[i].seenVersion != paramVersion)
            coefficients(i);
    if (!anyActive()) {
        snapLevel = false;
        level = volume;
        return;
    }
    float const fbHalf = feedback * 0.5f;
    for (int at = 0; at < n; at += 16) {
        int const m = std::min(16, n - at);
        for (int i = 0; i < kVoices; ++i)
            envelopeStep(i, m);
        for (int f = 0; f < m; ++f) {
            for (int g = 0; g < kVoices; g += 4) {
                // Four voices side by side: operator 4 down to operator 1.
                float y4[4], y3[4], y2[4], y1[4];
                for (int l = 0; l < 4; ++l) {
                    int const i = g + l;
                    // Operator 4 is fed the mean of its own last two outputs, scaled by the
                    // feedback depth.
                    y4[l] = amp[3][i] * foldedSine(phase[3][i] + fbHalf * (fbPrev[0][i] + fbPrev[1][i]));
                    fbPrev[1][i] = fbPrev[0][i];
                    fbPrev[0][i] = y4[l];
                }
                // In the table a modulator has a higher number than the operator it feeds, so
                // going from 4 down to 1 has each input ready within the same sample. At full
                // BRIGHTNESS a link adds up to about 8.3 cycles at amplitude 1, and no operator
                // has more than two links, so foldedSine stays well above -64.
                for (int l = 0; l < 4; ++l) {
                    int const i = g + l;
                    y3[l] = amp[2][i] * foldedSine(phase[2][i] + modDepth[5][i] * y4[l]);
                }
                for (int l = 0; l < 4; ++l) {
                    int const i = g + l;
                    y2[l] = amp[1][i] * foldedSine(phase[1][i] + modDepth[3][i] * y3[l] + modDepth[4][i] * y4[l]);
                }
                for (int l = 0; l < 4; ++l) {
                    int const i = g + l;
                    y1[l] = amp[0][i] * foldedSine(phase[0][i] + modDepth[0][i] * y2[l] + modDepth[1][i] * y3[l] +
                                                   modDepth[2][i] * y4[l]);
                }
                for (int l = 0; l < 4; ++l) {
                    int const i = g + l;
                    voiceOut[i] = y1[l] * carrierGain[0] + y2[l] * carrierGain[1] + y3[l] * carrierGain[2] +
                                  y4[l] * carrierGain[3];
                }
                for (int k = 0; k < 4; ++k) {
                    for (int l = 0; l < 4; ++l) {
                        int const i = g + l;
                        float const x = phase[k][i] + phaseStep[k][i];
                        phase[k][i] = x - whole(x);
                        amp[k][i] += ampStep[k][i];
                    }
                }
            }
            float sum = 0.0f;
            for (float o : voiceOut)
                sum += o;
            if (snapLevel) {
                level = volume;
                snapLevel = false;
            } else {
                float const next = level + levelCoef * (volume - level);
                level = std::fabs(volume - next) < 1e-7f ? volume : next;
            }
            L[at + f] += sum * level;
            R[at + f] += sum * level;
        }
    }
    // Carriers alone decide when a voice ends, as a modulator still ringing is not heard by
    // itself.
    FmAlgorithm const& a = kAlgorithms[algorithm];
    for (Voice& v : voices) {
        if (!v.active)
            continue;
        bool sounding = false;
        for (int k = 0; k < 4; ++k)
            if (((a.carriers >> k) & 1) && v.env[k].stage != 0)
                sounding = true;
        if (!sounding) {
            v.note = -1;
            v.active = v.held = false;
        }
    }
}

}  // namespace orvl::fx
