#pragma once
// The Classic band chain: N state-variable bands in series, each adding its
// low-, high- or band-pass to its input with a gain. One band is the engine
// of the Classic HP and LP shelving filters, four that of the Classic
// parametric EQs. A band's controls are read through its binding, fixed at
// construction; set recomputes a band only when its codes changed.
//
// set, process and tail run on the audio thread and allocate nothing; draw
// on the UI thread reads the View and the bindings, which never change.

#include <array>
#include <climits>
#include <cstdint>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"

namespace orvl::fx {

namespace acvfilt {

enum BandType : std::int32_t { kLowShelf = 0, kHighShelf = 1, kPeak = 2 };

// Which parameters drive a band (qParam -1: no Q control, code 0) and the
// codes its frequency spans.
struct Binding {
    std::int32_t type = kPeak;
    std::int32_t freqParam = 0, qParam = -1, gainParam = 0;
    std::int32_t loCode = 32986, hiCode = 65075;
};

template <int N>
class EqChain : public Dsp {
public:
    struct Band {
        std::int32_t type = kPeak;
        stock::Svf svf;
        std::int32_t freqCode = -1, qCode = -1;
        std::int32_t gainCode = INT_MIN;
        float gainDelta = 0.0f;  // linear gain - 1
        float ring = 0.1f;       // seconds
    };

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // The chain's level in dB at `hz` for the View's values, at 44.1 kHz.
    float responseDb(View const& view, float hz) const;
    // The four-band page: the graph of `response` (dB at a frequency) with a
    // marker per band, and the dials of the two bands of the View's page.
    template <class Response>
    void peq(View const& view, Response const& response) const;

    Band const& band(int i) const { return bands_[static_cast<std::size_t>(i)]; }

protected:
    using Pair = std::array<std::int32_t, 2>;
    explicit EqChain(std::array<Binding, N> const& bindings, std::array<Pair, 2> const& pageBands = {{{0, 1}, {2, 3}}});

private:
    std::array<Band, N> bands_;
    std::array<Binding, N> bindings_;
    float rate_ = kDefaultRate;
    std::array<Pair, 2> pageBands_;
};

extern template class EqChain<1>;
extern template class EqChain<4>;

}  // namespace acvfilt

class StockHpShelf : public acvfilt::EqChain<1> {
public:
    StockHpShelf() : EqChain({acvfilt::Binding{acvfilt::kHighShelf, 0, 1, 2, 32986, 65075}}) {}
};

class StockLpShelf : public acvfilt::EqChain<1> {
public:
    StockLpShelf() : EqChain({acvfilt::Binding{acvfilt::kLowShelf, 0, 1, 2, 32986, 65075}}) {}
};

class StockPeq2Shelf : public acvfilt::EqChain<4> {
public:
    StockPeq2Shelf()
        : EqChain({acvfilt::Binding{acvfilt::kLowShelf, 0, -1, 6, 32986, 50964},
                   acvfilt::Binding{acvfilt::kPeak, 1, 4, 7, 39183, 57375},
                   acvfilt::Binding{acvfilt::kPeak, 2, 5, 8, 43832, 61810},
                   acvfilt::Binding{acvfilt::kHighShelf, 3, -1, 9, 48233, 65075}},
                  {{{0, 3}, {1, 2}}}) {}
};

class StockPeq4 : public acvfilt::EqChain<4> {
public:
    StockPeq4()
        : EqChain({acvfilt::Binding{acvfilt::kPeak, 0, 4, 8, 32986, 50964},
                   acvfilt::Binding{acvfilt::kPeak, 1, 5, 9, 39183, 57375},
                   acvfilt::Binding{acvfilt::kPeak, 2, 6, 10, 43832, 61810},
                   acvfilt::Binding{acvfilt::kPeak, 3, 7, 11, 48233, 65075}}) {}
};

}  // namespace orvl::fx
