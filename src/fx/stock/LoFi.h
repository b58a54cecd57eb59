#pragma once
// "O2 Lo-Fi": a degrader that clips, rectifies and adds noise that follows
// the signal, then holds samples at a reduced rate and quantises them to a
// bit depth, with optional low-passes before and after against aliasing, a
// 10 Hz DC blocker and the mix. An LFO (seven shapes, free or locked to the
// song position) and an envelope follower move the reduced rate in
// octaves. Its page has two screens: the crushed test tone, and the LFO and
// envelope shapes.
//
// set and process run on the audio thread and allocate nothing; draw on the
// UI thread reads only the View (its preview lists live for one draw).

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/ClassicDrive.h"

namespace orvl::fx {

class StockLoFi : public Dsp {
public:
    enum Param : int {
        kBitDepth, kClip, kRectify, kNoiseMod, kSampleRate, kAntiAlias, kPreFilter, kPostFilter, kLfoSync,
        kLfoRate, kLfoWave, kLfoDepth, kEnvAttack, kEnvRelease, kEnvDepth, kMix, kCount
    };
    enum Wave : int { kSine, kTri, kSaw, kSquare, kMorse, kSampleHold, kRandom };

    // The LFO at phase p (0 .. 1) of one cycle, with the random values the
    // last two draws gave for S&H and Random.
    static float lfoValue(int wave, float p, float previousRandom, float currentRandom);
    // The free rate of LFO RATE in Hz: 0.01 at 0, 1 at 0.5, 10 at 1.
    static float freeRate(float v);
    static float bitsOf(float v) { return v * v * 15.0f + 1.0f; }
    static float baseRateOf(float v);
    // LFO RATE's text: the division while LFO SYNC is on, else the free rate.
    static std::string rateText(float const* values);

    StockLoFi();
    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    // A list of samples drawn one pixel apart from `left`, plain ("text-dim")
    // and times `gain` ("accent"), around the middle of a band `height` high.
    static void shape(View const& v, std::vector<float> const& samples, float gain, float left, float top,
                      float height);
    // The LFO preview: two cycles of LFO WAVE with fixed random values.
    static void lfoShape(View const& v, float const* values);

    float reducedRate() const { return reducedRate_; }
    float lfoPhase() const { return lfoPhase_; }
    float currentRandom() const { return random_[1]; }
    float levels() const { return levels_; }

private:
    // The LFO, the modulated rate and the filters, once every 16 frames.
    void control(int frame, Ctx const& c);
    void drawRandom();
    float noiseStep();

    stock::Svf pre_, post_;
    acvdrive::DcBlocker dc_;
    std::uint32_t noise_ = 0x01234567u;
    float rate_ = kDefaultRate;
    float levels_ = 32768.0f, step_ = 1.0f / 32768.0f;
    float clipGain_ = 1.0f, rectify_ = 0.0f, noiseAmount_ = 0.0f;
    float baseRate_ = 50000.0f, preFactor_ = 0.5f, postFactor_ = 1.0f;
    float lfoIncrement_ = 0.0f, lfoDepth_ = 0.0f, envDepth_ = 0.0f;
    float attack_ = 0.0f, release_ = 0.0f, mix_ = 1.0f;
    float holdPhase_ = 0.0f, held_[2]{};
    float lfoPhase_ = 0.0f, lfoValue_ = 0.0f;
    float random_[2]{};  // the previous and the current draw
    float envelope_ = 0.0f;
    float reducedRate_ = 50000.0f, filterRate_ = -1.0f;
    float releaseSeconds_ = 1.0f;
    int wave_ = kSine, countdown_ = 0;
    bool antiAlias_ = false, sync_ = false;
    float divisionBeats_ = 1.0f;
    std::int64_t lastCycle_ = std::numeric_limits<std::int64_t>::min();

    static constexpr std::int64_t kNoCycle = std::numeric_limits<std::int64_t>::min();
};

}  // namespace orvl::fx
