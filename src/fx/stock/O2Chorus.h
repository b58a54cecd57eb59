#pragma once
// The O2 chorus core both O2 choruses run: one mono delay line read by up
// to six voices, each voice's delay following a slow LFO at its own phase
// offset and rate, optionally blended with a shared fast LFO (the
// shimmer). The modulation is worked out once every eight samples and
// glided linearly in between. Also the O2 LFO rate law and its text, which
// the RATE controls of the choruses and the talk box share.
//
// prepare sizes the line (a reset at the same rate reuses it); run is the
// per-sample step on the audio thread and allocates nothing.

#include <string>

#include "fx/DelayLine.h"
#include "fx/EffectDef.h"
#include "fx/stock/ClassicMod.h"

namespace orvl::fx::o2 {

// 0.01 Hz at 0, 1 Hz at 0.5 (linear below), 10 Hz at 1.
float lfoRate(float x);
// "%.2f Hz", one decimal from 9.95 Hz up.
std::string fmtLfoRate(float x);
// A rate control on that law, default 0.5 (1.00 Hz).
ParamDef lfoRateParam(char const* name);

struct ChorusCore {
    static constexpr int kVoices = 6;

    DelayLine line;
    int voices = 3;
    bool triangle = false;
    float fastPhase = 0.0f;      // cycles
    float slowIncrement = 0.0f;  // cycles per sample
    float fastIncrement = 0.0f;
    float blend = 0.0f;  // the fast LFO's share, 0 .. 0.5
    float offset[kVoices]{}, gainL[kVoices]{}, gainR[kVoices]{}, rateMul[kVoices]{};
    float slowPhase[kVoices]{}, delay[kVoices]{}, step[kVoices]{};
    int tick = 0;     // 0: the next sample updates the modulation
    int running = 0;  // voices set by an update
    acvmod::Follower base, depth;  // samples

    // A line for `ms` of delay (plus the read's room), the 60 ms followers,
    // and every voice back to its start.
    void prepare(float sr, float ms);
    // One sample m into the line; the voices' sum for each side out.
    void run(float m, float baseTarget, float depthTarget, float& wetL, float& wetR);
};

}  // namespace orvl::fx::o2
