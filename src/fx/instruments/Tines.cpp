/*
 * Synthesises struck-tine piano notes and adds them to the output buffers. noteOn picks a voice
 * from the pool and starts it at once or, if it still sounds, leaves the note pending; process
 * fades the old sound out, then starts the pending note. The voices, each through its own pickup,
 * are summed to mono, then filtered, given tremolo and scaled by a smoothed gain. prepare has to
 * come before set and the notes, because their filter fractions and decay factors are worked out
 * from rate.
 */
#include "fx/instruments/Tines.h"

#include <algorithm>
#include <cmath>

// The engine; the description and the page are in TinesPage.cpp.

namespace orvl::fx {

using namespace tines;

namespace {

constexpr float kTwoPi = 6.2831855f;

// The pickup of one voice at its velocity: drive, the normaliser that keeps
// full drive near 0.22 and the even-order bend.
struct Pickup {
    float drive = 1.0f, norm = 0.22f, asym = 0.0f;
};

// Dividing by tanh(drive) makes an input of 1, before the bend, come out at 0.22 for any drive:
// BARK 0 gives drive 1 and norm about 0.289, full BARK and velocity give drive 5 and norm about
// 0.220.
Pickup pickupOf(float bark, float velocity) {
    Pickup p;
    p.drive = 1.0f + 4.0f * bark * velocity;
    p.norm = 0.22f / std::tanh(p.drive);
    p.asym = 0.35f * bark * velocity;
    return p;
}

}  // namespace

bool Tines::sounding() const {
    return any([](Voice const& v) { return v.sounding(); });
}

void Tines::prepare(float fs) {
    rate = fs;
    for (Voice& v : voices) {
        v.tineLevel = v.bellLevel = 0.0f;
        v.fade = 0;
    }
    toneState = 0.0f;
    dc.clear();
    tremPhase = 0.0f;
    // The exponent keeps the decay equally long in seconds at any rate: at 96 kHz it is 0.5 and
    // the factor per frame about 0.9965.
    noiseDecay = std::pow(0.993f, 48000.0f / fs);
    dc.r = std::pow(0.995f, 48000.0f / fs);
    fadeLen = fadeFrames(fs, 0.003f);
    gainFrac = 1.0f - std::exp(-1.0f / (std::max(fs, 1.0f) * 0.015f));
    snap = true;
}

void Tines::set(float const* p, Ctx const&) {
    decay = p[kDecay] / 100.0f;
    bell = p[kBell] / 100.0f;
    bark = p[kBark] / 100.0f;
    tone = p[kTone] / 100.0f;
    tremRate = p[kRate];
    depth = p[kDepth] / 100.0f;
    panMode = p[kTremolo] >= 0.5f;
    release = p[kRelease];
    targetGain = std::pow(10.0f, p[kVolume] / 20.0f);
    // TONE 0 gives 900 Hz, 60 about 4750 Hz and 100 gives 14400 Hz; the cap takes effect only at
    // rates below 32 kHz.
    float const fc = std::min(900.0f * std::exp2(4.0f * tone), 0.45f * rate);
    toneFrac = 1.0f - std::exp(-kTwoPi * fc / rate);
    if (!sounding())
        snap = true;
}

void Tines::start(Voice& v, int key, float velocity) {
    v.note = key;
    v.gate = true;
    v.velocity = velocity;
    v.fade = 0;
    v.pendingNote = -1;
    v.tineLevel = std::pow(velocity, 1.4f);
    v.bellLevel = bell * std::pow(velocity, 1.8f) * 0.6f;
    // The partials rise from zero, so the phasors can keep their old phase without a step in the
    // output.
    v.attack = 0.0f;
    v.noiseLevel = 0.04f * velocity;
    v.noiseState = static_cast<std::uint32_t>(key) ^ 2654435769u;
    float const k = static_cast<float>(key);
    // The time constant halves every 18 keys: with DECAY at 50 it is 4.3 s at key 48 and 2.15 s at
    // key 66.
    v.tineFactor = std::exp(-1.0f / ((0.8f + 7.0f * decay) * std::exp2((48.0f - k) / 18.0f) * rate));
    v.bellFactor = std::exp(-1.0f / (std::clamp(0.25f * std::exp2((60.0f - k) / 24.0f), 0.03f, 0.4f) * rate));
    float const f = 440.0f * std::exp2((k - 69.0f) / 12.0f);
    for (int j = 0; j < 4; ++j) {
        float const w = kTwoPi * f / rate * kPartials[j];
        v.rs[j] = std::sin(w);
        v.rc[j] = std::cos(w);
    }
    // A bell partial above half the rate would alias; at 48 kHz, key 102 (about 2960 Hz) is the
    // highest that keeps its bell.
    v.bellAllowed = 7.11f * f / rate < 0.45f;
    // The phasors keep turning from where they were.
}

void Tines::noteOn(int key, float velocity) {
    // Held or not, the oldest voice is the one stolen.
    int const i = choose([key](Voice const& v) { return v.note == key && v.sounding(); },
                         [](Voice const& v) { return !v.sounding(); })
                      .index;
    Voice& v = give(i);
    // A voice already fading keeps its remaining count and only has its pending note replaced, so
    // of several quick notes the last one sounds.
    if (v.fade == 0 && v.sounding())
        v.fade = fadeLen;
    if (v.fade > 0) {
        v.note = key;
        v.gate = true;
        v.pendingNote = key;
        v.pendingVel = velocity;
        v.pendingRelease = false;
        return;
    }
    start(v, key, velocity);
}

void Tines::noteOff(int key) {
    for (Voice& v : voices) {
        if (v.note != key || !v.gate)
            continue;
        v.gate = false;
        // During a fade the factors belong to the old note and start will overwrite them, so the
        // release waits until the new note has begun.
        if (v.fade > 0) {
            v.pendingRelease = true;
        } else {
            // The time constant is a third of RELEASE: 150 ms gives 50 ms, leaving about 5% of the
            // level after 150 ms.
            v.tineFactor = std::exp(-1.0f / (std::max(release, 5.0f) * 0.001f * rate / 3.0f));
            v.bellFactor = std::min(v.bellFactor, v.tineFactor);
        }
    }
}

void Tines::allNotesOff() {
    for (Voice& v : voices)
        if (v.gate)
            noteOff(v.note);
}

void Tines::process(float* L, float* R, int n, Ctx const&) {
    Pickup pickup[kVoices];
    for (int j = 0; j < kVoices; ++j) {
        Voice& v = voices[j];
        pickup[j] = pickupOf(bark, v.velocity);
        if (!v.sounding())
            continue;
        // Once a call, so the phasors' lengths never drift.
        for (int p = 0; p < 4; ++p) {
            float const l = std::sqrt(v.s[p] * v.s[p] + v.c[p] * v.c[p]);
            // A collapsed phasor has no usable direction and restarts at phase zero, which also
            // avoids dividing by zero.
            if (l > 0.5f) {
                v.s[p] /= l;
                v.c[p] /= l;
            } else {
                v.s[p] = 0.0f;
                v.c[p] = 1.0f;
            }
        }
    }
    float const tremStep = kTwoPi * tremRate / rate;
    float const attackStep = 1.0f / (0.0015f * rate);
    float const fadeScale = 1.0f / static_cast<float>(fadeLen);
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (int j = 0; j < kVoices; ++j) {
            Voice& v = voices[j];
            if (!v.sounding())
                continue;
            if (v.attack < 1.0f)
                v.attack = std::min(v.attack + attackStep, 1.0f);
            float const vel = v.velocity;
            float const tine = v.s[0] + 0.1f * vel * v.s[1] + 0.03f * vel * v.s[2];
            float const bellPart = v.bellAllowed ? v.s[3] * v.bellLevel : 0.0f;
            for (int p = 0; p < 4; ++p) {
                // Both old values are needed for both results of the rotation, hence the copies.
                float const s = v.s[p], c = v.c[p];
                v.s[p] = s * v.rc[p] + c * v.rs[p];
                v.c[p] = c * v.rc[p] - s * v.rs[p];
            }
            v.noiseState = v.noiseState * 1664525u + 1013904223u;
            float const noise = static_cast<float>(v.noiseState >> 8) * 0x1p-23f - 1.0f;
            float const x = noise * v.noiseLevel + (v.tineLevel * tine + bellPart) * v.attack;
            v.noiseLevel *= noiseDecay;
            Pickup const& pk = pickup[j];
            float const y = std::tanh((x + pk.asym * x * x) * pk.drive) * pk.norm;
            if (v.fade == 0) {
                v.tineLevel *= v.tineFactor;
                v.bellLevel *= v.bellFactor;
                sum += y;
                continue;
            }
            // With fadeLen 144 the weights run from 144/144 to 2/144; the frame with count 1 adds
            // nothing and starts the pending note, heard from the next frame.
            int const count = v.fade--;
            if (v.fade > 0) {
                sum += y * static_cast<float>(count) * fadeScale;
                v.tineLevel *= v.tineFactor;
                v.bellLevel *= v.bellFactor;
                continue;
            }
            bool const released = v.pendingRelease;
            v.pendingRelease = false;
            start(v, v.pendingNote, v.pendingVel);
            // start has set gate again and fade is 0, so noteOff now applies the release factors.
            if (released)
                noteOff(v.note);
            pickup[j] = pickupOf(bark, v.velocity);
        }
        toneState += toneFrac * (sum - toneState);
        float const y = dc.run(toneState, 0);
        float lf = 1.0f, rf = 1.0f;
        if (depth > 0.0f) {
            float const s = std::sin(tremPhase);
            lf = 1.0f - depth * (0.5f + 0.5f * s);
            // When panning, the two gains add up to 2 - depth at every phase.
            rf = panMode ? 1.0f - depth * (0.5f - 0.5f * s) : lf;
        }
        tremPhase += tremStep;
        if (tremPhase > kTwoPi)
            tremPhase -= kTwoPi;
        if (snap) {
            gain = targetGain;
            snap = false;
        } else {
            gain += (targetGain - gain) * gainFrac;
            if (std::fabs(targetGain - gain) < 1e-7f)
                gain = targetGain;
        }
        L[i] += gain * y * lf;
        R[i] += gain * y * rf;
    }
}

}  // namespace orvl::fx
