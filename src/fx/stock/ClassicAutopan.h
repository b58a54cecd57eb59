#pragma once
// Classic Autopan and Autopan Sync: the input summed to mono and swept
// between the outputs by one sine LFO with a constant-power law, blended
// with the dry input. The synced variant steps through tempo divisions and
// follows the song position while the transport plays.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads the View and its constant rate setting.

#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/ClassicMod.h"

namespace orvl::fx {

namespace acvmod {

class Autopan : public LfoEngine {
public:
    enum Param : int { kDryWet, kRate, kCount };
    static std::vector<ParamDef> params(RateSpec const& rateSpec);

    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void draw(View& v) override;

private:
    float mix_ = 1.0f;
};

}  // namespace acvmod

class StockAutopan : public acvmod::Autopan {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::freeRate(20.0f);
    StockAutopan() { lfo_.rateSpec = kRate; }
};

class StockAutopanSync : public acvmod::Autopan {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::syncedRate(1, 15);
    StockAutopanSync() { lfo_.rateSpec = kRate; }
};

}  // namespace orvl::fx
