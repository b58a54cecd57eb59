#pragma once
// "Orvelin Utility": level trim, balance and mid/side width.

#include "fx/Dsp.h"

namespace orvl::fx {

class Utility : public Dsp {
public:
    float gain = 1.0f;     // linear factor
    float balance = 0.0f;  // -1 .. 1
    float width = 1.0f;    // side factor

    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

}  // namespace orvl::fx
