#pragma once
// O2 Filter: a stereo multimode filter of 23 types built from a resonant and
// a fixed state-variable stage and two one-poles, after a saturation or
// lo-fi stage of six types, clean ("DCF") or saturating at its stage inputs
// ("VCF"), and an output level.
//
// set and process run on the audio thread and allocate nothing; set
// recomputes every coefficient on each call (a handful of powers and one
// tangent). draw on the UI thread reads only the View.

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/FilterKit.h"

namespace orvl::fx {

class StockFilter : public Dsp {
public:
    enum Param : int { kMode, kType, kSatType, kSatDrive, kCutoff, kResonance, kOutput, kCount };
    enum SatType : int { kResample, kBitCrush, kRectify, kHardClip, kDistort, kOverdrive };

    // CUTOFF FREQ's frequency: 55 x 363.63635^v Hz.
    static float cutoffHz(float v);
    // RESONANCE's quality: 0.707 x 28.288542^v.
    static float resonanceQ(float v);
    // The page's response of the DCF chain of `type` and the output level,
    // in dB at `hz`, for 44.1 kHz.
    static float responseDb(int type, float cutoff, float resonance, float output, float hz);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

private:
    float saturate(float x, int ch);
    template <bool Vcf>
    float filter(float x, int ch);
    template <bool Vcf>
    void run(float* io, int n, int ch);

    float rate_ = kDefaultRate;
    float output_ = 1.0f;
    float drive_ = 1.0f;
    float levels_ = 32768.0f;
    float step_ = 1.0f;
    float amount_ = 0.0f;
    int type_ = 0;
    int sat_ = kOverdrive;
    bool vcf_ = false;
    stock::Svf res_, fixed_;
    stock::OnePole first_, second_;
    acvdrive::DcBlocker dc_{0.995f};
    float phase_[2]{}, held_[2]{};
};

}  // namespace orvl::fx
