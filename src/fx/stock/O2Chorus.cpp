/*
 * Turns one mono sample per call into a stereo chorus signal. Each call writes the line, and every
 * eighth one also moves the LFOs and sets a new delay target per voice; all calls glide the delays
 * and sum the taps through the voices' gains. prepare has to run first, as it sizes the line and
 * clears the phases.
 */
#include "fx/stock/O2Chorus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fx/stock/O2Kit.h"

namespace orvl::fx::o2 {

namespace {

float frac(float x) { return x - std::floor(x); }

}  // namespace

float lfoRate(float x) {
    // Value and slope meet at 0.5; at 1 the cubic gives 1 + 0.5 * (1.98 + 16.02) = 10 Hz.
    float const a = x - 0.5f;
    if (x < 0.5f)
        return 1.0f + 1.98f * a;
    return 1.0f + a * (1.98f + 64.08f * a * a);
}

std::string fmtLfoRate(float x) {
    float const hz = lfoRate(x);
    char buf[24];
    std::snprintf(buf, sizeof buf, x < 0.5f || hz < 9.95f ? "%.2f Hz" : "%.1f Hz", hz);
    return buf;
}

ParamDef lfoRateParam(char const* name) {
    return pOwn(name, 0.5f, fmtLfoRate);
}

void ChorusCore::prepare(float sr, float ms) {
    line.prepareRing(static_cast<std::uint32_t>(sr * ms / 1000.0f) + 16);
    // Followers step once per eight samples, hence sr * 0.125.
    base.coef = depth.coef = 1.0f - std::exp(-1000.0f / (sr * 0.125f * 60.0f));
    base.snap = depth.snap = true;
    std::fill(std::begin(slowPhase), std::end(slowPhase), 0.0f);
    std::fill(std::begin(delay), std::end(delay), 0.0f);
    std::fill(std::begin(step), std::end(step), 0.0f);
    tick = 0;
    running = 0;
    fastPhase = 0.0f;
}

void ChorusCore::run(float m, float baseTarget, float depthTarget, float& wetL, float& wetR) {
    line.write(m);
    // Voices added between updates stay silent until the next update places them.
    int reading = std::min(voices, running);
    if (tick != 0) {
        tick = (tick + 1) & 7;
    } else {
        float const b = base.next(baseTarget);
        float const d = depth.next(depthTarget);
        fastPhase = frac(fastPhase + 8.0f * fastIncrement);
        for (int i = 0; i < voices; ++i) {
            slowPhase[i] = frac(slowPhase[i] + 8.0f * slowIncrement * rateMul[i]);
            float const s = frac(slowPhase[i] + offset[i]);
            float const slow = triangle ? 4.0f * std::fabs(frac(s + 0.75f) - 0.5f) - 1.0f : acvmod::lfoSine(s);
            float mod = slow;
            if (blend > 0.0f)
                mod = blend * acvmod::lfoSine(frac(fastPhase + offset[i])) + (1.0f - blend) * slow;
            float const target = b + d * (0.5f + 0.5f * mod);
            if (i < running) {
                step[i] = (target - delay[i]) / 8.0f;
            } else {
                // A new voice starts on its target instead of sweeping up from zero.
                delay[i] = target;
                step[i] = 0.0f;
            }
        }
        tick = 1;
        running = voices;
        reading = voices;
    }
    float l = 0.0f, r = 0.0f;
    for (int i = 0; i < reading; ++i) {
        delay[i] += step[i];
        float const y = line.cubic(std::max(delay[i], 1.0f));
        l += gainL[i] * y;
        r += gainR[i] * y;
    }
    wetL = l;
    wetR = r;
}

}  // namespace orvl::fx::o2
