#include "sequencer/FxTravel.h"

#include <cmath>

namespace orvl {

double fxFromTravel(FxParam const& param, double travel) {
    // A NaN travel counts as the bottom, so no NaN reaches a plug-in.
    double const t = travel > 0 ? (travel < 1 ? travel : 1.0) : 0.0;
    double v;
    if (param.logScale && param.min > 0)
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

}  // namespace orvl
