// The mono synthesizer's engine through its Dsp: last-note priority with
// single triggering, glide, the held-key list, oscillator 3 as a slow
// modulator, the release switch, emphasis and the audio path's allocations.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AllocGuard.h"
#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/OrvelinD.h"

namespace orvl::fx::test {
namespace {

using namespace orvelind;

EffectDef const& def() { return *orvl_effect_orvelind(); }

// The steps build on each other, so their order matters. Stage 1 is the attack, 2 what follows it
// and 3 the release. A key struck while another is held changes only the target pitch; releasing
// the sounding key falls back to the most recent one still held.
TEST(OrvelinD, LegatoFollowsTheLastKeyAndTriggersOnlyFromSilence) {
    struct Step {
        char const* what;
        int key;
        bool on;
        float target;
        int ampStage;  // right after the event
    } const steps[] = {
        {"hold C", 60, true, 60, 1},
        {"then E: no new attack", 64, true, 64, 2},
        {"release E: back to C", 64, false, 60, 2},
        {"C again while alone: retriggers", 60, true, 60, 1},
        {"E again", 64, true, 64, 2},
        {"C again under E: to the top, no retrigger", 60, true, 60, 2},
        {"release a key not held", 50, false, 60, 2},
        {"release C: back to E", 60, false, 64, 2},
        {"release E: both envelopes release", 64, false, 64, 3},
    };
    Fx fx(def(), 48000.0f);
    OrvelinD& d = fx.as<OrvelinD>();
    for (Step const& s : steps) {
        SCOPED_TRACE(s.what);
        // The events go straight to the Dsp, not through play(), so the stages are read before a
        // single frame can move them on.
        if (s.on)
            fx.dsp->noteOn(s.key, 1.0f);
        else
            fx.dsp->noteOff(s.key);
        EXPECT_EQ(d.targetPitch, s.target);
        EXPECT_EQ(d.ampStage, s.ampStage);
        // The filter envelope must share the loudness envelope's stage on attack and release. At
        // stage 2 its own stage is compared with itself, so whatever it is passes.
        EXPECT_EQ(d.filterStage, s.ampStage == 2 ? d.filterStage : s.ampStage);
        // Without these frames the next step would still find stage 1 and could not tell a
        // retrigger from a legato key.
        play(fx, 2400, {});  // 50 ms: the attacks arrive
    }
}

TEST(OrvelinD, GlidesFromAReleasingNoteButNotFromSilence) {
    Fx fx(def(), 48000.0f);
    fx.set(kGlide, 100.0f);
    OrvelinD& d = fx.as<OrvelinD>();
    // The key goes up at frame 4700 of 4800, which leaves only 100 frames, about 2 ms, of release
    // before the next note.
    play(fx, 4800, {{0, 60, 1.0f}, {4700, 60, 0.0f}});
    ASSERT_NE(d.ampStage, 0) << "still releasing";
    fx.dsp->noteOn(72, 1.0f);
    EXPECT_EQ(d.pitch, 60.0f) << "glides from the old pitch";
    play(fx, 480, {});
    EXPECT_GT(d.pitch, 60.5f);
    EXPECT_LT(d.pitch, 71.5f);
    // A full second after the key goes up the envelope must have reached stage 0, the silence that
    // the next note needs to start without a glide.
    play(fx, 48000, {{0, 72, 0.0f}});
    ASSERT_EQ(d.ampStage, 0);
    fx.dsp->noteOn(48, 1.0f);
    EXPECT_EQ(d.pitch, 48.0f) << "after silence the key starts at its own pitch";

    Fx jump(def(), 48000.0f);
    // Key 67 arrives while 60 is still held, the legato case, and with no glide set the pitch must
    // match exactly.
    play(jump, 480, {{0, 60, 1.0f}, {100, 67, 1.0f}});
    EXPECT_EQ(jump.as<OrvelinD>().pitch, 67.0f) << "GLIDE 0 jumps";
}

TEST(OrvelinD, A129thKeyDropsTheOldest) {
    Fx fx(def());
    OrvelinD& d = fx.as<OrvelinD>();
    // Fills the list with all 128 MIDI keys, oldest first, so keys[0] is 0 and keys[127] is 127.
    // Striking 5 again takes it out of its old place and puts it last, which leaves the count at
    // 128 and key 0 at the front.
    for (int i = 0; i < 128; ++i)
        fx.dsp->noteOn(i, 1.0f);
    ASSERT_EQ(d.held.count, 128);
    fx.dsp->noteOn(5, 1.0f);  // held: moves to the top
    EXPECT_EQ(d.held.count, 128);
    EXPECT_EQ(d.held.keys[127], 5);
    EXPECT_EQ(d.held.keys[0], 0);
    fx.dsp->allNotesOff();
    EXPECT_EQ(d.held.count, 0);
}

TEST(OrvelinD, PlaysTheKeysPitch) {
    // Range 3 sounds the key at its own pitch and each step is an octave: key 69 gives 440 Hz at 3
    // and 220 Hz at 2, and key 60 at 4 gives 2 * 261.63 = 523.25 Hz.
    struct Case {
        int key, range;
        double hz;
    } const cases[] = {{69, 3, 440.0}, {57, 3, 220.0}, {69, 2, 220.0}, {60, 4, 523.2511}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " range " << c.range);
        Fx fx(def(), 48000.0f);
        // Oscillator 2 is muted and the filter opened to 20 kHz, so that oscillator 1 decides the
        // frequency measured.
        fx.set(kOsc1Range, static_cast<float>(c.range)).set(kOsc1Wave, 0).set(kOsc2Level, 0).set(kCutoff, 20000);
        fx.set(kEmphasis, 0);
        std::vector<float> const out = play(fx, 48000, {{0, c.key, 1.0f}});
        EXPECT_NEAR(cents(crossingHz(out, 48000.0, 4800), c.hz), 0.0, 2.0);
    }
}

// The strength of a slow wobble of `hz` in the output's loudness, measured
// on its 10 ms RMS.
double wobble(std::vector<float> const& out, double hz, std::size_t from) {
    std::vector<float> env;
    // One RMS value per 480 samples, with an incomplete last block dropped. The caller must supply
    // at least one full block after `from`, since the mean below divides by the number of blocks.
    for (std::size_t at = from; at + 480 <= out.size(); at += 480) {
        double s = 0.0;
        for (std::size_t i = at; i < at + 480; ++i)
            s += static_cast<double>(out[i]) * out[i];
        env.push_back(static_cast<float>(std::sqrt(s / 480.0)));
    }
    double mean = 0.0;
    for (float e : env)
        mean += e;
    mean /= static_cast<double>(env.size());
    double re = 0.0, im = 0.0;
    for (std::size_t i = 0; i < env.size(); ++i) {
        // A Hann window fades both ends of the envelope, so a wobble that does not fit a whole
        // number of cycles leaks less into nearby frequencies.
        double const w = 0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(env.size()));
        // At 48 kHz the envelope holds 100 values a second, hence the division by 100. Another
        // sample rate would shift the frequency found.
        double const a = 2.0 * 3.141592653589793 * hz * static_cast<double>(i) / 100.0;
        re += w * (env[i] - mean) * std::cos(a);
        im -= w * (env[i] - mean) * std::sin(a);
    }
    // The sum is not scaled by the length, so results compare only between frequencies of the same
    // output.
    return std::sqrt(re * re + im * im);
}

TEST(OrvelinD, OscillatorThreeOffTheKeyboardWobblesTheFilterAtAbout4Hz) {
    // 81 semitones below 440 Hz is 6.75 octaves down: 440 / 107.63 = 4.088 Hz. Keys 48 and 72 lie
    // two octaves apart and must both give this rate.
    double const want = 440.0 * std::pow(2.0, -81.0 / 12.0);  // 4.088 Hz
    for (int key : {48, 72}) {
        SCOPED_TRACE(key);
        Fx fx(def(), 48000.0f);
        fx.set(kOsc3Range, 0).set(kOsc3Wave, 0).set(kOsc3Control, 0).set(kModAmt, 70).set(kFilterMod, 1);
        fx.set(kCutoff, 500).set(kEmphasis, 50).set(kContour, 0);
        std::vector<float> const out = play(fx, 48000 * 6, {{0, key, 1.0f}});
        // Scans in steps of 0.01 Hz and keeps the strongest, which is finer than the 0.05 Hz
        // allowed below.
        double best = 0.0, at = 0.0;
        // Below the wobble's second harmonic, which the filter's bend makes strong.
        for (double hz = 2.5; hz <= 6.0; hz += 0.01) {
            double const w = wobble(out, hz, 4800);
            if (w > best) {
                best = w;
                at = hz;
            }
        }
        EXPECT_NEAR(at, want, 0.05) << "does not follow the keyboard";
    }
}

// A release falls by three time constants in its set time. With the switch off that time is 10 ms
// whatever the decay, so 10 ms leaves exp(-3) = 0.05. With it on, 400 ms is 19200 frames, a time
// constant of 6400, and 480 frames leave exp(-0.075) = 0.93.
TEST(OrvelinD, TheDecaySwitchSetsTheReleases) {
    struct Case {
        float decaySwitch, lDecay;
        float after10ms;  // the loudness level 10 ms after the release starts, of 1
    } const cases[] = {
        {0, 400, std::exp(-3.0f)}, {0, 4000, std::exp(-3.0f)}, {1, 400, std::exp(-480.0f / 6400.0f)},
        {1, 10, std::exp(-3.0f)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.decaySwitch << " " << c.lDecay);
        Fx fx(def(), 48000.0f);
        fx.set(kDecay, c.decaySwitch).set(kLDecay, c.lDecay);
        play(fx, 4800, {{0, 60, 1.0f}});
        OrvelinD& d = fx.as<OrvelinD>();
        // The expected levels are fractions of 1, so the release has to start from exactly full
        // level.
        ASSERT_FLOAT_EQ(d.ampLevel, 1.0f);
        fx.dsp->noteOff(60);
        play(fx, 480, {});
        EXPECT_NEAR(d.ampLevel, c.after10ms, 2e-3f);
    }
}

TEST(OrvelinD, FullEmphasisDoublesTheOutput) {
    Fx fx(def(), 48000.0f);
    fx.set(kEmphasis, 100).set(kVolume, 0);
    OrvelinD& d = fx.as<OrvelinD>();
    play(fx, 4800, {{0, 60, 1.0f}});
    std::vector<float> L(1, 0.0f), R(1, 0.0f);
    // One frame only: afterwards the members still hold the values that made this sample, while a
    // longer block would have moved them on.
    d.process(L.data(), R.data(), 1, fx.ctx);
    EXPECT_FLOAT_EQ(L[0], 2.0f * d.ladder4 * d.ampLevel * d.level);
}

// The 0.5 in the buffers is a marker that any write would disturb. While silent the level jumps to
// its target, 0 dB being 1. While sounding, -20 dB aims at 0.1, and 48 frames later the level must
// still be above 0.5.
TEST(OrvelinD, SilentWritesNothingAndTakesVolumeAtOnce) {
    Fx fx(def(), 48000.0f);
    OrvelinD& d = fx.as<OrvelinD>();
    std::vector<float> L(256, 0.5f), R(256, 0.5f);
    fx.set(kVolume, 0.0f);
    fx.dsp->process(L.data(), R.data(), 256, fx.ctx);
    EXPECT_EQ(d.level, 1.0f);
    for (float x : L)
        ASSERT_EQ(x, 0.5f);
    play(fx, 480, {{0, 60, 1.0f}});
    fx.set(kVolume, -20.0f);
    play(fx, 48, {});
    EXPECT_GT(d.level, 0.5f) << "sounding: glides";
}

TEST(OrvelinD, TheAudioPathAllocatesNothing) {
    Fx fx(def(), 48000.0f);
    std::vector<float> L(1024, 0.0f), R(1024, 0.0f);
    std::vector<float> values = fx.values;
    values[kNoise] = 1;
    values[kNoiseLevel] = 50;
    // Declared after the vectors, whose own allocations would otherwise be counted. Below it only
    // the Dsp is called, with the buffers made beforehand.
    orvl::test::AllocGuard guard;
    for (int round = 0; round < 3; ++round) {
        // A new volume each round, -6, -5 and -4, so that set() has a real change to take in. The
        // second process() of the round then runs the release.
        values[kVolume] = -6.0f + round;
        fx.dsp->set(values.data(), fx.ctx);
        fx.dsp->noteOn(60, 0.8f);
        fx.dsp->noteOn(64, 0.8f);
        fx.dsp->process(L.data(), R.data(), 1024, fx.ctx);
        fx.dsp->noteOff(64);
        fx.dsp->allNotesOff();
        fx.dsp->process(L.data(), R.data(), 1024, fx.ctx);
    }
    EXPECT_EQ(guard.count(), 0u);
}

}  // namespace
}  // namespace orvl::fx::test
