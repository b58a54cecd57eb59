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
    return withStep(number(std::move(name), 20.0f, 999.0f, 120.0f,
                           [](float v) { return format("%.1f BPM", static_cast<double>(v)); }),
                    0.5);
}

}  // namespace orvl::fx
