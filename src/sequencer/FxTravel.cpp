#include "sequencer/FxTravel.h"

#include <cmath>

namespace orvl {

namespace {

double clampInto(FxParam const& param, double v) {
    if (!(v > param.min))
        return param.min;  // a NaN counts as the bottom
    return v < param.max ? v : param.max;
}

bool geometric(FxParam const& param) { return param.logScale && param.min > 0; }

}  // namespace

double fxFromTravel(FxParam const& param, double travel) {
    // A NaN travel counts as the bottom, so no NaN reaches a plug-in.
    double const t = travel > 0 ? (travel < 1 ? travel : 1.0) : 0.0;
    double v;
    if (geometric(param))
        v = param.min * std::pow(param.max / param.min, t);
    else
        v = param.min + (param.max - param.min) * t;
    if (v < param.min)
        v = param.min;
    if (v > param.max)
        v = param.max;
    if (param.stepped)
        v = std::round(v);
    return v;
}

double fxToTravel(FxParam const& param, double value) {
    double const v = clampInto(param, value);
    if (!(param.max > param.min))
        return 0.0;
    if (geometric(param))
        return std::log(v / param.min) / std::log(param.max / param.min);
    return (v - param.min) / (param.max - param.min);
}

namespace fxk {

double stepped(FxParam const& param, double value, int detents) {
    if (param.stepped)
        return std::round(clampInto(param, value + detents));
    if (param.step > 0) {
        double const s = param.step;
        return clampInto(param, s * std::round((value + s * detents) / s));
    }
    // 200 detents cross the whole range: equal ratios on a logarithmic one.
    return fxFromTravel(param, fxToTravel(param, value) + detents / 200.0);
}

}  // namespace fxk

}  // namespace orvl
