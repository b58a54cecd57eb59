#pragma once
// Classic Distortion Custom: a clipper shaped by the user, each half with
// its own clip level and soft knee, then a three-band EQ, on the Classic
// drive chain. Its page shows the shape or, on page 1, the EQ.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads only the View.

#include <array>

#include "fx/Dsp.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockDistCustom : public acvdrive::Distortion {
public:
    enum Param : int { kDryWet, kDrive, kPosSoft, kPosClip, kNegSoft, kNegClip, kLow, kMid, kHigh, kOutput, kCount };

    // The EQ bands LOW, MID and HIGH: designBiquad kind, frequency, Q.
    static constexpr float kHz[3] = {200.0f, 1000.0f, 4000.0f};
    static constexpr float kQ[3] = {0.7071f, 0.7f, 0.7071f};
    static constexpr int kKind[3] = {acvdrive::kLowShelf, acvdrive::kPeak, acvdrive::kHighShelf};
    static std::array<acvdrive::Range, kCount> const kRanges;

    // Where each half's knee starts (T) and how wide it is (W).
    struct Knee {
        float posStart = 0.2f, posWidth = 0.05f, negStart = 0.2f, negWidth = 0.05f;
    };
    // The knee of the +SOFT, +CLIP, -SOFT and -CLIP steps.
    static Knee kneeOf(int posSoft, int posClip, int negSoft, int negClip);
    // Linear up to the knee's start, then bending towards start + width.
    static float shape(float y, Knee const& knee);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    void draw(View& v) override;

private:
    acvdrive::Biquad eq_[3];
    acvdrive::Controls<kCount> steps_;
    float drive_ = 1.0f, output_ = 1.0f, mix_ = 1.0f;
    Knee knee_;
};

}  // namespace orvl::fx
