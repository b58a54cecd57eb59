#pragma once
// "Orvelin Reverb": eight damped combs and four allpasses per channel, in
// three room sizes.

#include <cstddef>
#include <vector>

#include "fx/Dsp.h"

namespace orvl::fx {

class Reverb : public Dsp {
public:
    struct Line {
        std::vector<float> buf;
        std::size_t length = 8;  // in use, at most buf.size()
        std::size_t index = 0;
        float store = 0.0f;  // the comb's damping filter
    };

    Line combL[8], combR[8];
    Line allL[4], allR[4];
    int sizeIndex = -1;
    float rate = 44100.0f;
    float feedback = 0.84f;
    float damp = 0.2f;
    float mix = 0.3f;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
};

}  // namespace orvl::fx
