#pragma once
// "O2 Pumper": side-chain pumping without a side chain. A volume envelope
// repeats once per note value (SPEED), locked to the song position while
// the sequence plays and running on at the current tempo while it is
// stopped: from the trigger (moved by TRIG OFFSET) it ducks linearly over
// ATTACK TIME, holds for HOLD TIME and recovers over RELEASE TIME along a
// curve REL SHAPE bends; DEPTH scales the duck.
//
// set and process run on the audio thread and allocate nothing; draw on the
// UI thread reads the published playhead, tempo and bar length, the meters'
// shown copies and the View's values.

#include <atomic>
#include <cstdint>

#include "fx/Dsp.h"
#include "fx/stock/Meters.h"

namespace orvl::fx {

namespace pumper {

enum Param : int { kDepth, kAttackTime, kHoldTime, kReleaseTime, kRelShape, kTrigOffset, kSpeed, kCount };

// SPEED's note values, "Bar" .. "1/32T", and a cycle's length in quarter
// notes for each (index 0, a bar: the given bar length, at least 0.25).
char const* speedName(int index);
double cycleBeats(int index, double barBeats);
// The index SPEED's value stands for, 0 .. 10.
int speedIndex(float v);
// TRIG OFFSET in milliseconds, -100 .. +100 on a square curve.
double offsetMs(float v);
// How many cycles of `beats` quarter notes the page's window shows: the
// fewest that last a beat.
int windowCycles(double beats);

// The duck at v samples (or shares) into the cycle, 0 .. 1.
float duck(float v, float attack, float hold, float release, float invAttack, float invRelease, float shape);

}  // namespace pumper

class StockPumper : public Dsp {
public:
    float rate = kDefaultRate;
    double phase = 0.0;         // samples into the cycle
    double cycleLen = 22050.0;  // samples, at least 64
    double trigOffset = 0.0;    // samples
    double beatLen = 22050.0;
    double cycleBeats = 1.0;
    double barBeats = 4.0;  // the bar length the cycle was made for
    double trigOffsetMs = 0.0;
    float depth = 0.8f;
    float attackLen = 1.0f, holdLen = 0.0f, releaseLen = 1.0f;
    float invAttack = 1.0f, invRelease = 1.0f;
    float relShape = 0.0f;
    float attackFrac = 0.0f, holdFrac = 0.0f, releaseFrac = 1.0f;
    std::int32_t speed = 0;
    std::atomic<float> tempo{0.0f};
    std::atomic<float> barBeatsShown{0.0f};
    std::atomic<float> viewPhase{0.0f};
    std::int32_t viewCycle = 0;
    dyn::Meters meters;

    void prepare(float sr) override;
    void set(float const* p, Ctx const& c) override;
    void process(float* L, float* R, int n, Ctx const& c) override;
    double tail() const override { return 0.05; }
    bool hasView() const override { return true; }
    void draw(View& v) override;

private:
    // The trigger offset and the three segments for the current cycle.
    void segments();
};

}  // namespace orvl::fx
