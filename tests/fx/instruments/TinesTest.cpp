// The electric piano's engine through its Dsp: the bell partial's limit,
// the tine's ring time, voice choice with the 3 ms fade and notes released
// inside it, the tremolo on the volume and as an auto-pan, the tone
// low-pass, and the stages that keep running with no voice sounding.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/Tines.h"

namespace orvl::fx::test {
namespace {

using namespace tines;

constexpr double kTwoPi = 6.283185307179586;

EffectDef const& def() { return *orvl_effect_tines(); }

double keyHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// |H| of the one-pole y += a (x - y) at `hz`.
double onePole(double fc, double hz, double rate) {
    // The coefficient that makes the filter's step response settle with the time constant of a
    // corner at `fc`.
    double const a = 1.0 - std::exp(-kTwoPi * fc / rate);
    // One sample of delay at `hz`, as a point on the unit circle; the response is then a / (1 - (1
    // - a) * z1).
    std::complex<double> const z1 = std::polar(1.0, -kTwoPi * hz / rate);
    return a / std::abs(1.0 - (1.0 - a) * z1);
}

TEST(Tines, TheBellPartialSoundsUpToNote100At44k) {
    // The partial lies at 7.11 times the key's frequency: about 18.75 kHz for key 100 and 19.86
    // kHz for key 101. Both are under half the sample rate, so a partial that wrongly sounded at
    // key 101 could still be measured at its own frequency.
    struct Case {
        int key;
        bool bell;
    } const cases[] = {{100, true}, {101, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        Fx fx(def());
        fx.values[kBell] = 100;
        fx.values[kBark] = 0;
        fx.values[kTone] = 100;
        fx.apply();
        std::vector<float> const out = play(fx, 8192, {{0, c.key, 0.7f}});
        EXPECT_EQ(fx.as<Tines>().voices[0].bellAllowed, c.bell);
        double const f = keyHz(c.key);
        double const tine = lineAt(out, f, 44100, 2048, 4096);
        double const bell = lineAt(out, 7.11 * f, 44100, 2048, 4096);
        // The bell is judged relative to the tine, so the tine has to be there for the comparison
        // to mean anything.
        ASSERT_GT(tine, 1e-3);
        if (c.bell)
            EXPECT_GT(bell, 0.05 * tine);
        else
            EXPECT_LT(bell, 1e-3 * tine);
    }
}

TEST(Tines, TheTineRingsLongerWithDecayAndLowerKeys) {
    // At key 48 the time runs from 0.8 s to 7.8 s over DECAY. Going 18 keys down doubles it, 0.8
    // to 1.6, and 18 keys up halves it: 2.15 is half of 4.3, the middle of the range.
    struct Case {
        int key;
        float decay;
        double seconds;  // time constant
    } const cases[] = {{48, 0, 0.8}, {48, 100, 7.8}, {30, 0, 1.6}, {66, 50, 2.15}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at " << c.decay);
        Fx fx(def());
        fx.values[kDecay] = c.decay;
        fx.values[kBell] = 0;
        fx.apply();
        auto const later = static_cast<std::size_t>(c.seconds * 44100);
        // Long enough to hold both windows: 0.2 s to get past the start, one time constant, then
        // the second window of 8192 frames.
        std::vector<float> const out = play(fx, 8820 + later + 8192, {{0, c.key, 0.1f}}, 1024);
        double const f = keyHz(c.key);
        // Two equal windows one time constant apart: velocity and gain cancel out, and the ratio
        // must be 1/e, about 0.368.
        double const ratio = lineAt(out, f, 44100, 8820 + later, 8192) / lineAt(out, f, 44100, 8820, 8192);
        EXPECT_NEAR(ratio, std::exp(-1.0), 0.01);
    }
}

// Sixteen keys held: 40 .. 55 in voices 0 .. 15, stamps 1 .. 16.
void holdAll(Fx& fx) {
    std::vector<NoteAt> notes;
    for (int i = 0; i < kVoices; ++i)
        notes.push_back({0, 40 + i, 0.8f});
    play(fx, 256, notes);
}

TEST(Tines, TheSeventeenthNoteFadesTheOldestVoiceOutOver3Ms) {
    Fx fx(def());
    Tines& t = fx.as<Tines>();
    holdAll(fx);
    fx.dsp->noteOn(80, 0.6f);
    for (int i = 0; i < kVoices; ++i) {
        // 3 ms at 44.1 kHz are 132.3 frames, cut to 132.
        EXPECT_EQ(t.voices[i].fade, i == 0 ? 132 : 0) << i;
        // The voice already answers to the new key while the old tine is still fading, so `note`
        // alone does not tell which note is heard; a pendingNote other than -1 marks the wait.
        EXPECT_EQ(t.voices[i].note, i == 0 ? 80 : 40 + i) << i;
    }
    EXPECT_EQ(t.voices[0].pendingNote, 80);
    // One frame short of the end, so the next single frame must make the change.
    play(fx, 131, {});
    EXPECT_EQ(t.voices[0].fade, 1);
    EXPECT_EQ(t.voices[0].pendingNote, 80);
    EXPECT_LT(t.voices[0].tineLevel, 1.0f) << "the old note still rings";
    play(fx, 1, {});
    Tines::Voice const& v = t.voices[0];
    EXPECT_EQ(v.fade, 0);
    EXPECT_EQ(v.note, 80);
    EXPECT_EQ(v.pendingNote, -1);
    EXPECT_EQ(v.velocity, 0.6f);
    // The starting level is the velocity to the power 1.4, about 0.489 for 0.6. The exact match
    // shows that the new note has not begun to decay in the frame that ends the fade.
    EXPECT_FLOAT_EQ(v.tineLevel, std::pow(0.6f, 1.4f)) << "the new note from its start";
    EXPECT_EQ(v.attack, 0.0f);
    EXPECT_TRUE(v.gate);
}

// Striking a sounding key fades its own voice to the new strike instead of taking another. A
// release during the fade is stored and applied when the note starts; a further strike cancels it.
TEST(Tines, ARepeatedKeyFadesItsOwnVoiceAndAReleaseInsideTheFadeIsKept) {
    struct Case {
        char const* what;
        bool release, strikeAgain;
        bool held;
    } const cases[] = {
        {"struck again", false, false, true},
        {"released inside the fade", true, false, false},
        {"released and struck once more inside the fade", true, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fx fx(def());
        Tines& t = fx.as<Tines>();
        play(fx, 1000, {{0, 60, 1.0f}});
        fx.dsp->noteOn(60, 0.3f);
        EXPECT_EQ(t.voices[0].fade, 132);
        EXPECT_EQ(t.voices[1].note, -1) << "no second voice";
        if (c.release) {
            fx.dsp->noteOff(60);
            EXPECT_TRUE(t.voices[0].pendingRelease);
        }
        if (c.strikeAgain) {
            fx.dsp->noteOn(60, 0.3f);
            EXPECT_EQ(t.voices[0].fade, 132) << "the running fade goes on";
        }
        // Exactly the length of the fade, so the checks see the new note just after it started.
        play(fx, 132, {});
        Tines::Voice const& v = t.voices[0];
        EXPECT_EQ(v.fade, 0);
        EXPECT_EQ(v.velocity, 0.3f);
        EXPECT_GT(v.tineLevel, 0.1f) << "the note started";
        EXPECT_EQ(v.gate, c.held);
        // RELEASE is 150 ms and the time constant is a third of it: 50 ms or 2205 frames, a factor
        // of about 0.99955 per frame. That is below the 0.9999 which a held note must exceed.
        float const releasing = std::exp(-1.0f / (150.0f * 0.001f * 44100.0f / 3.0f));
        if (c.held)
            EXPECT_GT(v.tineFactor, 0.9999f);
        else
            EXPECT_EQ(v.tineFactor, releasing) << "released the moment it started";
        EXPECT_FALSE(t.voices[1].sounding());
    }
}

TEST(Tines, TheTremoloPansInOppositePhaseOrMovesBothChannelsAlike) {
    for (float mode : {1.0f, 0.0f}) {
        SCOPED_TRACE(mode == 1.0f ? "Pan" : "Volume");
        // The plain instance plays the same note with no tremolo, so dividing by it sample by
        // sample leaves only the tremolo's gain.
        Fx plain(def()), trem(def());
        trem.values[kDepth] = 100;
        trem.values[kTremolo] = mode;
        trem.apply();
        std::vector<NoteAt> const notes = {{0, 60, 0.8f}};
        std::vector<float> const dry = play(plain, 22050, notes);
        std::vector<float> R;
        std::vector<float> const L = play(trem, 22050, notes, 256, &R);
        double const step = kTwoPi * 4.5 / 44100;
        double lowest = 1, highest = 0;
        for (std::size_t i = 0; i < L.size(); ++i) {
            // Near a zero crossing the division would magnify rounding errors, so those samples
            // are left out.
            if (std::fabs(dry[i]) < 1e-3f)
                continue;
            double const s = std::sin(step * static_cast<double>(i));
            double const left = L[i] / dry[i], right = R[i] / dry[i];
            // The left gain starts at one half and falls first. A cycle at 4.5 Hz takes 9800
            // frames, so it is silent near frame 2450 and full near 7350; the half second played
            // covers both.
            ASSERT_NEAR(left, 0.5 - 0.5 * s, 5e-3) << i;
            if (mode == 1.0f)
                ASSERT_NEAR(right, 0.5 + 0.5 * s, 5e-3) << i;
            else
                ASSERT_EQ(L[i], R[i]) << i;
            lowest = std::min(lowest, left);
            highest = std::max(highest, left);
        }
        EXPECT_LT(lowest, 0.01) << "down to silence";
        EXPECT_GT(highest, 0.99) << "up to full level";
    }
}

TEST(Tines, TheToneLowPassFollowsTheOnePoleFrom900HzTo14k4) {
    // Each key is played at two TONE settings and only the ratio is compared, which cancels the
    // strike's own level and leaves the filter. The keys lie at about 880, 12544 and 2093 Hz.
    struct Case {
        int key;
        float tone, against;  // TONE values compared at the key's frequency
    } const cases[] = {{81, 0, 100}, {127, 100, 0}, {96, 60, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        double level[2];
        float const tones[2] = {c.tone, c.against};
        for (int k = 0; k < 2; ++k) {
            Fx fx(def());
            fx.values[kTone] = tones[k];
            // With bell and bark at 0 and a soft strike, the line at the key's frequency is little
            // affected by anything but the filter.
            fx.values[kBell] = 0;
            fx.values[kBark] = 0;
            fx.apply();
            std::vector<float> const out = play(fx, 8192, {{0, c.key, 0.1f}});
            level[k] = lineAt(out, keyHz(c.key), 44100, 4096, 4096);
        }
        // Four octaves up from 900 Hz, capped at 0.45 of the sample rate. At 44.1 kHz the cap is
        // 19845 Hz, so even TONE 100 with 14400 Hz stays below it.
        auto fc = [](float tone) { return std::min(900.0 * std::pow(2.0, 4.0 * tone / 100.0), 0.45 * 44100); };
        double const want = onePole(fc(c.tone), keyHz(c.key), 44100) / onePole(fc(c.against), keyHz(c.key), 44100);
        EXPECT_NEAR(20 * std::log10(level[0] / level[1]), 20 * std::log10(want), 0.1);
    }
    // Checks the helper itself, since the expected values above all rest on it.
    EXPECT_NEAR(20 * std::log10(onePole(900, 900, 44100)), -3.0, 0.05) << "TONE 0 loses 3 dB at 900 Hz";
}

TEST(Tines, WithNoVoiceSoundingTheToneDcAndTremoloStagesRunOn) {
    Fx fx(def());
    Tines& t = fx.as<Tines>();
    fx.values[kRelease] = 20;
    fx.values[kDepth] = 50;
    fx.apply();
    play(fx, 4096, {{0, 72, 1.0f}, {2048, 72, 0.0f}});
    int blocks = 0;
    // The count stops the loop after about 5.8 s of audio, so a voice that never ends fails the
    // check below instead of hanging the test.
    while (t.sounding() && blocks++ < 1000)
        play(fx, 256, {});
    ASSERT_FALSE(t.sounding());
    float const phase = t.tremPhase;
    std::vector<float> R;
    std::vector<float> const L = play(fx, 100, {}, 256, &R);
    EXPECT_GT(peakOf(L), 0.0f) << "the decaying remainder";
    EXPECT_GT(peakOf(R), 0.0f);
    // 100 frames at 4.5 Hz advance the phase by about 0.064 radians, wrapped at one full turn as
    // the engine's phase is.
    float want = phase + static_cast<float>(100 * kTwoPi * 4.5 / 44100);
    if (want > 6.2831855f)
        want -= 6.2831855f;
    EXPECT_NEAR(t.tremPhase, want, 1e-4f);

    fx.set(kVolume, -24);
    // One frame is enough to reach the new volume, because nothing sounds that could click.
    play(fx, 1, {});
    EXPECT_EQ(t.gain, t.targetGain) << "no ramp while silent";
    fx.dsp->noteOn(60, 1.0f);
    fx.set(kVolume, 0);
    play(fx, 1, {});
    // The gain starts from -24 dB, about 0.063, and a single frame may move it only a little
    // towards 0 dB.
    EXPECT_LT(t.gain, 0.1f) << "a ramp while a voice sounds";
}

}  // namespace
}  // namespace orvl::fx::test
