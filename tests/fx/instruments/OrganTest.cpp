// The drawbar organ's engine through its Dsp: the key-to-wheel table, the
// wheels' tuning, one drawbar's sine and level, key counting and the
// single-trigger percussion, the rotor speeds, the speaker at DEPTH 0, the
// idle state and its counters.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/Organ.h"

namespace orvl::fx::test {
namespace {

using namespace organ;

EffectDef const& def() { return *orvl_effect_organ(); }

// The wheel is the sounding note minus 24, after whole octaves have brought the note into 24 to
// 114. Key 127 with kBar1 is 127 + 36 = 163, which drops by twelves through 115, still one too
// high, to 103 and so wheel 79. Key 114 with kBar4 is 126, which folds back to 114 and shares
// wheel 90 with kBar8.
TEST(Organ, KeysFoldIntoTheWheelRange) {
    struct Case {
        int key, bar, wheel;
    } const cases[] = {
        {0, kBar16, 0},    // note -12 folds up to 24
        {127, kBar1, 79},  // note 163 folds down to 103
        {60, kBar8, 36},   {60, kBar16, 24}, {60, kBar513, 43}, {60, kBar1, 72},
        {114, kBar8, 90},  {114, kBar4, 90}, {23, kBar8, 11},   {24, kBar16, 0},
    };
    Organ const organ;
    for (Case const& c : cases)
        EXPECT_EQ(static_cast<int>(organ.keyWheel[c.key][c.bar]), c.wheel) << "key " << c.key << " bar " << c.bar;
}

// wheelStep is the phase advance per sample with 2^32 as one full turn, so step * rate / 2^32
// gives Hz. At 48000 Hz, 440 Hz takes a step of about 39370534. Wheel 45 is note 69, the 440 Hz
// reference.
TEST(Organ, WheelsAreTunedEquallyTempered) {
    struct Case {
        int wheel;
        double hz;
    } const cases[] = {{0, 32.7032}, {45, 440.0}, {90, 5919.911}};
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        Fx fx(def(), rate);
        Organ const& o = fx.as<Organ>();
        for (Case const& c : cases)
            EXPECT_NEAR(cents(o.wheelStep[c.wheel] * static_cast<double>(rate) / 4294967296.0, c.hz), 0.0, 0.01)
                << rate << " wheel " << c.wheel;
    }
}

// The tone-wheel signal of one held key (before the speaker), after its
// attack, straight from control.
std::vector<float> wheels(Fx& fx, int key, std::size_t frames) {
    // The buffer length must be a whole number of sub-blocks, because the last control() call
    // still renders a full kSubBlock from its position. The first 4800 frames are dropped to leave
    // the attack out of the measurement.
    Organ& o = fx.as<Organ>();
    fx.dsp->noteOn(key, 1.0f);
    std::vector<float> out(frames + 4800, 0.0f);
    for (std::size_t at = 0; at < out.size(); at += kSubBlock)
        o.control(kSubBlock, out.data() + at);
    return {out.begin() + 4800, out.end()};
}

// Each setting below 8 is 3 dB quieter: 7 gives 0.09 * 10^(-3/20), about 0.0637, and 1 lies 21 dB
// down at about 0.0080. Setting 0 is silence and not one more step of 3 dB.
TEST(Organ, OneDrawbarIsOneSineAtTheKeysPitch) {
    struct Case {
        float setting;
        double amplitude;
    } const cases[] = {{8, 0.09}, {7, 0.09 * std::pow(10.0, -3.0 / 20.0)}, {1, 0.09 * std::pow(10.0, -21.0 / 20.0)},
                       {0, 0.0}};
    for (int key : {33, 69, 100}) {
        for (Case const& c : cases) {
            SCOPED_TRACE(testing::Message() << "key " << key << " 8' at " << c.setting);
            Fx fx(def(), 48000.0f);
            // All the bars are cleared first, so that the defaults of the others add no sines of
            // their own.
            for (int j = 0; j < kBars; ++j)
                fx.values[static_cast<std::size_t>(j)] = 0.0f;
            fx.set(kBar8, c.setting);
            std::vector<float> const out = wheels(fx, key, 9600);
            double const hz = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            EXPECT_NEAR(lineAt(out, hz, 48000.0, 0, 9600), c.amplitude, 1e-4);
            // lineAt sees only the wanted frequency. A pure sine has an RMS of its amplitude over
            // the square root of 2, about 0.0636 at setting 8, so any further tone or noise would
            // raise this figure.
            EXPECT_NEAR(rms(out), c.amplitude / std::sqrt(2.0), 1e-4) << "nothing else";
            // At setting 0 there are no crossings, crossingHz returns 0 and the logarithm in
            // cents() would be minus infinity.
            if (c.amplitude > 0.0) {
                EXPECT_NEAR(cents(crossingHz(out, 48000.0), hz), 0.0, 0.5);
            }
        }
    }
}

// heldCount counts keys and not presses, so the second note-on leaves it at 1 and only keyHolds
// grows. activeCount also covers keys that are still fading, which is why it drops later than
// heldCount.
TEST(Organ, AKeyNeedsAsManyNoteOffsAsNoteOns) {
    Fx fx(def());
    Organ& o = fx.as<Organ>();
    fx.dsp->noteOn(60, 1.0f);
    fx.dsp->noteOn(60, 1.0f);
    EXPECT_EQ(o.heldCount, 1);
    EXPECT_EQ(o.activeCount, 1);
    fx.dsp->noteOff(60);
    EXPECT_EQ(o.heldCount, 1) << "still held once";
    fx.dsp->noteOff(60);
    EXPECT_EQ(o.heldCount, 0);
    fx.dsp->noteOff(60);
    EXPECT_EQ(o.keyHolds[60], 0) << "an extra note-off is ignored";
    EXPECT_EQ(o.activeCount, 1) << "releasing";
    play(fx, 4410, {});
    EXPECT_EQ(o.activeCount, 0) << "released through its envelope";
}

// The hold count stops at 255. If it wrapped at 256, 300 presses would leave 300 - 256 = 44, and
// the key would be released after 44 note-offs while 254 must still leave it held.
TEST(Organ, AFloodOfNoteOnsCannotReleaseAHeldKey) {
    Fx fx(def());
    fx.set(kPercussion, 1);
    Organ& o = fx.as<Organ>();
    for (int i = 0; i < 300; ++i)
        fx.dsp->noteOn(60, 1.0f);
    EXPECT_EQ(o.keyHolds[60], 255);
    EXPECT_EQ(o.heldCount, 1);
    for (int i = 0; i < 254; ++i)
        fx.dsp->noteOff(60);
    EXPECT_EQ(o.heldCount, 1) << "held until the count runs out";
    fx.dsp->noteOff(60);
    EXPECT_EQ(o.heldCount, 0);
    // The strike must have decayed to exactly 0 first, or the next check could not tell a new
    // strike from the old one. A heldCount stuck above 0 would keep key 64 from striking.
    play(fx, 88200, {});
    ASSERT_EQ(o.percEnv, 0.0f);
    fx.dsp->noteOn(64, 1.0f);
    EXPECT_EQ(o.percEnv, 1.0f) << "the percussion strikes again";
}

// The steps share one organ and depend on their order. Key 64 is still down when 67 arrives, so
// releasing the first key alone does not arm the percussion again; it takes both releases before
// 72.
TEST(Organ, PercussionStrikesOnlyWhenNoKeyWasHeld) {
    struct Step {
        char const* what;
        int key;
        bool on;
        bool strikes;
    } const steps[] = {
        {"first key", 60, true, true},
        {"second key over it", 64, true, false},
        {"release the first", 60, false, false},
        {"a third while one is held", 67, true, false},
        {"release both", 64, false, false},
        {"", 67, false, false},
        {"a key after all were up", 72, true, true},
    };
    Fx fx(def());
    fx.set(kPercussion, 2);
    Organ& o = fx.as<Organ>();
    for (Step const& s : steps) {
        SCOPED_TRACE(s.what);
        play(fx, 2205, {});  // 50 ms: the strike decays
        // Read after the pause and right before the event, with no frames rendered in between, so
        // an event that does not strike must leave the value exactly as it was.
        float const before = o.percEnv;
        if (s.on)
            fx.dsp->noteOn(s.key, 1.0f);
        else
            fx.dsp->noteOff(s.key);
        if (s.strikes)
            EXPECT_EQ(o.percEnv, 1.0f);
        else
            EXPECT_EQ(o.percEnv, before);
    }
}

// With every drawbar at 0 only the percussion can sound, at twice the 440 Hz of key 69. The key
// stays down and the long decay is chosen, so the strike is still audible when the percussion is
// switched off.
TEST(Organ, PercussionOffSilencesADecayingStrike) {
    Fx fx(def(), 48000.0f);
    for (int j = 0; j < kBars; ++j)
        fx.values[static_cast<std::size_t>(j)] = 0.0f;
    fx.set(kPercussion, 1).set(kPercDecay, 1);
    std::vector<float> const struck = wheels(fx, 69, 960);
    EXPECT_GT(lineAt(struck, 880.0, 48000.0, 0, 960), 0.01) << "the second harmonic";
    fx.set(kPercussion, 0);
    Organ& o = fx.as<Organ>();
    std::vector<float> out(64, 0.0f);
    for (std::size_t at = 0; at < out.size(); at += kSubBlock)
        o.control(kSubBlock, out.data() + at);
    // The first 16 samples are left out, as the level may still be falling there.
    EXPECT_LT(peakOf(out, 16), 1e-7f) << "from the next sub-block on";
}

TEST(Organ, AllNotesOffReleasesWithoutAClick) {
    Fx fx(def());
    Organ& o = fx.as<Organ>();
    fx.dsp->noteOn(60, 1.0f);
    fx.dsp->noteOn(64, 1.0f);
    play(fx, 4410, {});
    // The click of the two presses has to be fully gone, so that any value above 0 after
    // allNotesOff() could only come from the release itself.
    ASSERT_EQ(o.clickEnv, 0.0f);
    fx.dsp->allNotesOff();
    EXPECT_EQ(o.clickEnv, 0.0f);
    EXPECT_EQ(o.heldCount, 0);
    fx.dsp->noteOn(67, 1.0f);
    fx.dsp->noteOff(67);
    // Nothing is rendered between the two calls, so the click has not decayed: 0.42 * 0.4 = 0.168.
    EXPECT_NEAR(o.clickEnv, 0.42f * 0.4f, 1e-6f) << "a press and a release click";
}

TEST(Organ, TheRotorsReachTheirSpeedsWithTheirTimeConstants) {
    struct Case {
        char const* what;
        float from, to;
        bool horn;
        double from0, target, tc;
    } const cases[] = {
        {"horn speeds up", 0, 1, true, 0.83, 6.7, 0.32},  {"horn brakes", 1, 0, true, 6.7, 0.83, 0.55},
        {"drum speeds up", 0, 1, false, 0.67, 5.8, 1.4}, {"drum brakes", 1, 0, false, 5.8, 0.67, 1.8},
    };
    float const rate = 48000.0f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fx fx(def(), rate);
        Organ& o = fx.as<Organ>();
        fx.set(kSpeed, c.from);
        // Twenty seconds is over eleven of the longest time constant, 1.8 s, so the rotor is at
        // from0 well within the tolerance.
        play(fx, static_cast<std::size_t>(rate * 20), {});  // settled (to float resolution)
        ASSERT_NEAR(c.horn ? o.hornRate : o.drumRate, c.from0, 5e-3);
        fx.set(kSpeed, c.to);
        play(fx, static_cast<std::size_t>(std::lround(c.tc * rate)), {});
        // The share of the way covered. When braking, both differences are negative, so it still
        // runs from 0 to 1.
        double const moved = ((c.horn ? o.hornRate : o.drumRate) - c.from0) / (c.target - c.from0);
        EXPECT_NEAR(moved, 1.0 - std::exp(-1.0), 0.002);
        // The page reads the Shown copies, so they must follow the engine's own rates.
        EXPECT_NEAR(c.horn ? o.hornRateShown.load() : o.drumRateShown.load(), c.horn ? o.hornRate : o.drumRate, 1e-6);
    }
}

TEST(Organ, AtDepthZeroBothChannelsCarryTheSameSignal) {
    Fx fx(def(), 48000.0f);
    fx.set(kDepth, 0).set(kSpeed, 1);
    std::vector<float> L(4096, 0.0f), R(4096, 0.0f);
    fx.dsp->noteOn(60, 1.0f);
    fx.dsp->noteOn(67, 1.0f);
    ScopedFlushToZero ftz;
    for (std::size_t at = 0; at < L.size(); at += 256)
        fx.dsp->process(L.data() + at, R.data() + at, 256, fx.ctx);
    // Two silent channels would be equal too, so sound is checked first.
    EXPECT_GT(peakOf(L), 0.01f);
    EXPECT_EQ(L, R);

    // The same engine at its default depth must differ between the channels, which shows that the
    // equality above comes from kDepth.
    Fx deep(def(), 48000.0f);
    deep.set(kSpeed, 1);
    std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
    deep.dsp->noteOn(60, 1.0f);
    for (std::size_t at = 0; at < l.size(); at += 256)
        deep.dsp->process(l.data() + at, r.data() + at, 256, deep.ctx);
    EXPECT_NE(l, r) << "the microphones hear the rotors differently";
}

TEST(Organ, GoesIdleAfterTheSpeakerTailWhileTheRotorsTurnOn) {
    Fx fx(def(), 44100.0f);
    Organ& o = fx.as<Organ>();
    play(fx, 4410, {{0, 60, 1.0f}, {2205, 60, 0.0f}});
    ScopedFlushToZero ftz;
    // Blocks go on being rendered until the quiet frames pass 512.
    std::size_t quietBlocks = 0;
    // The limit of 400 blocks makes an organ that never goes idle fail the check below instead of
    // looping for ever.
    for (int block = 0; block < 400 && !o.idle; ++block) {
        std::vector<float> l(100, 0.25f), r(100, -0.25f);
        fx.dsp->process(l.data(), r.data(), 100, fx.ctx);
        if (o.idleFrames > 0)
            ++quietBlocks;
    }
    ASSERT_TRUE(o.idle);
    // Blocks one to five bring the quiet count to 100, 200, 300, 400 and 500, none above 512. The
    // sixth passes it and sets idle, and is counted here as well.
    EXPECT_EQ(quietBlocks, 6u) << "five blocks of tail (500 frames), the sixth passes 512";
    for (int block = 0; block < 3; ++block) {
        float const horn = o.hornAngle.load(), drum = o.drumAngle.load();
        // process() adds to its buffers, so an idle organ must leave these values exactly as they
        // are. The opposite signs would also show up a copied or swapped channel.
        std::vector<float> l(256, 0.25f), r(256, -0.25f);
        fx.dsp->process(l.data(), r.data(), 256, fx.ctx);
        for (std::size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE(l[i] == 0.25f && r[i] == -0.25f) << i;
        EXPECT_NE(o.hornAngle.load(), horn);
        EXPECT_NE(o.drumAngle.load(), drum);
    }
    fx.dsp->noteOn(60, 1.0f);
    std::vector<float> l(256, 0.0f), r(256, 0.0f);
    fx.dsp->process(l.data(), r.data(), 256, fx.ctx);
    EXPECT_FALSE(o.idle);
    EXPECT_GT(peakOf(l), 1e-3f) << "a note wakes it";
}

// No note is ever played, so every block is quiet. The count must stop at kTailFrames + 1, the
// smallest value past the tail, and not grow with the 2048000 frames rendered here.
TEST(Organ, TheIdleCountStopsJustPastTheTail) {
    Fx fx(def(), 44100.0f);
    Organ& o = fx.as<Organ>();
    std::vector<float> l(1024), r(1024);
    for (int block = 0; block < 2000; ++block) {
        fx.dsp->process(l.data(), r.data(), 1024, fx.ctx);
        ASSERT_LE(o.idleFrames, kTailFrames + 1) << block;
    }
    EXPECT_EQ(o.idleFrames, kTailFrames + 1);
    EXPECT_TRUE(o.idle);
}

// While idle nothing sounds, so a new volume can be taken over in one step. While sounding, it has
// to glide to avoid a jump in the signal.
TEST(Organ, AVolumeChangeWhileIdleTakesEffectAtOnce) {
    Fx fx(def(), 44100.0f);
    Organ& o = fx.as<Organ>();
    play(fx, 2048, {});
    ASSERT_TRUE(o.idle);
    fx.set(kVolume, 0);
    fx.dsp->noteOn(60, 1.0f);
    // A single frame is enough to tell the two apart: a ramp from the old level could not have
    // landed on exactly 1.0, which is 0 dB.
    play(fx, 1, {});
    EXPECT_EQ(o.level, 1.0f) << "no ramp after silence";
    fx.set(kVolume, -12);
    play(fx, 16, {});
    // The target is 10^(-12/20), about 0.251, so after 16 frames the level must still be near 1.
    // The second rendered next gives it time to arrive.
    EXPECT_GT(o.level, 0.9f) << "a ramp while sounding";
    play(fx, 44100, {});
    EXPECT_NEAR(o.level, std::pow(10.0f, -12.0f / 20.0f), 1e-4f);
}

}  // namespace
}  // namespace orvl::fx::test
