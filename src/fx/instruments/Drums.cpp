/*
 * Turns struck keys into percussion and adds the sound, as one mono signal, to both output
 * channels. A strike picks a voice by key, resets its fade state and works out its frequencies and
 * per-sample multipliers from the stored parameter values, so rendering only has to run
 * oscillators, noise and filters and multiply envelopes down. Audio is made in chunks of up to 64
 * samples: the mix is cleared, the metal oscillators shared by hats and cymbal run if needed,
 * active voices add themselves, and finished voices are retired before drive, level and limiter.
 * Multipliers depend on the sample rate at the strike, so prepare has to come before notes.
 */
#include "fx/instruments/Drums.h"

#include <algorithm>
#include <cmath>

#include "fx/instruments/Kit.h"

// The engine; the description and the page are in DrumsPage.cpp.

namespace orvl::fx {

namespace drums {

namespace {

constexpr float kPi = 3.14159265358979f;

// A 32-bit xorshift step scaled by about 1 / 2^31, giving roughly -1 to 1. The state must never be
// 0, because 0 maps to itself and the noise would stop. No start function resets it, so repeated
// hits get different noise.
float noiseOf(std::uint32_t& s) {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(static_cast<std::int32_t>(s)) * 4.6566e-10f;
}

// sin(2 pi p) for p in 0..1, as two parabolas with a correction.
float sine(float p) {
    // At p = 0.25, x is -0.25 and y is -1; the correction is then zero and the result is exactly
    // 1. At p = 0.125 it gives about 0.708 against the true 0.707.
    float const x = p - 0.5f;
    float const y = 8.0f * x - 16.0f * x * std::fabs(x);
    return -(y + 0.225f * (y * std::fabs(y) - y));
}

float T(float x) { return stock::padeTanh(x); }

// A multiplier that falls 60 dB over `ms`, and one with a time constant of `ms`.
float fall60(float ms, float rate) { return std::exp(-6.9078f / (ms * 0.001f * rate)); }
// Multiplying by this once per sample gives the decay: at 48000 Hz, 1 ms is 48 samples and the
// factor is about 0.979. In fall60, 6.9078 is ln(1000), which is 60 dB. Callers keep ms above zero
// so the division stays finite.
float timeConstant(float ms, float rate) { return std::exp(-1.0f / (ms * 0.001f * rate)); }

// One subtraction brings the phase back into 0..1 only while inc is at most 1.
void advance(float& phase, float inc) {
    phase += inc;
    if (phase >= 1.0f)
        phase -= 1.0f;
}

// Converts Hz to cycles per sample and stops at 0.45, just under the Nyquist limit of 0.5.
float capped(float hz, float rate) { return std::min(hz / rate, 0.45f); }

float square(float& p, float dt) {
    // q runs half a cycle away from p, so the falling edge at p = 0.5 is where q wraps. That lets
    // the same blep correction smooth both edges, added for the rise and subtracted for the fall.
    float q = p + 0.5f;
    if (q >= 1.0f)
        q -= 1.0f;
    float const v = (p < 0.5f ? 1.0f : -1.0f) + blep(p, dt) - blep(q, dt);
    advance(p, dt);
    return v;
}

// A multiplied envelope would otherwise sink into denormal floats, which can be very slow to
// compute with.
void flush(float& env) {
    if (std::fabs(env) < 1e-7f)
        env = 0.0f;
}

// An envelope under this, 80 dB below full scale, counts as silent in the end tests.
constexpr float kEnd = 1e-4f;

}  // namespace

void Filter::tune(float fc, float k, float rate, bool floor10) {
    // The tangent below grows without bound as f nears half the sample rate, so the cutoff is held
    // at 0.45 of it.
    float f = std::min(fc, 0.45f * rate);
    if (floor10)
        f = std::max(f, 10.0f);
    s.tune(std::tan(kPi * f / rate), k);
}

// The coefficient is the share of the distance to the input that run covers per sample. For 3000
// Hz at 48000 Hz it is about 0.32.
void OnePole::tune(float fc, float rate) { c = 1.0f - std::exp(-2.0f * kPi * std::min(fc, 0.45f * rate) / rate); }

// Rises from 5000 Hz at 0 % through about 8120 Hz at 50 % to about 13200 Hz at 100 %. Hat::start
// repeats this formula with tone as 0..1, so the two must change together or the page draws the
// wrong curve.
float hatCentre(float tonePct) { return 5000.0f * std::exp2(1.4f * (tonePct / 100.0f)); }

float outputStage(float x, float drive, float level) {
    if (drive > 0.001f) {
        float const k = 1.0f + 7.0f * drive;
        // Blends from the dry sample to the shaped one. Dividing by T(0.6 k) pins an input of 0.6
        // to an output of 0.6 at every drive, so quieter samples gain level while louder ones are
        // held back.
        x = x + drive * (0.6f * T(k * x) / T(0.6f * k) - x);
    }
    float y = x * level;
    float const a = std::fabs(y);
    if (a > 0.8f) {
        // The factors 5 and 0.2 multiply to a slope of 1 at the threshold, so the bend joins the
        // straight part without a kink. An input of 1.2 comes out near 0.99.
        float const bent = 0.8f + 0.2f * T(5.0f * (a - 0.8f));
        y = y < 0.0f ? -bent : bent;
    }
    return y;
}

// ---- Kick ----

void Kick::start(float tune, float decay, float punch, float gain, float rate) {
    phase = 0.0f;
    freq = tune;
    float const P = punch;
    // Punch sets how far above its base pitch the drum starts. With punch 0.45 the depth is 2.3,
    // so together with the 0.1 body share a 50 Hz kick begins near 170 Hz.
    depth = 0.5f + 4.0f * P;
    pitchEnv = 1.0f;
    // More punch also makes the drop quicker: 22 ms at 0, 10 ms at 1.
    pitchMul = timeConstant(std::max(22.0f - 12.0f * P, 0.05f), rate);
    bodyEnv = 1.0f;
    bodyMul = timeConstant(150.0f, rate);
    amp = 1.25f * gain;
    ampMul = fall60(std::max(decay, 0.5f), rate);
    click = 1.0f;
    clickMul = timeConstant(1.2f, rate);
    clickLevel = (0.1f + 0.5f * P) * gain;
    drive = 1.0f + 1.5f * P;
    // Undoes the level change of the saturation, so a sine peak of 1 still leaves as 1. drive is
    // at least 1 for punch from 0 up, which keeps the divisor away from zero.
    norm = 1.0f / T(drive);
}

void Kick::render(float* mix, int n, float rate) {
    for (int i = 0; i < n; ++i) {
        advance(phase, freq * (1.0f + depth * pitchEnv + 0.1f * bodyEnv) / rate);
        float const w = noiseOf(noise);
        // The difference of neighbouring noise samples is a simple high-pass; the constant 0.5
        // adds a short thump under it.
        float const clickSig = (0.5f + 0.35f * (w - prevNoise)) * click * clickLevel;
        prevNoise = w;
        // amp multiplies after the saturation, so the tone keeps its colour while it fades instead
        // of turning cleaner.
        tail(T(drive * sine(phase)) * norm * amp + clickSig, mix[i]);
        pitchEnv *= pitchMul;
        bodyEnv *= bodyMul;
        amp *= ampMul;
        click *= clickMul;
    }
}

bool Kick::end() {
    flush(pitchEnv);
    flush(bodyEnv);
    flush(click);
    // The pitch and body envelopes only bend the frequency, so they are flushed above but do not
    // hold the voice open. release stays at 1 until a fade is requested.
    return release < kEnd || (amp < kEnd && click < kEnd);
}

// ---- Rim shot ----

void Rim::start(float percRatio, float gain, float rate) {
    phase1 = phase2 = 0.0f;
    freq1 = 455.0f * percRatio;
    freq2 = 1690.0f * percRatio;
    amp = gain;
    ampMul = fall60(30.0f, rate);
    hp.tune(380.0f, 1.4285715f, rate);
}

void Rim::render(float* mix, int n, float rate) {
    // The rim has no pitch envelope, so its increments can be computed once per block.
    float const inc1 = capped(freq1, rate), inc2 = capped(freq2, rate);
    for (int i = 0; i < n; ++i) {
        advance(phase1, inc1);
        advance(phase2, inc2);
        float const s = T(2.6f * (0.5f * sine(phase1) + 0.6f * sine(phase2)));
        // The envelope is applied ahead of the high-pass, so the filter itself decays with the
        // sound; the snare and clap apply theirs after filtering.
        tail(0.75f * hp.high(amp * s), mix[i]);
        amp *= ampMul;
    }
}

bool Rim::end() { return release < kEnd || amp < kEnd; }

// ---- Snare ----

void Snare::start(float tune, float snappy, float decay, float gain, float rate) {
    phase1 = phase2 = 0.0f;
    freq1 = tune;
    freq2 = 1.62f * tune;
    pitchEnv = 1.0f;
    pitchMul = timeConstant(6.0f, rate);
    float const D = decay;
    amp1 = amp2 = noiseAmp = gain;
    // The two tones die before the noise at usual decays: for 250 ms they take 157.5 and 102.5 ms
    // to fall 60 dB, leaving a noisy end.
    amp1Mul = fall60(std::max(0.55f * D + 20.0f, 0.5f), rate);
    amp2Mul = fall60(std::max(0.35f * D + 15.0f, 0.5f), rate);
    noiseAmpMul = fall60(std::max(D, 0.5f), rate);
    // Snappy trades tone for noise without removing either. At 0.55 the tone weight is about 0.60
    // and the noise weight 0.54.
    toneMix = 0.85f - 0.45f * snappy;
    noiseMix = 0.1f + 0.8f * snappy;
    hp.tune(1800.0f, 1.4285715f, rate);
    lowpass.tune(7000.0f, rate);
}

void Snare::render(float* mix, int n, float rate) {
    for (int i = 0; i < n; ++i) {
        float const m = 1.0f + 0.35f * pitchEnv;
        advance(phase1, freq1 * m / rate);
        advance(phase2, freq2 * m / rate);
        // High-pass then low-pass leaves a noise band between about 1800 and 7000 Hz.
        float const ns = lowpass.run(hp.high(noiseOf(noise)));
        float const out = (0.6f * sine(phase1) * amp1 + 0.4f * sine(phase2) * amp2) * toneMix +
                          noiseMix * 1.4f * ns * noiseAmp;
        tail(out, mix[i]);
        pitchEnv *= pitchMul;
        amp1 *= amp1Mul;
        amp2 *= amp2Mul;
        noiseAmp *= noiseAmpMul;
    }
}

bool Snare::end() {
    flush(pitchEnv);
    flush(amp1);
    flush(amp2);
    flush(noiseAmp);
    // The envelopes end at different times, so the voice must wait for the slowest of them.
    return release < kEnd || (amp1 < kEnd && amp2 < kEnd && noiseAmp < kEnd);
}

// ---- Hand clap ----

void Clap::start(float decay, float gain, float rate) {
    amp = gain;
    burst = 1.0f;
    burstMul = timeConstant(2.8f, rate);
    tail = 0.0f;
    tailMul = fall60(std::max(decay, 0.5f), rate);
    counter = 0;
    // Bursts are 9.5 ms apart, 456 samples at 48000 Hz. The minimum of 1 keeps them on separate
    // samples at very low rates.
    spacing = std::max(static_cast<std::int32_t>(rate * 0.0095f), std::int32_t{1});
    burstIndex = 1;
    bp.tune(1150.0f, 0.625f, rate);
}

void Clap::render(float* mix, int n) {
    for (int i = 0; i < n; ++i) {
        // start fires the first burst, and this adds three more at one, two and three spacings,
        // samples 456, 912 and 1368 at 48000 Hz. The last one also begins the long tail, which is
        // zero until then.
        if (burstIndex <= 3 && counter >= burstIndex * spacing) {
            burstIndex += 1;
            burst = 1.0f;
            if (burstIndex == 4)
                tail = 0.75f;
        }
        float const env = 0.9f * burst + tail;
        // The qualified name is needed because this struct's own float tail hides the function in
        // Common.
        Common::tail(1.9f * bp.band(noiseOf(noise)) * env * amp, mix[i]);
        counter += 1;
        burst *= burstMul;
        tail *= tailMul;
    }
}

bool Clap::end() {
    flush(burst);
    flush(tail);
    // The burstIndex test keeps the voice alive in the gaps, so it cannot be retired before its
    // last burst has fired.
    return release < kEnd || (burstIndex > 3 && burst < kEnd && tail < kEnd);
}

// ---- Hi-hats ----

void Hat::start(float tone, float decay, float g, float rate) {
    float const F = 5000.0f * std::exp2(1.4f * tone);
    f1.tune(F, 0.9090909f, rate, true);
    // A high-pass at 0.65 of the band centre thins out what the band-pass lets through below it.
    f2.tune(0.65f * F, 1.4285715f, rate, true);
    env = 1.0f;
    envMul = fall60(std::max(decay, 0.5f), rate);
    gain = g;
}

void Hat::render(float* mix, float const* metal, int n) {
    for (int i = 0; i < n; ++i) {
        float const x = metal[i] + 0.12f * noiseOf(noise);
        tail(2.8f * f2.high(f1.band(x)) * env * gain, mix[i]);
        env *= envMul;
    }
}

// env starts at 1 whatever the gain, so a soft hit lasts as long as a hard one.
bool Hat::end() { return release < kEnd || env < kEnd; }

// ---- Toms and percussion ----

void Tone::render(float* mix, int n, float rate) {
    for (int i = 0; i < n; ++i) {
        // The cap covers the swept pitch, not just the base one, since the sweep raises the
        // frequency at the start. These fields are filled in by noteOn, as Tone has no start
        // function.
        advance(phase, std::min(freq * (1.0f + depth * pitchEnv) / rate, 0.45f));
        float const ns = lowpass.run(noiseOf(noise));
        tail(T(drive * sine(phase)) * norm * amp + ns * noiseEnv, mix[i]);
        pitchEnv *= pitchMul;
        amp *= ampMul;
        noiseEnv *= noiseEnvMul;
    }
}

bool Tone::end() {
    flush(pitchEnv);
    flush(noiseEnv);
    return release < kEnd || (amp < kEnd && noiseEnv < kEnd);
}

// ---- Cowbell ----

void Cowbell::start(float percRatio, float g, float rate) {
    phase1 = phase2 = 0.0f;
    inc1 = capped(560.0f * percRatio, rate);
    inc2 = capped(835.0f * percRatio, rate);
    env1 = env2 = 1.0f;
    env1Mul = fall60(60.0f, rate);
    env2Mul = fall60(550.0f, rate);
    gain = g;
    bp.tune(1060.0f * percRatio, 0.7692308f, rate, true);
}

void Cowbell::render(float* mix, int n) {
    for (int i = 0; i < n; ++i) {
        float const x = 0.5f * (square(phase1, inc1) + square(phase2, inc2));
        // A fast and a slow envelope make a sharp hit with a quieter ring: the weights sum to 1 at
        // the strike and to about 0.14 after 60 ms.
        tail((0.7f * env1 + 0.3f * env2) * bp.band(x) * gain * 0.8f, mix[i]);
        env1 *= env1Mul;
        env2 *= env2Mul;
    }
}

bool Cowbell::end() {
    flush(env1);
    flush(env2);
    return release < kEnd || (env1 < kEnd && env2 < kEnd);
}

// ---- Cymbal ----

void Cymbal::start(float tone, float decay, float g, float rate) {
    float const F = 5000.0f * std::exp2(1.4f * tone);
    a.tune(1.05f * F, 1.1111112f, rate, true);
    b.tune(0.42f * F, 0.5555556f, rate, true);
    c.tune(0.3f * F, 1.4285715f, rate, true);
    env1 = env2 = env3 = 1.0f;
    env1Mul = fall60(std::max(decay, 0.5f), rate);
    env2Mul = fall60(90.0f, rate);
    // For a decay of 1500 ms the low band falls 60 dB in 525 ms, so the cymbal gets brighter and
    // thinner as it rings.
    env3Mul = fall60(std::max(0.35f * decay, 0.5f), rate);
    gain = g;
}

void Cymbal::render(float* mix, float const* metal, int n) {
    for (int i = 0; i < n; ++i) {
        float const x = metal[i] + 0.08f * noiseOf(noise);
        float const m = (0.6f * env1 + 0.4f * env2) * a.band(x) + 0.5f * b.band(x) * env3;
        tail(2.4f * c.high(m) * gain, mix[i]);
        env1 *= env1Mul;
        env2 *= env2Mul;
        env3 *= env3Mul;
    }
}

bool Cymbal::end() {
    flush(env1);
    flush(env2);
    flush(env3);
    return release < kEnd || (env1 < kEnd && env2 < kEnd && env3 < kEnd);
}

}  // namespace drums

using namespace drums;

namespace {

constexpr float kMetalHz[6] = {245.0f, 319.48f, 387.835f, 453.495f, 548.065f, 658.805f};
constexpr float kTomBase[3] = {92.0f, 136.0f, 190.0f};
constexpr float kTomDecay[3] = {1.15f, 1.0f, 0.85f};

// Every voice's common part, in the engine's order.
template <class F>
void eachVoice(Drums& d, F&& f) {
    f(static_cast<Common&>(d.kick));
    f(static_cast<Common&>(d.rim));
    f(static_cast<Common&>(d.snare));
    f(static_cast<Common&>(d.clap));
    f(static_cast<Common&>(d.closedHat));
    f(static_cast<Common&>(d.openHat));
    for (Tone& t : d.toms)
        f(static_cast<Common&>(t));
    f(static_cast<Common&>(d.perc));
    f(static_cast<Common&>(d.cowbell));
    f(static_cast<Common&>(d.cymbal));
}

// Rounds to whole semitones first, so 7 gives a ratio of about 1.498 and 0 gives 1.
float semitones(float v) { return std::exp2(static_cast<float>(std::round(v)) / 12.0f); }

}  // namespace

bool Drums::sounding() const {
    bool any = false;
    // eachVoice takes a mutable reference; the cast is only for that, as the lambda just reads.
    eachVoice(const_cast<Drums&>(*this), [&](Common& c) { any = any || c.active; });
    return any;
}

void Drums::prepare(float sr) {
    rate = sr;
    // Gives the drive and level glides a 10 ms time constant, about 0.0021 per sample at 48000 Hz.
    smoothCoef = 1.0f - std::exp(-1.0f / (rate * 0.01f));
    eachVoice(*this, [](Common& c) { c.active = false; });
    level = levelTarget;
    drive = driveTarget;
}

void Drums::set(float const* p, Ctx const&) {
    std::copy(p, p + kCount, values);
    accent = values[kAccent] / 100.0f;
    driveTarget = values[kDrive] / 100.0f;
    levelTarget = std::pow(10.0f, values[kLevel] / 20.0f);
    // With nothing playing there is no jump to hear, so the values go straight to their targets
    // and the next hit starts at the right level.
    if (!sounding()) {
        level = levelTarget;
        drive = driveTarget;
    }
}

void Drums::retuneMetal() {
    float const tone = values[kHatTone] / 100.0f;
    // Tone 50 % leaves the base frequencies alone; 0 % scales them by about 0.76 and 100 % by
    // about 1.32. Phases are not reset, so the waves run on without a jump.
    float const q = std::exp2((tone - 0.5f) * 0.8f);
    for (int j = 0; j < 6; ++j)
        metal[j].inc = std::min(kMetalHz[j] * q / rate, 0.45f);
}

void Drums::noteOn(int key, float velocity) {
    if (key < kFirstKey || key > kLastKey)
        return;
    // clamp would pass a NaN through, and it would then spread into the envelopes.
    float const v = std::isnan(velocity) ? 0.0f : std::clamp(velocity, 0.0f, 1.0f);
    // Accent sets how much velocity matters: at 0 each hit has gain 1, at 0.5 a velocity of 0.25
    // gives 0.5625.
    float const gain = (1.0f - accent) + accent * v * std::sqrt(v);
    float const tomRatio = semitones(values[kTomsTune]);
    float const percRatio = semitones(values[kPercTune]);
    float const tone = values[kHatTone] / 100.0f;

    if (key == 40 && openHat.active)
        openHat.releaseMul = std::min(openHat.releaseMul, std::exp(-1.0f / (0.003f * rate)));

    auto strike = [&](Common& c) {
        // Has to run before active is set, since last is meaningful only for a voice still
        // playing; a stale value from a finished one would click. last already includes any older
        // carry, so fast repeats stay continuous.
        c.carry = c.active ? c.last : 0.0f;
        c.carryMul = std::exp(-1.0f / (0.001f * rate));
        c.active = true;
        c.release = 1.0f;
        c.releaseMul = 1.0f;
    };
    switch (key) {
    case 36:
        strike(kick);
        kick.start(values[kKickTune], values[kKickDecay], values[kKickPunch] / 100.0f, gain, rate);
        break;
    case 37:
        strike(rim);
        rim.start(percRatio, gain, rate);
        break;
    case 38:
        strike(snare);
        snare.start(values[kSnareTune], values[kSnappy] / 100.0f, values[kSnareDecay], gain, rate);
        break;
    case 39:
        strike(clap);
        clap.start(values[kClapDecay], gain, rate);
        break;
    case 40:
    case 42: {
        retuneMetal();
        Hat& h = key == 40 ? closedHat : openHat;
        strike(h);
        h.start(tone, key == 40 ? values[kHatDecay] : values[kOpenDecay], gain, rate);
        break;
    }
    case 41:
    case 43:
    case 45: {
        // Keys 41, 43 and 45 map to toms 0, 1 and 2.
        int const i = (key - 41) / 2;
        Tone& t = toms[i];
        strike(t);
        t.phase = 0.0f;
        t.freq = kTomBase[i] * tomRatio;
        t.depth = 0.45f;
        t.pitchEnv = 1.0f;
        t.pitchMul = std::exp(-1.0f / (45.0f * 0.001f * rate));
        t.amp = gain;
        t.ampMul = std::exp(-6.9078f / (std::max(kTomDecay[i] * values[kTomsDecay], 0.5f) * 0.001f * rate));
        t.noiseEnv = 0.18f * gain;
        t.noiseEnvMul = std::exp(-1.0f / (5.0f * 0.001f * rate));
        t.lowpass.tune(3000.0f, rate);
        t.drive = 1.4f;
        // norm belongs to drive as 1 / T(drive), the relation Kick::start computes, so changing
        // one means changing the other.
        t.norm = 1.1010261f;
        break;
    }
    case 44:
        strike(cowbell);
        cowbell.start(percRatio, gain, rate);
        break;
    case 46:
        retuneMetal();
        strike(cymbal);
        cymbal.start(tone, values[kCymDecay], gain, rate);
        break;
    case 47: {
        Tone& t = perc;
        strike(t);
        t.phase = 0.0f;
        t.lowpass.tune(3000.0f, rate);
        // One voice plays either sound, so a strike sets all its fields. For the clave, depth and
        // noise are zero and their 1 ms times have no effect.
        bool const conga = values[kA12Sound] < 0.5f;
        t.freq = (conga ? 330.0f : 2500.0f) * percRatio;
        t.depth = conga ? 0.15f : 0.0f;
        t.pitchEnv = 1.0f;
        t.pitchMul = std::exp(-1.0f / ((conga ? 15.0f : 1.0f) * 0.001f * rate));
        t.amp = (conga ? 1.0f : 0.8f) * gain;
        t.ampMul = std::exp(-6.9078f / ((conga ? 230.0f : 70.0f) * 0.001f * rate));
        t.noiseEnv = conga ? 0.12f * gain : 0.0f;
        t.noiseEnvMul = std::exp(-1.0f / ((conga ? 2.0f : 1.0f) * 0.001f * rate));
        t.drive = conga ? 1.3f : 2.0f;
        t.norm = conga ? 1.1317264f : 1.0161290f;
        break;
    }
    default:
        break;
    }
}

void Drums::allNotesOff() {
    // Voices are faded rather than stopped: with a 3 ms time constant release passes kEnd after
    // about 28 ms, and endBlock then retires them.
    float const fade = std::exp(-1.0f / (0.003f * rate));
    eachVoice(*this, [&](Common& c) {
        if (c.active)
            c.releaseMul = std::min(c.releaseMul, fade);
    });
}

void Drums::renderMetal(int n) {
    for (int i = 0; i < n; ++i) {
        float sum = 0.0f;
        for (Metal& m : metal) {
            float q = m.phase + 0.5f;
            if (q >= 1.0f)
                q -= 1.0f;
            sum += (m.phase < 0.5f ? 1.0f : -1.0f) + blep(m.phase, m.inc) - blep(q, m.inc);
            m.phase += m.inc;
            if (m.phase >= 1.0f)
                m.phase -= 1.0f;
        }
        // Averaging the six squares keeps the sum near -1..1. metalBuf holds 64 samples, so n may
        // not exceed that.
        metalBuf[i] = sum / 6.0f;
    }
}

void Drums::endBlock() {
    auto check = [](Common& c, bool ended) {
        if (c.active && ended)
            c.active = false;
    };
    // end also flushes the voice's envelopes, so it is run once per chunk and only for voices in
    // use.
    if (kick.active)
        check(kick, kick.end());
    if (rim.active)
        check(rim, rim.end());
    if (snare.active)
        check(snare, snare.end());
    if (clap.active)
        check(clap, clap.end());
    if (closedHat.active)
        check(closedHat, closedHat.end());
    if (openHat.active)
        check(openHat, openHat.end());
    for (Tone& t : toms)
        if (t.active)
            check(t, t.end());
    if (perc.active)
        check(perc, perc.end());
    if (cowbell.active)
        check(cowbell, cowbell.end());
    if (cymbal.active)
        check(cymbal, cymbal.end());
    eachVoice(*this, [](Common& c) {
        if (std::fabs(c.carry) < 1e-7f)
            c.carry = 0.0f;
    });
}

void Drums::process(float* L, float* R, int n, Ctx const&) {
    // Output is added to what the channels hold, so silence means leaving them untouched.
    if (!sounding()) {
        level = levelTarget;
        drive = driveTarget;
        return;
    }
    for (int at = 0; at < n; at += 64) {
        // A block of 150 samples runs as 64, 64 and 22, which fits the fixed buffers.
        int const m = std::min(64, n - at);
        std::fill(mix, mix + m, 0.0f);
        if (closedHat.active || openHat.active || cymbal.active)
            renderMetal(m);
        if (kick.active)
            kick.render(mix, m, rate);
        if (rim.active)
            rim.render(mix, m, rate);
        if (snare.active)
            snare.render(mix, m, rate);
        if (clap.active)
            clap.render(mix, m);
        if (closedHat.active)
            closedHat.render(mix, metalBuf, m);
        if (openHat.active)
            openHat.render(mix, metalBuf, m);
        for (Tone& t : toms)
            if (t.active)
                t.render(mix, m, rate);
        if (perc.active)
            perc.render(mix, m, rate);
        if (cowbell.active)
            cowbell.render(mix, m);
        if (cymbal.active)
            cymbal.render(mix, metalBuf, m);
        // Retiring happens only between chunks, so a voice may run a few samples past its end.
        endBlock();
        for (int i = 0; i < m; ++i) {
            level += (levelTarget - level) * smoothCoef;
            drive += (driveTarget - drive) * smoothCoef;
            float const y = outputStage(mix[i], drive, level);
            L[at + i] += y;
            R[at + i] += y;
        }
    }
}

}  // namespace orvl::fx
