/*
 * Turns note events into sound: the note calls choose a voice and set its stages, and process then
 * moves envelopes, oscillators and filter sample by sample. Both envelopes share stage numbers: 0
 * idle, 1 rising, 2 falling, 3 holding, 4 releasing. A stolen voice keeps playing its old note
 * while its fade counts down, with the new one waiting in the next fields, so the switch happens
 * inside process and not in noteOn. set stores converted values for the next block, and prepare
 * derives what depends on the sample rate.
 */
#include "fx/instruments/Synth.h"

#include <algorithm>
#include <cmath>

#include "fx/instruments/Kit.h"

// The engine; the description and the page are in SynthPage.cpp.

namespace orvl::fx {

using namespace synth;

namespace {

constexpr float kPi = 3.14159265358979f;

// One subtraction is enough as long as inc is below 1: 0.98 + 0.05 wraps to 0.03, which keeps the
// fraction and so the pitch.
void wrap(float& phase, float inc) {
    phase += inc;
    if (phase >= 1.0f)
        phase -= 1.0f;
}

}  // namespace

bool Synth::sounding() const {
    return any([](Voice const& v) { return v.active(); });
}

void Synth::prepare(float sr) {
    rate = sr;
    // This alone would leave voices in release; the loop then clears stage, level and fade so they
    // count as free at once. A fade left from a higher rate could also exceed the new fadeLen and
    // give a gain above 1.
    allNotesOff();
    for (Voice& v : voices) {
        v.ampStage = 0;
        v.ampLevel = 0.0f;
        v.fade = 0;
    }
    fadeLen = fadeFrames(rate, 0.003f);
    // One-pole coefficient with a 15 ms time constant: at 48 kHz about 63% of a volume change is
    // done after 720 samples.
    levelCoef = 1.0f - std::exp(-1.0f / (std::max(rate, 1.0f) * 0.015f));
    snapLevel = true;
}

void Synth::set(float const* p, Ctx const&) {
    wave = static_cast<std::int32_t>(p[kWave]);
    detuneCents = p[kDetune];
    subAmount = p[kSub] / 100.0f;
    cutoff = p[kCutoff];
    resonance = p[kResonance] / 100.0f;
    envAmount = p[kEnvAmount] / 100.0f;
    envDecay = p[kEnvDecay] / 1000.0f;
    attack = p[kAttack] / 1000.0f;
    decay = p[kDecay] / 1000.0f;
    sustain = p[kSustain] / 100.0f;
    release = p[kRelease] / 1000.0f;
    // Decibels to linear gain: -6 dB gives about 0.5.
    volume = std::pow(10.0f, p[kVolume] / 20.0f);
    // With no voice sounding there is nothing to click, so the next block starts at the new volume
    // instead of gliding from an old one.
    if (!sounding())
        snapLevel = true;
}

// Retrigger in place: the attack rises from where the level stands.
void Synth::start(Voice& v, int key, float velocity) {
    // Phases, amplifier level and filter memory are left as they are, so a repeated key continues
    // without a jump. noteOn clears them beforehand for a free voice.
    v.note = key;
    v.ampStage = 1;
    v.filterStage = 1;
    v.filterLevel = 0.0f;
    v.fade = 0;
    v.velocity = velocity;
}

void Synth::noteOn(int key, float velocity) {
    // A fading voice already belongs to its next note; it is stolen last,
    // and its fade is not restarted.
    auto const same = [key](Voice const& v) {
        // During a fade, note is still the outgoing key, so the match is on nextNote. Otherwise a
        // voice in release also matches, and its key picks it up again.
        return v.fade > 0 ? v.nextNote == key : v.note == key && v.ampStage != 0;
    };
    auto const [i, how] = choose(same, [](Voice const& v) { return v.free(); },
                                 oldestOf([](Voice const& v) { return v.fade == 0 && v.ampStage == 4; }),
                                 oldestOf([](Voice const& v) { return v.fade == 0; }));
    Voice& v = give(i);
    if (how == How::kFree) {
        // A negative g marks the coefficient as unset, so process computes it directly instead of
        // ramping from the previous note's cutoff.
        v.g = -1.0f;
        v.phase = v.phase2 = v.subPhase = 0.0f;
        v.ampLevel = 0.0f;
        v.ic1 = v.ic2 = 0.0f;
    } else if (how == How::kStolen) {
        // fade is already running here if the stolen voice was itself waiting to switch.
        // Restarting it would jump the gain back up, so just the pending note is replaced.
        if (v.fade == 0)
            v.fade = fadeLen;
        v.nextNote = key;
    }
    // Also reached when the key repeats during its own fade: the new velocity is taken and an
    // earlier release is cancelled.
    if (v.fade > 0) {
        v.nextVelocity = velocity;
        v.nextReleased = false;
    } else {
        start(v, key, velocity);
    }
}

void Synth::noteOff(int key) {
    for (Voice& v : voices) {
        // The sounding note is on its way out, so only the pending one can be released; the flag
        // is read when the fade ends.
        if (v.fade > 0) {
            if (v.nextNote == key)
                v.nextReleased = true;
        } else if (v.note == key) {
            // Stage 0 must stay 0, or an idle voice would become active again.
            if (v.ampStage != 0)
                v.ampStage = 4;
            if (v.filterStage != 0)
                v.filterStage = 4;
        }
    }
}

void Synth::allNotesOff() {
    for (Voice& v : voices) {
        if (v.fade > 0)
            v.nextReleased = true;
        if (v.ampStage != 0)
            v.ampStage = 4;
        if (v.filterStage != 0)
            v.filterStage = 4;
    }
}

float Synth::oscillator(float t, float dt) const {
    switch (wave) {
    case 0:
        return 2.0f * t - 1.0f - blep(t, dt);
    case 1: {
        // q is the phase measured from the falling edge at one half, so the same blep can smooth
        // that edge: t = 0.7 gives q = 0.2.
        float q = t + 0.5f;
        if (q >= 1.0f)
            q -= 1.0f;
        return (t < 0.5f ? 1.0f : -1.0f) + blep(t, dt) - blep(q, dt);
    }
    case 2:
        // Runs from -1 at 0 through 0 at a quarter to 1 at one half. It has corners but no jumps,
        // hence no blep.
        return 1.0f - 4.0f * std::fabs(t - 0.5f);
    default:
        return std::sin(2.0f * kPi * t);
    }
}

void Synth::process(float* L, float* R, int frames, Ctx const&) {
    if (frames <= 0)
        return;
    float const ratio = std::exp2(detuneCents / 1200.0f);
    float start, end;
    if (snapLevel) {
        snapLevel = false;
        start = end = level = volume;
    } else {
        start = level;
        // The one-pole smoothing for all frames in one step, so the glide does not depend on block
        // size; within the block the gain follows a straight line.
        end = volume + (level - volume) * std::pow(1.0f - levelCoef, static_cast<float>(frames));
        if (std::fabs(volume - end) < 1e-7f)
            end = volume;
        level = end;
    }
    float const ramp = (end - start) / static_cast<float>(frames);
    // Damping of the filter: 2 with no resonance, 0.05 at full, so it never reaches zero.
    float const k = 2.0f - 1.95f * resonance;
    // At least one sample, which avoids a division by zero for very short times.
    auto samples = [this](float seconds) { return std::max(rate * seconds, 1.0f); };
    float const attackStep = 1.0f / samples(attack);
    float const decayStep = (1.0f - sustain) / samples(decay);
    float const releaseLen = samples(release);
    float const filterAttack = 1.0f / std::max(rate * 0.001f, 1.0f);
    float const envLen = samples(envDecay);
    bool const detuned = detuneCents > 0.0f;

    for (Voice& v : voices) {
        if (!v.active())
            continue;
        float f = 440.0f * std::exp2((static_cast<float>(v.note) - 69.0f) / 12.0f);
        float inc = f / rate, inc2 = ratio * f / rate, subInc = 0.5f * f / rate;
        for (int i = 0; i < frames; ++i) {
            switch (v.ampStage) {
            case 1:
                v.ampLevel += attackStep;
                if (v.ampLevel >= 1.0f) {
                    v.ampLevel = 1.0f;
                    v.ampStage = 2;
                }
                break;
            case 2:
                v.ampLevel -= decayStep;
                if (sustain >= v.ampLevel) {
                    v.ampLevel = sustain;
                    v.ampStage = 3;
                }
                break;
            case 3:
                v.ampLevel = sustain;
                break;
            case 4:
                // Loses 4 / releaseLen of the level per sample, leaving about 2% after the set
                // time. The 0.001 floor makes the end linear, so the level does reach the cut-off
                // below.
                v.ampLevel -= 4.0f * std::max(v.ampLevel, 0.001f) / releaseLen;
                if (v.ampLevel <= 1e-4f) {
                    v.ampLevel = 0.0f;
                    v.ampStage = 0;
                }
                break;
            default:
                v.ampLevel = 0.0f;
                break;
            }
            switch (v.filterStage) {
            case 1:
                v.filterLevel += filterAttack;
                if (v.filterLevel >= 1.0f) {
                    v.filterLevel = 1.0f;
                    v.filterStage = 2;
                }
                break;
            case 2:
                v.filterLevel -= 1.0f / envLen;
                if (v.filterLevel <= 0.0f) {
                    v.filterLevel = 0.0f;
                    v.filterStage = 3;
                }
                break;
            case 4:
                // The filter's release follows the envelope decay time, not the amplifier's
                // release.
                v.filterLevel -= 4.0f * std::max(v.filterLevel, 0.001f) / envLen;
                if (v.filterLevel <= 1e-4f) {
                    v.filterLevel = 0.0f;
                    v.filterStage = 0;
                }
                break;
            default:
                v.filterLevel = 0.0f;
                break;
            }
            float x = oscillator(v.phase, inc);
            if (detuned) {
                x = 0.5f * (x + oscillator(v.phase2, inc2));
                wrap(v.phase2, inc2);
            }
            wrap(v.phase, inc);
            x += subAmount * (v.subPhase < 0.5f ? 0.6f : -0.6f);
            wrap(v.subPhase, subInc);

            bool const first = v.g < 0.0f;
            // tan and exp2 are costly, so the cutoff is renewed every 16 samples and g moves in
            // equal steps between.
            if (first || i % 16 == 0) {
                // Six octaves at full amount: a 2000 Hz cutoff at 40% opens to about 10.6 kHz. The
                // cap below keeps tan away from its pole at half the sample rate.
                float fc = std::max(20.0f, cutoff * std::exp2(envAmount * v.filterLevel * 6.0f));
                fc = std::min(fc, 0.45f * rate);
                float const target = std::tan(kPi * fc / rate);
                if (first) {
                    v.g = target;
                    v.gStep = 0.0f;
                } else {
                    v.gStep = (target - v.g) / 16.0f;
                }
            }
            float const g = v.g;
            float const a1 = 1.0f / (1.0f + g * (g + k));
            float const d = x - v.ic2;
            // Both outputs must be computed from the old ic1 and ic2 before either is updated.
            float const band = a1 * v.ic1 + a1 * g * d;
            float const low = v.ic2 + a1 * g * v.ic1 + a1 * g * g * d;
            v.ic1 = 2.0f * band - v.ic1;
            v.ic2 = 2.0f * low - v.ic2;
            v.g += v.gStep;

            float const gain = start + static_cast<float>(i + 1) * ramp;
            float y = gain * low * v.ampLevel * v.velocity * 0.4f;
            if (v.fade > 0) {
                y *= static_cast<float>(v.fade) / static_cast<float>(fadeLen);
                v.fade -= 1;
                if (v.fade == 0) {
                    v.note = v.nextNote;
                    v.velocity = v.nextVelocity;
                    v.phase = v.phase2 = v.subPhase = 0.0f;
                    // If the key was released during the fade, stage 4 starts from level 0 and
                    // ends on the next sample, so the note stays silent.
                    v.ampStage = v.nextReleased ? 4 : 1;
                    v.filterStage = v.nextReleased ? 4 : 1;
                    v.ampLevel = 0.0f;
                    v.filterLevel = 0.0f;
                    v.ic1 = v.ic2 = 0.0f;
                    v.g = -1.0f;
                    // The steps were worked out before the loop for the old note, so a switch in
                    // mid-block has to renew them.
                    f = 440.0f * std::exp2((static_cast<float>(v.note) - 69.0f) / 12.0f);
                    inc = f / rate;
                    inc2 = ratio * f / rate;
                    subInc = 0.5f * f / rate;
                }
                L[i] += y;
                R[i] += y;
            } else {
                L[i] += y;
                R[i] += y;
                // Only here, not in the fade branch: a fading voice whose old note has ended must
                // still count down to reach its next one.
                if (v.ampStage == 0)
                    break;
            }
        }
    }
}

}  // namespace orvl::fx
