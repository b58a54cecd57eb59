#pragma once
// Classic Decimator: a sample-and-hold at a rate from 44100 Hz down to 71
// Hz (the same in hertz at every host rate), the held value optionally
// truncated to 4 to 23 bits, mixed with the input. No filtering.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads only the View.

#include <string>

#include "fx/Dsp.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockDecimatorClassic : public Dsp {
public:
    enum Param : int { kDryWet, kDecim, kBitReduc, kCount };

    // The held rate of DECIM's step k (0 .. 100): x^4 x 44100 Hz, x = 1 -
    // 0.008 k; its fourth power alone is the hold step at 44.1 kHz.
    static float holdShare(int k);
    // "5715 Hz": the held rate rounded.
    static std::string holdText(int k);
    // BITREDUC's bit count, 4 .. 33.
    static int bitsOf(float value);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.05; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

private:
    acvdrive::HoldClock clock_;
    float scale_ = 0.0f, unscale_ = 0.0f;  // 2^(bits - 1) and its inverse; 0: not truncated
    float mix_ = 1.0f;
    float held_[2]{};
};

}  // namespace orvl::fx
