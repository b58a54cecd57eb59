#pragma once
// One parameter of an effect or instrument as its plug-in lists it: the
// range, scale and step that automation, the Q-Links and the knobs move it by.

#include <cstdint>
#include <string>

namespace orvl {

struct FxParam {
    std::uint32_t id = 0;
    std::string name;
    std::string module;
    double min = 0.0;
    double max = 1.0;  // always above min
    double def = 0.0;  // the value a fresh instance reported when listed
    bool stepped = false;
    bool logScale = false;
    double step = 0.0;  // encoder step, 0 = none
    // The plug-in lets the host automate it; only such parameters are offered
    // as automation and Q-Link targets. Its own page may set any listed one.
    bool automatable = true;
};

}  // namespace orvl
