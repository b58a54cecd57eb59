#include "processes/ValueTexts.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "processes/WholeNumbers.h"

namespace orvl::fx {

namespace {

template <class... A>
std::string format(char const* pattern, A... args) {
    char buf[48];
    std::snprintf(buf, sizeof buf, pattern, args...);
    return buf;
}

}  // namespace

std::string fadeText(float value) {
    if (value >= 1000.0f)
        return format("%.1f s", static_cast<double>(value) / 1000.0);
    return format("%d ms", proc::rounded(value));
}

std::string cutoffText(float value) {
    if (value >= 1000.0f)
        return format("%.1f kHz", static_cast<double>(value) / 1000.0);
    return format("%d Hz", proc::truncated(value));
}

std::string fractionPct(float value) { return format("%d%%", proc::rounded(static_cast<double>(value) * 100.0)); }

std::string dbSigned(float value) { return format("%+d dB", proc::rounded(value)); }

std::string dbInt(float value) { return format("%d dB", proc::rounded(value)); }

std::string signedOrZero(float value) {
    int const v = proc::rounded(value);
    return v == 0 ? std::string("0") : format("%+d", v);
}

std::string pctText(float value) { return format("%d%%", proc::rounded(value)); }

ParamDef bpmParam(std::string name) {
    ParamDef p;
    p.name = std::move(name);
    p.lo = 20.0f;
    p.hi = 999.0f;
    p.def = 120.0f;
    p.kind = kCustom;
    p.curve = kCurveLinear;
    p.step = 0.5;
    p.format = [](float v) { return format("%.1f BPM", static_cast<double>(v)); };
    p.smooth = true;
    return p;
}

}  // namespace orvl::fx
