#pragma once
// The Classic delay engine behind eight Classic delays: one line per channel
// (one fed by the mono sum in the mono variants) read at a fractional delay
// that glides to its target, a feedback path through the Classic saturator
// and one of four treatments (a damping one-pole, a resonant low-pass or
// high-pass on the repeats, or an analog band limit on everything entering
// the line), and a dry/wet crossfade. Four constants make the variants.
//
// Also the description every Classic delay is built from, and the Classic
// delays' parameters.
//
// prepare sizes the lines (a second prepare at the same rate clears them in
// place); set and process run on the audio thread and allocate nothing;
// draw on the UI thread reads only the View.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/DelayLines.h"
#include "fx/stock/Faceplate.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace acvdelay {

// The whole numbers the Classic delays read their values as: a percent as
// 0 .. 1 in hundredths, a time in milliseconds, a note division's index.
inline float pct(float v) { return static_cast<float>(acvdrive::acvValue(v, 0, 100)) * 0.01f; }
inline int msStep(float v) { return acvdrive::acvValue(v, 2, 2000); }
inline int noteStep(float v) {
    int const n = acvdrive::acvValue(v, 6, 14);
    return n < 0 ? 0 : n;
}

// The parameters they share: DRY/WET, a time of 2 to 2000 ms and a note
// division "1" to "1/16."; the times reach set unsmoothed, the delays glide
// them themselves.
ParamDef dryWet();
ParamDef timeMs(char const* name, float def);
ParamDef timeNote(float def);

// The defaults that show 100 ms, 500 ms and "1/4".
inline constexpr float kMs100 = 0.049049f;
inline constexpr float kMs500 = 0.249249f;
inline constexpr float kQuarterNote = 0.375f;

// Parameters 0 .. n - 1 in rows of four: the banks of a one-section page.
std::vector<std::vector<std::int32_t>> rowsOfFour(int n);

// A Classic delay's description: category "delay", the sections laid out on
// the faceplate, the summary the value text of parameter `summaryOf`.
EffectDef describe(char const* id, char const* name, std::int32_t order, std::vector<ParamDef> params,
                   DspFactory make, std::vector<acvplate::Section> const& sections, int summaryOf);

class Echo : public Dsp {
public:
    enum Treatment : std::int32_t { kDamping = 0, kLowPass = 1, kHighPass = 2, kAnalog = 3 };

    void prepare(float rate) override;
    void set(float const* values, Ctx const& ctx) override;
    void process(float* left, float* right, int frames, Ctx const& ctx) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& view) override;

    double currentDelay() const { return delay_.current; }
    double targetDelay() const { return delay_.target; }
    double glideCoefficient() const { return delay_.coef; }
    std::size_t lineSize() const { return line_[0].size(); }
    stock::Biquad const& filter(int which) const { return which == 1 ? filter1_ : filter2_; }

protected:
    Echo(bool stereo, bool synced, bool ramp, std::int32_t treatment)
        : stereo_(stereo), synced_(synced), ramp_(ramp), treatment_(treatment) {}

private:
    bool stereo_;
    bool synced_;
    bool ramp_;
    std::int32_t treatment_;
    float rate_ = kDefaultRate;
    float mix_ = 0.5f;
    float feedback_ = 0.25f;
    float damping_ = 1.0f;
    float dampState_[2]{};
    std::int32_t lastCutoff_ = -1, lastRes_ = -1, lastRamp_ = -1;
    DelayLine line_[2];
    stock::Glide delay_;
    stock::Biquad filter1_, filter2_;
};

}  // namespace acvdelay

class StockDelayMono : public acvdelay::Echo {
public:
    StockDelayMono() : Echo(false, false, false, kDamping) {}
};
class StockDelayMonoSync : public acvdelay::Echo {
public:
    StockDelayMonoSync() : Echo(false, true, false, kDamping) {}
};
class StockDelayStereo : public acvdelay::Echo {
public:
    StockDelayStereo() : Echo(true, false, false, kDamping) {}
};
class StockDelaySync : public acvdelay::Echo {
public:
    StockDelaySync() : Echo(true, true, false, kDamping) {}
};
class StockDelayLp : public acvdelay::Echo {
public:
    StockDelayLp() : Echo(true, false, false, kLowPass) {}
};
class StockDelayHp : public acvdelay::Echo {
public:
    StockDelayHp() : Echo(true, false, false, kHighPass) {}
};
class StockDelayAnalog : public acvdelay::Echo {
public:
    StockDelayAnalog() : Echo(true, false, false, kAnalog) {}
};
class StockDelayAnalogSync : public acvdelay::Echo {
public:
    StockDelayAnalogSync() : Echo(true, true, true, kAnalog) {}
};

}  // namespace orvl::fx
