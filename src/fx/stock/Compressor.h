#pragma once
// "O2 Compressor": a stereo-linked feed-forward compressor with a soft knee,
// make-up gain and a dry/wet mix for parallel compression; its page shows
// the meter strip, the values and the transfer graph.
//
// set and process run on the audio thread; draw on the UI thread reads only
// the meters' shown copies and the View's values.

#include "fx/Dsp.h"
#include "fx/stock/Meters.h"
#include "fx/stock/O2Dynamics.h"

namespace orvl::fx {

class StockCompressor : public Dsp {
public:
    o2::Comp comp;
    dyn::Meters meters;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;
};

}  // namespace orvl::fx
