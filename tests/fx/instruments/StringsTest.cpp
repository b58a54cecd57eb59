// The string ensemble's engine through its Dsp: which footage reaches which
// bus, voice stealing with its fade, retriggers, the envelope's limits, the
// ensemble's glide to mono, sleeping a quarter second after the last voice,
// the delay line's size and its reuse at an unchanged rate.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AllocGuard.h"
#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/Strings.h"

namespace orvl::fx::test {
namespace {

using namespace strings;

EffectDef const& def() { return *orvl_effect_strings(); }

// Equal temperament from key 69 at 440 Hz: twelve keys double the frequency, so key 57 gives 220
// Hz.
double keyHz(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

// RMS of the difference between the channels over from <= i < to; identical channels give exactly
// 0. `to` must be greater than `from` and within both vectors.
double diffRms(std::vector<float> const& L, std::vector<float> const& R, std::size_t from, std::size_t to) {
    double s = 0.0;
    for (std::size_t i = from; i < to; ++i)
        s += static_cast<double>(L[i] - R[i]) * (L[i] - R[i]);
    return std::sqrt(s / static_cast<double>(to - from));
}

// Every voice held: keys 30 .. 61 in voices 0 .. 31, stamps 1 .. 32.
void holdAll(Fx& fx) {
    std::vector<NoteAt> notes;
    // All the notes fall on frame 0, so their order in this list decides which voice and stamp
    // each one gets. The tests rely on key 30 + i sitting in voice i.
    for (int i = 0; i < kVoices; ++i)
        notes.push_back({0, 30 + i, 0.8f});
    play(fx, 512, notes);
}

TEST(Strings, KeysUpTo43PutTheir16FootOnTheContrabassBus) {
    struct Case {
        int key;
        bool low;
    } const cases[] = {{43, true}, {44, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        Fx fx(def());
        Strings& s = fx.as<Strings>();
        for (int i : {kViolin, kViola, kCello})
            fx.values[i] = 0;
        fx.values[kContrabass] = 100;
        // With the ensemble on, its moving delays would bend the pitch and spread the lines
        // measured below.
        fx.values[kEnsemble] = 0;
        fx.values[kAttack] = 1;
        fx.apply();
        std::vector<float> const out = play(fx, 30000, {{0, c.key, 1.0f}});
        EXPECT_EQ(s.voices[0].low, c.low);
        double const f = keyHz(c.key);
        double const sub = lineAt(out, f / 4, 44100, 8192, 16384);
        double const octave = lineAt(out, f / 2, 44100, 8192, 16384);
        EXPECT_GT(octave, 1e-3);
        if (c.low)
            EXPECT_LT(sub, 0.01 * octave) << "no 32' below 25 Hz";
        else
            EXPECT_GT(sub, 0.5 * octave) << "the 32' saw";
    }
}

TEST(Strings, AllRegistersAtZeroAreSilentWhileTheVoicesRun) {
    Fx fx(def());
    Strings& s = fx.as<Strings>();
    for (int i : {kViolin, kViola, kCello, kContrabass})
        fx.values[i] = 0;
    fx.values[kPhaser] = 50;
    fx.apply();
    std::vector<float> R;
    // Keys 36 and 60 lie on either side of the split at 43, so both kinds of voice are covered.
    // The samples must be exactly zero even with the phaser on.
    std::vector<float> const L = play(fx, 8192, {{0, 36, 1.0f}, {0, 60, 1.0f}}, 256, &R);
    for (std::size_t i = 0; i < L.size(); ++i)
        ASSERT_TRUE(L[i] == 0.0f && R[i] == 0.0f) << i;
    EXPECT_TRUE(s.voices[0].active && s.voices[1].active);
    EXPECT_FLOAT_EQ(s.voices[0].env, 1.0f) << "the envelopes still run";
}

TEST(Strings, ANoteWithNoFreeVoiceStealsInItsOrderOfChoice) {
    // The envelope counts before age. In the second case voice 9 has been falling for two blocks
    // and voice 5 for one. In the third, voice 0 is the oldest but voice 20 has fallen further, so
    // 20 goes. Age decides when nothing has been released.
    struct Case {
        char const* what;
        std::vector<int> released;  // voices let go, a block apart
        int victim;
    } const cases[] = {
        {"all held: the oldest", {}, 0},
        {"two released: the one fallen furthest", {9, 5}, 9},
        {"the oldest released, a younger one further", {20, 0}, 20},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fx fx(def());
        Strings& s = fx.as<Strings>();
        holdAll(fx);
        for (int v : c.released) {
            fx.dsp->noteOff(30 + v);
            // The pause sets the released voices' envelopes apart, yet it must be too short for
            // one to finish, since a free voice would be taken without any stealing.
            play(fx, 2048, {});
        }
        // Key 90 is outside the held range of 30 to 61, so it cannot be taken for a key struck
        // again.
        fx.dsp->noteOn(90, 0.5f);
        for (int i = 0; i < kVoices; ++i) {
            if (i == c.victim) {
                EXPECT_EQ(s.voices[i].fade, 132) << "3 ms at 44.1 kHz";
                // The victim takes the new note and gate at once, although its old sound is still
                // fading. A note-off for the new key can therefore find it.
                EXPECT_EQ(s.voices[i].note, 90);
                EXPECT_TRUE(s.voices[i].gate);
            } else {
                EXPECT_EQ(s.voices[i].fade, 0) << i;
                EXPECT_EQ(s.voices[i].note, 30 + i) << i;
            }
        }
    }
}

TEST(Strings, AStolenVoiceSoundsItsNewNoteFromTheChunkAfterTheFade) {
    Fx fx(def());
    Strings& s = fx.as<Strings>();
    holdAll(fx);
    StringsVoice& v = s.voices[0];
    fx.dsp->noteOn(90, 0.5f);
    fx.dsp->noteOn(90, 1.0f);  // struck again while it fades: the fade runs on
    EXPECT_EQ(v.fade, 132);
    EXPECT_EQ(v.pendingVel, 1.0f);
    // Two chunks of 64 use up 128 of the 132 frames, which leaves 4 for the third.
    play(fx, 128, {}, 64);
    EXPECT_EQ(v.fade, 4);
    // The phase advances at a quarter of the key's frequency, the pitch of the 32'. It must not
    // change before the fade ends, or the old sound would jump in pitch while still audible.
    EXPECT_FLOAT_EQ(v.inc, static_cast<float>(keyHz(30) / 4 / 44100)) << "the old pitch still fading";
    play(fx, 64, {}, 64);  // the fade ends at the chunk's fourth frame
    EXPECT_EQ(v.fade, 0);
    EXPECT_EQ(v.env, 0.0f) << "nothing more of the chunk";
    EXPECT_TRUE(v.active);
    EXPECT_FLOAT_EQ(v.inc, static_cast<float>(keyHz(90) / 4 / 44100));
    // 0.13 is the gain at full velocity, so the second strike's 1.0 counts and not the 0.5 that
    // began the steal.
    EXPECT_FLOAT_EQ(v.amp, 0.13f);
    play(fx, 1, {});
    EXPECT_GT(v.env, 0.0f) << "sounding from the next chunk";
}

// The note-off clears the gate but must not cut the fade short. The voice then restarts with its
// gate already down and an envelope of 0, so the next frame ends it and returns its note to -1.
// Otherwise the new key would hang.
TEST(Strings, ANoteOffDuringTheStealFadeFreesTheVoiceAsItRestarts) {
    Fx fx(def());
    Strings& s = fx.as<Strings>();
    holdAll(fx);
    fx.dsp->noteOn(90, 0.5f);
    fx.dsp->noteOff(90);
    EXPECT_FALSE(s.voices[0].gate);
    EXPECT_EQ(s.voices[0].fade, 132);
    // 132 frames run out between 128 and 192, and the rest of that chunk stays at zero, so the
    // voice is still marked active here.
    play(fx, 192, {}, 64);  // the fade ends in the third chunk
    EXPECT_TRUE(s.voices[0].active);
    EXPECT_EQ(s.voices[0].env, 0.0f);
    play(fx, 1, {});
    EXPECT_FALSE(s.voices[0].active) << "restarted in release from silence";
    EXPECT_EQ(s.voices[0].note, -1);
    EXPECT_TRUE(s.voices[1].active) << "the others hold";
}

TEST(Strings, AStruckAgainKeyKeepsItsVoicePhaseAndEnvelope) {
    for (bool released : {false, true}) {
        SCOPED_TRACE(released ? "released" : "held");
        Fx fx(def());
        Strings& s = fx.as<Strings>();
        play(fx, 4096, {{0, 60, 1.0f}});
        if (released) {
            fx.dsp->noteOff(60);
            play(fx, 512, {});
        }
        // A copy, not a reference: noteOn changes the voice itself, and the comparison needs its
        // state from before.
        StringsVoice const before = s.voices[0];
        fx.dsp->noteOn(60, 0.2f);
        StringsVoice const& v = s.voices[0];
        EXPECT_EQ(v.phase, before.phase);
        EXPECT_EQ(v.env, before.env);
        EXPECT_TRUE(v.gate);
        EXPECT_EQ(v.fade, 0);
        // The gain does not follow velocity in proportion: 0.2 still gives 0.6 of the full level.
        EXPECT_FLOAT_EQ(v.amp, 0.13f * 0.6f) << "only the velocity gain changes";
        EXPECT_FALSE(s.voices[1].active) << "no second voice";
    }
}

TEST(Strings, TheAttackReachesFullLevelAfterItsTimeAndReleaseFalls40Db) {
    // The first row sets times below the limits: an attack of 0.2 ms is used as 1 ms and a release
    // of 5 ms as 10 ms. The last row shows that the longest times pass unchanged.
    struct Case {
        float attack, release;  // ms, as set
        double attackMs, releaseMs;  // as used
    } const cases[] = {
        {0.2f, 5, 1, 10}, {1, 20, 1, 20}, {120, 800, 120, 800}, {5000, 8000, 5000, 8000},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.attack);
        Fx fx(def());
        Strings& s = fx.as<Strings>();
        fx.values[kAttack] = c.attack;
        fx.values[kRelease] = c.release;
        fx.apply();
        fx.dsp->noteOn(60, 1.0f);
        // Full level after the attack time, within 1 %.
        double const frames = c.attackMs * 44.1;
        // Stops just short of the attack's end, then runs just past it. For 120 ms, or 5292
        // frames, that is 5239 frames with the envelope still below 1, and 106 more to reach it
        // exactly.
        std::vector<float> L(static_cast<std::size_t>(0.99 * frames)), R(L.size());
        fx.process(L, R);
        EXPECT_LT(s.voices[0].env, 1.0f);
        // The size subtracted is that of the first run, since the arguments are worked out before
        // assign() resizes the vector.
        L.assign(static_cast<std::size_t>(1.01 * frames + 1) - L.size(), 0.0f);
        R = L;
        fx.process(L, R);
        EXPECT_EQ(s.voices[0].env, 1.0f);
        fx.dsp->noteOff(60);
        std::vector<float> L2(static_cast<std::size_t>(std::lround(c.releaseMs * 44.1))), R2(L2.size());
        fx.process(L2, R2);
        // A level of 0.01 is 40 dB down, reached after the release time that is in use, not the
        // one that was set.
        EXPECT_NEAR(s.voices[0].env, 0.01f, 0.0005f);
        // The tail is twice the release plus 50 ms, in seconds: 800 ms gives 1.6 + 0.05 = 1.65. It
        // follows the limited time too, so a setting of 5 ms gives 0.07.
        EXPECT_NEAR(fx.dsp->tail(), 0.05 + 0.002 * c.releaseMs, 1e-6);
    }
}

TEST(Strings, EnsembleOffGlidesToMonoInAbout30Ms) {
    Fx fx(def());
    Strings& s = fx.as<Strings>();
    std::vector<float> R;
    std::vector<float> L = play(fx, 22050, {{0, 48, 1.0f}, {0, 60, 1.0f}}, 256, &R);
    double const wide = diffRms(L, R, 22050 - 441, 22050);
    ASSERT_GT(wide, 1e-3) << "ensemble I spreads the channels";
    fx.set(kEnsemble, 0);
    L = play(fx, 1323, {}, 256, &R);  // 30 ms
    // 30 ms is one time constant of the glide, which leaves exp(-1) = 0.37 of the ensemble.
    EXPECT_NEAR(s.ensembleLevel, std::exp(-1.0f), 0.01f);
    EXPECT_GT(diffRms(L, R, 0, 441), 0.0) << "still apart 10 ms on";
    L = play(fx, 44100, {}, 256, &R);
    // The run before this one already covered 1323 frames, so the index starts that much earlier
    // to mean 13230 frames, ten time constants, after the switch. The channels must then match
    // exactly.
    for (std::size_t i = 13230 - 1323; i < L.size(); ++i)  // from 300 ms
        ASSERT_EQ(L[i], R[i]) << i;
    fx.set(kEnsemble, 2);
    L = play(fx, 4410, {}, 256, &R);
    // Measured from 50 to 100 ms after the switch. The spread must already be back to a fifth of
    // its former size.
    EXPECT_GT(diffRms(L, R, 2205, 4410), 0.2 * wide) << "back on, from a filled line";
}

// Without flush-to-zero the filters' tail never quite ends, so a block that
// is rendered always shows.
TEST(Strings, SleepsAQuarterSecondAfterTheLastVoiceAndLeavesTheBuffersAlone) {
    Fx fx(def());
    Strings& s = fx.as<Strings>();
    fx.set(kRelease, 20);
    fx.set(kPhaser, 40);
    fx.dsp->noteOn(60, 1.0f);
    std::vector<float> L(256), R(256);
    for (int i = 0; i < 16; ++i)
        fx.dsp->process(L.data(), R.data(), 256, fx.ctx);
    fx.dsp->noteOff(60);
    int blocks = 0;
    // The limit of 100 blocks keeps a voice that never ends from hanging the test; the assertion
    // after the loop then reports it.
    while (s.voices[0].active && blocks < 100) {
        fx.dsp->process(L.data(), R.data(), 256, fx.ctx);
        ++blocks;
    }
    ASSERT_FALSE(s.voices[0].active);
    // Sleep is decided per block: after 43 blocks 11008 samples have passed, fewer than 11025, so
    // the 44th still renders. After it the count is 11264 and the 45th is skipped.
    for (int block = 1; block <= 48; ++block) {
        // While rendering is expected the buffers start at zero, so a change can only come from
        // the tail. Afterwards they hold 0.3 and -0.3, so that clearing, adding or overwriting
        // would each show.
        float const sentinel = block <= 44 ? 0.0f : 0.3f;
        std::fill(L.begin(), L.end(), sentinel);
        std::fill(R.begin(), R.end(), -sentinel);
        fx.dsp->process(L.data(), R.data(), 256, fx.ctx);
        bool untouched = true;
        for (std::size_t i = 0; i < 256; ++i)
            untouched = untouched && L[i] == sentinel && R[i] == -sentinel;
        if (block <= 44)
            EXPECT_FALSE(untouched) << "silent block " << block << " still renders";
        else
            EXPECT_TRUE(untouched) << "silent block " << block << " after 11025 samples";
    }
    EXPECT_GT(s.idle, 11025);
    // A volume change during sleep must not wake the rendering, yet the gain has to arrive at once
    // so that the next note does not start with a glide.
    fx.set(kVolume, -20);
    std::fill(L.begin(), L.end(), 0.3f);
    fx.dsp->process(L.data(), R.data(), 256, fx.ctx);
    EXPECT_EQ(L[0], 0.3f);
    EXPECT_EQ(s.gain, s.volume) << "the level waits at its target";
}

TEST(Strings, AChangeWhileAsleepTakesEffectAtOnceAndGlidesWhileSounding) {
    for (bool sounding : {false, true}) {
        SCOPED_TRACE(sounding ? "sounding" : "asleep");
        Fx fx(def());
        Strings& s = fx.as<Strings>();
        if (sounding)
            play(fx, 22050, {{0, 60, 1.0f}});
        fx.values[kDepth] = 30;
        fx.values[kVolume] = -20;
        fx.values[kPhaser] = 60;
        fx.apply();
        // The depth is given in milliseconds: the row's value times the 30% setting, times 44.1
        // samples per millisecond.
        float const d1 = kRowI.depth1 * 0.3f * 44.1f;
        if (!sounding) {
            EXPECT_FLOAT_EQ(s.d1, d1);
            EXPECT_FLOAT_EQ(s.phaserNow, 0.6f);
            fx.dsp->noteOn(60, 1.0f);
        }
        // A single frame is enough to tell the cases apart. A glide has barely left its old values
        // by then, while a jump is already at the new ones.
        play(fx, 1, {});
        if (sounding) {
            EXPECT_GT(s.d1, d1 + 1.0f) << "gliding";
            EXPECT_LT(s.phaserNow, 0.01f);
            EXPECT_GT(std::fabs(s.gain - s.volume), 0.1f);
        } else {
            EXPECT_NEAR(s.d1, d1, 1e-4f);
            EXPECT_EQ(s.gain, s.volume);
        }
    }
}

TEST(Strings, TheDelayLineIsSizedInPrepareAndKeptAtTheSameRate) {
    // The line holds 20 ms at any rate: 22050 * 0.02 = 441 and 96000 * 0.02 = 1920.
    struct Case {
        float rate;
        std::size_t size;
    } const cases[] = {{22050, 441}, {44100, 882}, {48000, 960}, {96000, 1920}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.rate);
        Fx fx(def(), c.rate);
        Strings& s = fx.as<Strings>();
        ASSERT_EQ(s.delay.size(), c.size);
        for (int mode : {1, 2}) {
            fx.values[kEnsemble] = static_cast<float>(mode);
            // Full depth gives the widest swing, the hardest case for the line's length, and it is
            // tried in both modes.
            fx.values[kDepth] = 100;
            fx.apply();
            std::vector<float> R;
            std::vector<float> const L =
                play(fx, static_cast<std::size_t>(c.rate / 2), {{0, 60, 1.0f}, {0, 96, 1.0f}}, 256, &R);
            EXPECT_GT(diffRms(L, R, L.size() / 2, L.size()), 1e-3);
            EXPECT_LT(peakOf(L), 2.0f);
            // The taps swing d1 + d2 around the base delay.
            float const base = 7.5f * c.rate / 1000.0f;
            // The farthest read must stay two samples inside the end of the line and the nearest
            // at least one sample back, so that a read never leaves the line. A larger base delay
            // or depth also needs a longer line.
            EXPECT_LE(base + s.d1 + s.d2, static_cast<float>(c.size - 2));
            EXPECT_GE(base - s.d1 - s.d2, 1.0f);
            fx.dsp->allNotesOff();
        }
        // Taken before prepare() runs again, so an equal address afterwards shows that the memory
        // was reused and only its contents were cleared.
        float const* line = s.delay.data();
        {
            orvl::test::AllocGuard guard;
            fx.dsp->prepare(c.rate);  // the wrapper's reset, on the audio thread
            EXPECT_EQ(guard.count(), 0u);
        }
        EXPECT_EQ(s.delay.data(), line);
        for (float x : s.delay)
            ASSERT_EQ(x, 0.0f) << "cleared";
        EXPECT_FALSE(s.voices[0].active);
    }
}

}  // namespace
}  // namespace orvl::fx::test
