#pragma once
// Classic Tremolo and Tremolo Sync: one sine LFO, squared off by scaling
// and clipping as SIN->SQR rises, swings the gain of both channels alike.
// The synced variant steps through tempo divisions and follows the song
// position while the transport plays.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads the View and its constant rate setting.

#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/ClassicMod.h"

namespace orvl::fx {

namespace acvmod {

class Tremolo : public LfoEngine {
public:
    enum Param : int { kDryWet, kRate, kSquare, kCount };
    static std::vector<ParamDef> params(RateSpec const& rateSpec);

    // The gain at LFO sine s: between 1 - depth and 1.
    static float gainOf(float s, float depth, float squareness);

    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void draw(View& v) override;

private:
    float depth_ = 1.0f;
    float squareness_ = 1.0f;
};

}  // namespace acvmod

class StockTremolo : public acvmod::Tremolo {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::freeRate(20.0f);
    StockTremolo() { lfo_.rateSpec = kRate; }
};

class StockTremoloSync : public acvmod::Tremolo {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::syncedRate(6, 14);
    StockTremoloSync() { lfo_.rateSpec = kRate; }
};

}  // namespace orvl::fx
