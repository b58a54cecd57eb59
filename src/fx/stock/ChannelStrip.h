#pragma once
// "O2 Channel Strip": a desk channel in one effect. A resonant high-pass, a
// gate with hold and denoise, a compressor with knee and mix, a low cut, a
// four-band equaliser (low shelf or bell, two bells, high shelf or bell), a
// high cut and the output gain, in that order; six screens of controls.
//
// set and process run on the audio thread and allocate nothing; set designs
// a filter only when its values changed, and a stage that is switched on
// starts from cleared states. draw on the UI thread reads the meters' shown
// copies, the rate the curve is drawn for and the View's values.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/Meters.h"
#include "fx/stock/O2Dynamics.h"

namespace orvl::fx {

namespace strip {

enum Param : int {
    kHpfCutoff, kHpfReso,
    kGateThresh, kGateAttack, kGateHold, kGateRelease, kGateDepth, kDenoise, kDenoiseThr,
    kCompThresh, kCompRatio, kCompKnee, kCompAttack, kCompRelease, kCompOutput, kCompMix,
    kLoCutFreq, kLoCutType, kLoCut,
    kLowFreq, kLowGain, kLowQ, kLowType, kLow,
    kLoMidFreq, kLoMidGain, kLoMidQ, kLoMid,
    kHiMidFreq, kHiMidGain, kHiMidQ, kHiMid,
    kHighFreq, kHighGain, kHighQ, kHighType, kHigh,
    kHiCutFreq, kHiCutType, kHiCut,
    kEqOutput, kGain,
    kCount
};

// One screen of the page: its name and two columns of {parameter, label}.
struct Cell {
    int param;
    char const* label;
};
struct Screen {
    char const* name;
    std::vector<Cell> columns[2];
};
// The six screens; a screen outside 0 .. 5 is screen 5.
Screen const& screen(int index);
// The cursor's walk: screen by screen, column by column, top to bottom.
std::vector<std::uint32_t> cursorOrder();

// A cut filter: a one-pole, then one or two biquads, by slope 0 "6 dB" ..
// 3 "24 dB".
struct Cut {
    bool lowPass = false;
    float g = 0.0f;        // the one-pole's
    float s[2]{};          // its states
    stock::Biquad b1, b2;
    std::int32_t type = -1;  // the slope it was made for
    float freq = -1.0f;

    void design(float hz, int slope, float rate);
    float run(float x, int ch);
    void clear();
};

// An equaliser band: bell (3), low shelf (4) or high shelf (5).
struct Band {
    stock::Biquad f;
    std::int32_t code = 3;
    float freq = -1.0f, q = -1.0f, gain = 1000000000.0f;
    bool active = false;
};

// The equaliser's response (the high-pass, the cuts, the active bands and
// EQ OUTPUT) in dB at a frequency, for a full list of values at a rate,
// designed as set designs them.
class Response {
public:
    Response(float const* values, float rate);
    float db(float hz) const;

private:
    float rate_;
    float outputDb_;
    bool hpf_;
    stock::Biquad hp_;
    bool lowCut_, highCut_;
    Cut low_, high_;
    std::array<Band, 4> bands_;
};

}  // namespace strip

class StockChannelStrip : public Dsp {
public:
    dyn::Meters meters;
    stock::Biquad hp;
    float hpHz = -1.0f, hpQ = -1.0f;
    bool hpOn = false;
    o2::Gate gate;
    o2::Comp comp;
    strip::Cut lowCut, highCut;
    bool lowCutOn = false, highCutOn = false;
    std::array<strip::Band, 4> bands;  // LOW, LO MID, HI MID, HIGH
    float outGain = 1.0f;
    float tailSeconds = 0.3f;
    std::atomic<float> curveRate{kDefaultRate};  // the rate the page's curve is drawn for

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return tailSeconds; }
    bool hasView() const override { return true; }
    void draw(View& v) override;
};

}  // namespace orvl::fx
