#pragma once
// O2 Half Speed: the input recorded all the time and, in loops of a tempo
// length, each loop's audio played back from the loop's start at 1/1.5,
// 1/2 or 1/4 of its speed; each new loop jumps back to the live input
// with an equal-power crossfade. While the transport plays the loops lie on
// the song's grid, while stopped they run from when the effect came on.
// Switching fades over musical lengths; high- and low-pass filters can
// colour the slowed signal and, with BAND on, replace only their band of
// the dry signal.
//
// prepare allocates the two 20-second rings (a reset at the same rate
// clears and reuses them, on the audio thread); set and process run on the
// audio thread and allocate nothing; draw on the UI thread reads the View
// and four display values (tempo, bar, song position, playing) that the
// audio side stores as relaxed atomics.

#include <atomic>
#include <cstdint>

#include "fx/DelayLine.h"
#include "fx/Dsp.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/O2Kit.h"

namespace orvl::fx {

class StockHalfSpeed : public Dsp {
public:
    enum Param : int { kOn, kLength, kMode, kFadeIn, kFadeOut, kLoopFade, kHpf, kLpf, kBand, kMix, kCount };

    static int lengthOf(float value);  // 0 .. 14
    static int modeOf(float value);    // 0 .. 2
    // A loop length in beats with `bar` beats to the bar (at least 0.25).
    static double loopBeatsOf(int length, double bar);
    static float factorOf(int mode);
    // The new and the old tap's gain at crossfade progress 0 .. 1.
    static void tapGains(float crossfade, float& newGain, float& oldGain);
    static std::string loopFadeText(float value);
    static std::string filterText(float value, bool offAtTop);

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override;
    bool hasView() const override { return true; }
    void draw(View& v) override;

    std::size_t ringSize() const { return ring_[0].size(); }
    double loopLength() const { return loopLength_; }
    double lag() const { return lag_; }
    float gain() const { return gain_; }
    float crossfade() const { return crossfade_; }
    bool active() const { return active_; }

private:
    // A fade's step per sample for a FADE IN / FADE OUT value.
    float fadeStep(float value, float secondsPerBeat) const;
    // Loop beats, samples and length, and the crossfade step, from the length
    // index and the bar.
    void remakeLoop();
    float read(int ch, double delay) const;

    // A high-pass and a low-pass in series, each only while on; one pair
    // colours the slowed signal, the other cuts the dry band it replaces.
    struct Filters {
        stock::Svf high, low;
        float run(float x, int ch, bool highOn, bool lowOn) {
            if (highOn) {
                high.tick(x, ch);
                x = high.hp;
            }
            if (lowOn) {
                low.tick(x, ch);
                x = low.lp;
            }
            return x;
        }
    };

    DelayLine ring_[2];
    Filters wet_, band_;
    float rate_ = kDefaultRate;
    float gain_ = 0.0f;
    float fadeInStep_ = 0.01f, fadeOutStep_ = 0.01f;
    float lagStep_ = 0.5f;
    float mix_ = 1.0f;
    float crossfade_ = 1.0f, crossfadeStep_ = 0.01f;
    float hpfHz_ = -1.0f, lpfHz_ = -1.0f;
    double loopPos_ = 0.0;
    double loopLength_ = 88200.0;
    double lag_ = 0.0, oldLag_ = 0.0;
    double samplesPerBeat_ = 22050.0;
    double loopBeats_ = 4.0;
    double loopSamples_ = 88200.0;
    double beatsPerBar_ = 4.0;
    double longestLoop_ = 1e9;
    float loopFade_ = 10.0f;  // ms
    int length_ = 11;
    std::int64_t loopCycle_ = o2::kNoCycle;
    bool on_ = true, active_ = false, highOn_ = false, lowOn_ = false, bandOn_ = false, reset_ = true;
    std::atomic<float> tempo_{0.0f}, bar_{0.0f}, songPos_{0.0f};
    std::atomic<bool> playing_{false};
};

}  // namespace orvl::fx
