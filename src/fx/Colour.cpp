/*
 * Runs stereo audio through three colouring effects and describes each one for its factory. Tape
 * and Vinyl send the signal through a short delay whose length sways, then filter it and add
 * noise; Vintage holds and rounds samples, then saturates them. prepare clears the state and
 * resets a cached setting, which makes the next set design the filters again, so set must run
 * between prepare and process.
 */
#include "fx/Colour.h"

#include <algorithm>
#include <cmath>

#include "fx/Entries.h"

namespace orvl::fx {

namespace {

constexpr double kFlatQ = 0.7071;

// Whole frames of 30 ms, exact for whole rates, and at least 4.
std::size_t lineFrames(float sr) {
    // At 48000 this gives 1440 frames. The minimum of 4 keeps DelayLine::hold valid, because it
    // subtracts 2 from an unsigned length.
    return std::max<std::size_t>(static_cast<std::size_t>(std::floor(static_cast<double>(sr) * 3.0 / 100.0)), 4);
}

}  // namespace

void Tape::prepare(float sr) {
    left.prepare(lineFrames(sr));
    right.prepare(lineFrames(sr));
    toneL.clear();
    toneR.clear();
    hissState.clear();
    slow.reset();
    fast.reset();
    hissFilter = kit::design::highPass(std::fmin(0.49 * sr, 3000.0), kFlatQ, sr);
    cachedSaturation = -1.0f;
}

void Tape::set(float const* p, Ctx const& c) {
    // Saturation 0 to 100 becomes a drive of 1 to 5; the default 40 gives 2.6 and, below, a cutoff
    // of 13600 Hz.
    drive = 1.0f + p[0] * 4.0f / 100.0f;
    if (p[0] != cachedSaturation) {
        tone = kit::design::lowPass(kit::limitCutoff(16000.0f - p[0] * 6000.0f / 100.0f, c.sr), kFlatQ, c.sr);
        cachedSaturation = p[0];
    }
    wow = p[1] / 100.0f;
    noise = p[2] / 100.0f;
}

// Audio thread.
void Tape::process(float* L, float* R, int n, Ctx const& c) {
    if (left.size() == 0)
        return;
    float const sr = c.sr;
    slow.setAngle(3.7699115f / sr);  // 0.6 Hz
    fast.setAngle(47.12389f / sr);   // 7.5 Hz
    slow.renormalise();
    fast.renormalise();
    // Brings a peak of 1 back to about 1 at any drive; drive is at least 1, so the divisor stays
    // off 0.
    float const norm = 1.0f / std::tanh(drive);
    for (int i = 0; i < n; ++i) {
        float const s1 = slow.next();
        float const s2 = fast.next();
        left.write(L[i]);
        right.write(R[i]);
        // The lines are written first, so a distance of 1 would be the current sample and the
        // resting 3 is two frames late. At full wow and 48000 the sway adds at most 81.6 frames of
        // the 1440.
        float const d = 3.0f + sr * wow * (0.0015f * (0.5f + 0.5f * s1) + 0.0002f * (0.5f + 0.5f * s2));
        float const pl = left.read(d), pr = right.read(d);
        // The squared term makes the curve lopsided, which adds even harmonics: at drive 1, inputs
        // 1 and -1 reach tanh as 1.05 and -0.95.
        float const vl = std::tanh(drive * pl + 0.05f * pl * pl) * norm;
        float const vr = std::tanh(drive * pr + 0.05f * pr * pr) * norm;
        float const h = hissState.run(hissFilter, gen.next()) * noise * 0.01f;
        L[i] = toneL.run(tone, vl) + h;
        R[i] = toneR.run(tone, vr) + h;
    }
}

void Vintage::prepare(float) {
    // No choice is -1, so the next set cannot return early. A phase of 1 makes the first frame
    // take a sample at once instead of playing the cleared hold.
    type = -1;
    phase = 1.0f;
    heldL = heldR = shapedL = shapedR = 0.0f;
    outL.clear();
    outR.clear();
    ringL.clear();
    ringR.clear();
    shelfL.clear();
    shelfR.clear();
}

void Vintage::set(float const* p, Ctx const& c) {
    int const t = std::isfinite(p[0]) ? static_cast<int>(p[0]) : 0;
    if (t == type)
        return;
    type = t;
    shelfOn = ringOn = false;
    float const sr = c.sr;
    float cutoff = 15000.0f;
    switch (t) {
    case 1:  // MPC3000: no hold
        holdRate = sr;
        levels = 32768.0f;
        drive = 1.15f;
        cutoff = 18000.0f;
        shelf = kit::design::lowShelf(kit::limitCutoff(90.0f, sr), 1.5, sr);
        shelfOn = true;
        break;
    case 2:  // SP1200
    case 3:  // SP1200 Ring
        holdRate = 26040.0f;
        levels = 2048.0f;
        drive = 1.2f;
        cutoff = 13000.0f;
        if (t == 3) {
            ring = kit::design::lowPass(kit::limitCutoff(9000.0f, sr), 3.0, sr);
            ringOn = true;
        }
        break;
    default:  // MPC60
        holdRate = 40000.0f;
        levels = 2048.0f;
        drive = 1.3f;
        break;
    }
    out = kit::design::lowPass(kit::limitCutoff(cutoff, sr), kFlatQ, sr);
}

// Audio thread.
void Vintage::process(float* L, float* R, int n, Ctx const& c) {
    // Capped because the loop subtracts at most 1 from phase per frame: a 40000 Hz hold at 32000
    // would step by 1.25 and let phase grow without end.
    float const step = std::fmin(holdRate / c.sr, 1.0f);
    float const norm = 1.0f / std::tanh(drive);
    auto take = [this](float x) {
        float const v = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
        return kit::roundHalfAway(levels * v) / levels;
    };
    for (int i = 0; i < n; ++i) {
        phase += step;
        // For 26040 Hz at 48000 the step is 0.5425: from 1, phase reaches 1.5425, 1.085, 0.6275
        // and 1.17, so the third frame repeats the second's sample.
        if (phase >= 1.0f) {
            phase -= 1.0f;
            heldL = take(L[i]);
            heldR = take(R[i]);
            shapedL = std::tanh(heldL * drive);
            shapedR = std::tanh(heldR * drive);
        }
        float yl = outL.run(out, norm * shapedL);
        float yr = outR.run(out, norm * shapedR);
        if (ringOn) {
            yl = 0.7f * ringL.run(ring, yl);
            yr = 0.7f * ringR.run(ring, yr);
        }
        if (shelfOn) {
            yl = shelfL.run(shelf, yl);
            yr = shelfR.run(shelf, yr);
        }
        L[i] = yl;
        R[i] = yr;
    }
}

void Vinyl::prepare(float sr) {
    left.prepare(lineFrames(sr));
    right.prepare(lineFrames(sr));
    toneL.clear();
    toneR.clear();
    rumbleL.clear();
    rumbleR.clear();
    pop = 0.0f;
    osc.reset();
    rumble = kit::design::highPass(std::fmin(0.49 * sr, 40.0), kFlatQ, sr);
    cachedTone = -1.0f;
}

void Vinyl::set(float const* p, Ctx const& c) {
    if (p[0] != cachedTone) {
        // Equal turns give equal frequency ratios: 0, 50 and 100 give 2500, about 7071 and 20000
        // Hz.
        auto const fc = static_cast<float>(2500.0 * std::pow(8.0, p[0] / 100.0));
        tone = kit::design::lowPass(kit::limitCutoff(fc, c.sr), kFlatQ, c.sr);
        cachedTone = p[0];
    }
    crackle = p[1] / 100.0f;
    wow = p[2] / 100.0f;
}

// Audio thread.
void Vinyl::process(float* L, float* R, int n, Ctx const& c) {
    if (left.size() == 0)
        return;
    float const sr = c.sr;
    osc.setAngle(3.4557521f / sr);  // 0.55 Hz
    osc.renormalise();
    // A click starts on average 360 x crackle^2 times a second.
    float const chance = crackle * crackle * 6.0f / sr * 60.0f;
    for (int i = 0; i < n; ++i) {
        float const s = osc.next();
        left.write(L[i]);
        right.write(R[i]);
        float const d = 2.0f + sr * 0.002f * wow * (0.5f + 0.5f * s);
        float const yl = rumbleL.run(rumble, toneL.run(tone, left.read(d)));
        float const yr = rumbleR.run(rumble, toneR.run(tone, right.read(d)));
        float const u1 = gen.next();
        float click = pop;
        // Maps noise from -1 to 1 onto 0 to 1, so chance is the probability per frame: 0.000675 at
        // crackle 0.3 and 48000, about 32 clicks a second.
        if (chance > 0.5f * u1 + 0.5f)
            click = gen.next() * 0.35f * crackle;
        float const u3 = gen.next();
        // Leaves 60 percent for the next frame, so a click of 0.1 goes on as 0.06, 0.036 and so
        // on.
        pop = click * 0.6f;
        float const hiss = click + crackle * 0.004f * u3;
        L[i] = hiss + yl;
        R[i] = hiss + yr;
    }
}

}  // namespace orvl::fx

using namespace orvl::fx;

orvl::fx::EffectDef const& orvl_effect_tape() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.tape";
        d.name = "Orvelin Tape";
        d.feature = "distortion";
        d.order = 200;
        d.params = {pct("SATURATION", 0.0f, 100.0f, 40.0f), pct("WOW", 0.0f, 100.0f, 20.0f),
                    pct("NOISE", 0.0f, 100.0f, 15.0f)};
        d.make = dsp<Tape>();
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_vintage() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.vintage";
        d.name = "Orvelin Vintage";
        d.feature = "distortion";
        d.order = 180;
        // The position in this list is the number Vintage::set switches on, so reordering the
        // names means renumbering its cases.
        d.params = {choice("TYPE", {"MPC60", "MPC3000", "SP1200", "SP1200 Ring"}, 0.0f)};
        d.make = dsp<Vintage>();
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_vinyl() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.vinyl";
        d.name = "Orvelin Vinyl";
        d.feature = "distortion";
        d.order = 190;
        d.params = {pct("TONE", 0.0f, 100.0f, 50.0f), pct("CRACKLE", 0.0f, 100.0f, 30.0f),
                    pct("WOW", 0.0f, 100.0f, 20.0f)};
        d.make = dsp<Vinyl>();
        return d;
    }();
    return def;
}
