#pragma once
// O2 Fuzz-Wah: a biased fuzz (rational soft clipper, DC blocker, tone
// low-pass, output level) and a wah (a resonant state-variable filter swept
// between two frequency and resonance settings by a pedal), in either order,
// each with its own mix and switch; the pedal moves with a tempo-locked LFO
// or an envelope follower. A last dry/wet mix closes the chain.
//
// set and process run on the audio thread and allocate nothing; the library
// calls of the wah run once per 16 samples. draw and travel on the UI thread
// read only the View's values.

#include <cstdint>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/FilterKit.h"

namespace orvl::fx {

class StockFuzzWah : public Dsp {
public:
    enum Param : int {
        kMix, kOrder, kFuzz, kFuzzMix, kDrive, kTone, kOutput, kWah, kWahMix, kPedal, kMinFreq, kMaxFreq, kMinReso,
        kMaxReso, kFilterMode, kModMode, kRate, kDepth, kCount
    };

    // The wah's response in dB at `hz` with the pedal at `position`, from the
    // eighteen values, at 44.1 kHz (0 while the wah is off).
    static float wahDb(float const* values, float position, float hz);
    // The pedal-travel panel of the Modulation page in (x, y, w, h).
    static void travel(View const& view, float const* values, float x, float y, float w, float h);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return envelopeMode_ ? 1.09 : 0.25; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

    double lfoPhase() const { return phase_; }
    float envelope() const { return envelope_; }
    stock::Svf const& wahFilter() const { return svf_; }

private:
    void updateCoefficients(int i, Ctx const& c);
    float fuzz(float u, int ch);
    float wah(float u, int ch);

    float rate_ = kDefaultRate;
    float mix_ = 1.0f, fuzzMix_ = 1.0f;
    float drive_ = 10.0f, output_ = 1.0f, wahMix_ = 1.0f;
    float pedal_ = 0.5f, depth_ = 0.0f;
    float minHz_ = 428.0f, maxHz_ = 2073.0f, minReso_ = 0.55f, maxReso_ = 0.33f;
    float offset_ = 0.0f;
    float quarters_ = 1.0f;
    bool wahFirst_ = false, fuzzOn_ = false, wahOn_ = true, envelopeMode_ = false;
    int filterMode_ = 1;
    int untilUpdate_ = 0;
    stock::OnePole tone_;
    acvdrive::DcBlocker dc_{0.995f};
    stock::Svf svf_{0.1f, 1.4142f, 0.86849284f, 0.086849287f, 0.0086849285f};
    float glideG_ = 0.0f, glideK_ = 0.0f;
    int glideLeft_ = 0;
    double phase_ = 0.0;
    float increment_ = 0.0f;
    float envelope_ = 0.0f;
    float attack_ = 1.0f, release_ = 0.01f;
};

}  // namespace orvl::fx
