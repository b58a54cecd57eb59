#include "fx/stock/O2Dynamics.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "fx/stock/Blocks.h"
#include "fx/stock/Params.h"

namespace orvl::fx::o2 {

namespace {

float fromDb(float db) { return std::pow(10.0f, db / 20.0f); }

std::string roundedText(float v, char const* unit) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%ld %s", std::lround(v), unit);
    return buf;
}

}  // namespace

ParamDef row(char const* name, float def, std::function<std::string(float)> text) {
    return withStep(number(name, 0.0f, 1.0f, def, std::move(text)), 0.01);
}

// ---- Compressor ----

float compThresholdDb(float v) { return 60.0f * v - 60.0f; }
float compAttackMs(float v) { return std::pow(3000.000244f, v) * 0.0001f * 1000.0f; }
float compReleaseMs(float v) { return std::pow(400.0f, v) * 0.01f * 1000.0f; }

std::vector<ParamDef> compRows(std::array<char const*, 7> const& names, std::array<float, 7> const& defaults) {
    return {
        row(names[kCompThreshold], defaults[kCompThreshold], [](float v) { return levelText(compThresholdDb(v)); }),
        row(names[kCompRatio], defaults[kCompRatio], ratioText),
        stock::pPct(names[kCompKnee], defaults[kCompKnee]),
        row(names[kCompAttack], defaults[kCompAttack], [](float v) { return timeText(compAttackMs(v)); }),
        row(names[kCompRelease], defaults[kCompRelease], [](float v) { return timeText(compReleaseMs(v)); }),
        row(names[kCompOutput], defaults[kCompOutput], [](float v) { return levelText(30.0f * v); }),
        stock::pPct(names[kCompMix], defaults[kCompMix]),
    };
}

CompCurve compCurve(float const* p) {
    return {compThresholdDb(p[kCompThreshold]), 0.99f * p[kCompRatio], 24.0f * p[kCompKnee],
            fromDb(30.0f * p[kCompOutput]), p[kCompMix]};
}

float staticReduction(float over, float slope, float knee) {
    if (2.0f * over >= knee)
        return slope * over;
    if (2.0f * over <= -knee)
        return 0.0f;
    float const u = over + knee / 2.0f;
    return slope * (u * u) / (2.0f * knee);
}

float compOut(CompCurve const& c, float inDb) {
    float const e = std::pow(10.0f, -staticReduction(inDb - c.threshold, c.slope, c.knee) / 20.0f);
    float const g = c.mix * e * c.makeup + (1.0f - c.mix);
    return inDb + 20.0f * std::log10(g > 0.000000001f ? g : 0.000000001f);
}

void Comp::prepare(float sr) {
    rate = sr;
    reduction = 0.0f;
    blockMax = 0.0f;
}

void Comp::set(float const* p) {
    CompCurve const c = compCurve(p);
    threshold = c.threshold;
    slope = c.slope;
    knee = c.knee;
    kneeStart = std::exp2((threshold - knee / 2.0f) / 6.0206f);
    float const a = compAttackMs(p[kCompAttack]);
    attackCoef = a > 0.0f ? std::exp(-1.0f / (a * 0.001f * rate)) : 0.0f;
    releaseSeconds = std::pow(400.0f, p[kCompRelease]) * 0.01f;
    releaseCoef = releaseSeconds > 0.0f ? std::exp(-1.0f / (releaseSeconds * 1000.0f * 0.001f * rate)) : 0.0f;
    makeup = c.makeup;
    mix = c.mix;
}

void Comp::tick(float& l, float& r) {
    float const x = std::fmax(std::fabs(l), std::fabs(r));
    float g = 0.0f;
    if (x > kneeStart)
        g = staticReduction(std::log2(x) * 6.0206f - threshold, slope, knee);
    if (reduction < g) {
        reduction = g + attackCoef * (reduction - g);
    } else {
        reduction = g + releaseCoef * (reduction - g);
        if (reduction < 0.000001f)
            reduction = 0.0f;
    }
    float const e = reduction > 0.0001f ? std::exp2(-reduction / 6.0206f) : 1.0f;
    if (reduction > blockMax)
        blockMax = reduction;
    float const gain = mix * e * makeup + (1.0f - mix);
    l = stock::o2Safety(gain * l);
    r = stock::o2Safety(gain * r);
}

// ---- Gate ----

float gateLevelDb(float v) { return 120.0f * v - 120.0f; }
float gateAttackMs(float v) { return 0.01f * std::pow(100000.0f, v); }
float gateReleaseMs(float v) { return std::pow(3000.0f, v); }
float gateDepthDb(float v) { return 120.0f * v; }

std::vector<ParamDef> gateRows(std::array<char const*, 7> const& names, std::array<float, 7> const& defaults) {
    auto const level = [](float v) { return levelText(gateLevelDb(v)); };
    return {
        row(names[kGateThreshold], defaults[kGateThreshold], level),
        row(names[kGateAttack], defaults[kGateAttack], [](float v) { return timeText(gateAttackMs(v)); }),
        row(names[kGateHold], defaults[kGateHold], [](float v) { return roundedText(1000.0f * v, "ms"); }),
        row(names[kGateRelease], defaults[kGateRelease], [](float v) { return timeText(gateReleaseMs(v)); }),
        row(names[kGateDepth], defaults[kGateDepth], [](float v) { return roundedText(-120.0f * v, "dB"); }),
        stock::pOnOff(names[kGateDenoise], defaults[kGateDenoise]),
        row(names[kGateDenoiseThr], defaults[kGateDenoiseThr], level),
    };
}

float gateOut(float thresholdDb, float depthDb, float inDb) { return inDb >= thresholdDb ? inDb : inDb - depthDb; }

void Gate::prepare(float sr) {
    rate = sr;
    env = 0.0f;
    gain = 1.0f;
    denoiseMix = 0.0f;
    lpL = lpR = 0.0f;
    holdLeft = 0;
    open = true;
    blockMin = 1.0f;
    envDecay = std::exp(-1.0f / (sr * 0.04f));
    denoiseUp = 1.0f - std::exp(-1.0f / (sr * 0.05f));
    denoiseDown = 1.0f - std::exp(-1.0f / (sr * 0.002f));
    lpCoef = 1.0f - std::exp(-9424.778f / sr);
}

void Gate::set(float const* p) {
    float const t = gateLevelDb(p[kGateThreshold]);
    openLevel = fromDb(t);
    closeLevel = fromDb(t - 6.0f);
    float const samples = gateAttackMs(p[kGateAttack]) * 0.001f * rate;
    attackStep = 1.0f / (samples > 1.0f ? samples : 1.0f);
    float const holdMs = 1000.0f * p[kGateHold];
    holdSamples = static_cast<std::int32_t>(holdMs * 0.001f * rate);
    float const releaseMs = gateReleaseMs(p[kGateRelease]);
    floorGain = fromDb(-gateDepthDb(p[kGateDepth]));
    releaseMul = std::pow(floorGain, 1.0f / (releaseMs * 0.001f * rate));
    denoise = p[kGateDenoise] > 0.5f;
    denoiseLevel = fromDb(gateLevelDb(p[kGateDenoiseThr]));
    float const close = closeLevel > 0.000000001f ? closeLevel : 0.000000001f;
    tailSec = 0.04f * std::log(4.0f / close) + (holdMs + releaseMs) / 1000.0f + 0.35f + 0.05f;
}

void Gate::tick(float& l, float& r) {
    float w = std::fmax(std::fabs(l), std::fabs(r));
    if (env >= w)
        w = env * envDecay;
    if (w < 1e-12f)
        w = 0.0f;
    env = w;

    bool rise = true;
    if (open) {
        if (w >= closeLevel) {
            holdLeft = holdSamples;
        } else if (holdLeft < 1) {
            open = false;
            rise = false;
        } else {
            holdLeft -= 1;
        }
    } else if (w >= openLevel) {
        open = true;
        holdLeft = holdSamples;
    } else {
        rise = false;
    }
    if (rise) {
        float const up = gain + attackStep;
        gain = up < 1.0f ? up : 1.0f;
    } else {
        float const down = gain * releaseMul;
        gain = down > floorGain ? down : floorGain;
    }
    if (gain < blockMin)
        blockMin = gain;

    lpL += lpCoef * (l - lpL);
    lpR += lpCoef * (r - lpR);
    float const target = denoise && w < denoiseLevel ? 1.0f : 0.0f;
    denoiseMix += (target - denoiseMix) * (denoiseMix < target ? denoiseUp : denoiseDown);
    if (denoiseMix > 0.0001f) {
        l = gain * (l + denoiseMix * (lpL - l));
        r = gain * (r + denoiseMix * (lpR - r));
    } else {
        l = gain * l;
        r = gain * r;
    }
}

}  // namespace orvl::fx::o2
