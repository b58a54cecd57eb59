#pragma once
// Classic Phaser 1, Phaser 2 and Phaser Sync: per channel a chain of
// first-order all-pass stages whose break frequency one sine LFO sweeps
// exponentially between two frequencies, the chain's output fed back into
// its input and averaged with the dry signal. The LFO is read once per
// sub-block of up to 16 frames and the coefficients glide linearly between.
// Phaser 2 runs six stages with feedback and sweeps the right channel a
// quarter cycle ahead; the synced variant follows the song position while
// the transport plays.
//
// set and process run on the audio thread and allocate nothing; draw on
// the UI thread reads the View and the variant's constants.

#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/ClassicMod.h"

namespace orvl::fx {

namespace acvmod {

class Phaser : public LfoEngine {
public:
    enum Param : int { kDryWet, kRate, kCount };
    static std::vector<ParamDef> params(RateSpec const& rateSpec);

    // 2^r by a cubic on the fraction and the exponent's whole part.
    static float pow2(float r);
    // The all-pass coefficient at LFO phase `phase`.
    float coefficientAt(float phase) const;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return tail_; }
    void draw(View& v) override;

protected:
    // A variant's constants.
    struct Config {
        int stages = 4;
        float lowHz = 200.0f, highHz = 3000.0f;
        float feedback = 0.0f;
        float rightOffset = 0.0f;  // cycles
    };
    void configure(RateSpec const& rateSpec, Config const& config) {
        lfo_.rateSpec = rateSpec;
        config_ = config;
    }

private:
    void runChannel(float* x, int n, int ch, float step);

    Config config_;
    float mix_ = 1.0f;
    float octaves_ = 1.0f;
    float tail_ = 0.25f;
    float coef_[2]{}, step_[2]{};
    float memory_[2][8]{};
    float feedbackMemory_[2]{};
    bool first_ = true;
};

}  // namespace acvmod

class StockPhaser1 : public acvmod::Phaser {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::freeRate(10.0f);
    StockPhaser1() { configure(kRate, {4, 200.0f, 3000.0f, 0.0f, 0.0f}); }
};

class StockPhaser2 : public acvmod::Phaser {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::freeRate(10.0f);
    StockPhaser2() { configure(kRate, {6, 100.0f, 4000.0f, 0.5f, 0.25f}); }
};

class StockPhaserSync : public acvmod::Phaser {
public:
    static constexpr acvmod::RateSpec kRate = acvmod::syncedRate(6, 14);
    StockPhaserSync() { configure(kRate, {4, 200.0f, 3000.0f, 0.0f, 0.0f}); }
};

}  // namespace orvl::fx
