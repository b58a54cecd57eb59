// The drum machine's engine through its Dsp: the key map, retrigger carry,
// the hi-hat choke, the clap's bursts, accent, the output stage and the
// audio path's allocations.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AllocGuard.h"
#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/Drums.h"

namespace orvl::fx::test {
namespace {

using namespace drums;

// Drives the drum engine directly through its Dsp: notes go in by noteOn, noteOff and allNotesOff,
// process renders them, and the tests then read the voices' public fields as well as the buffers.
// Fx builds an engine from the definition returned here, and a fresh one for each table row keeps
// voices and settings from leaking between cases. Lengths are in frames, so expected counts depend
// on the sample rate, which is 44.1 kHz where a test names none. The last test counts allocations
// while an AllocGuard is alive.
EffectDef const& def() { return *orvl_effect_drums(); }

TEST(Drums, SilentKeysAndNoteOffsLeaveTheBuffersUntouched) {
    struct Case {
        char const* what;
        std::vector<NoteAt> notes;
    } const cases[] = {
        {"nothing", {}},
        {"key 35", {{0, 35, 1.0f}}},
        {"key 48", {{0, 48, 1.0f}}},
        {"note-offs", {{0, 36, 0.0f}, {10, 47, 0.0f}}},
        {"all notes off", {{0, -1, 0.0f}}},
    };
    // The right channel holds the negated value, so a clear, an overwrite or a channel mix-up
    // shows. The comparison below is exact: an idle engine may not even rescale what it finds.
    float const sentinel = 0.123456f;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fx fx(def());
        std::vector<float> L(512, sentinel), R(512, -sentinel);
        for (NoteAt const& n : c.notes) {
            // In this table a negative key stands for all notes off and velocity 0 for a note-off;
            // neither may start a voice.
            if (n.key < 0)
                fx.dsp->allNotesOff();
            else if (n.velocity > 0)
                fx.dsp->noteOn(n.key, n.velocity);
            else
                fx.dsp->noteOff(n.key);
        }
        fx.process(L, R);
        for (std::size_t i = 0; i < L.size(); ++i) {
            ASSERT_EQ(L[i], sentinel) << i;
            ASSERT_EQ(R[i], -sentinel) << i;
        }
    }
}

TEST(Drums, EveryKeyPlaysItsOwnVoiceOnBothChannels) {
    for (int key = kFirstKey; key <= kLastKey; ++key) {
        SCOPED_TRACE(key);
        Fx fx(def());
        std::vector<float> L(2048, 0.0f), R(2048, 0.0f);
        fx.dsp->noteOn(key, 1.0f);
        int active = 0;
        // The flags are counted through the shared Common base before process runs, so the number
        // reflects noteOn alone. Twelve voices are listed for the twelve keys 36 to 47.
        Drums& d = fx.as<Drums>();
        for (Common const* c : std::initializer_list<Common const*>{&d.kick, &d.rim, &d.snare, &d.clap, &d.closedHat,
                                                                  &d.openHat, &d.toms[0], &d.toms[1], &d.toms[2],
                                                                  &d.perc, &d.cowbell, &d.cymbal})
            active += c->active ? 1 : 0;
        EXPECT_EQ(active, 1);
        fx.process(L, R);
        EXPECT_GT(peakOf(L), 0.01f);
        EXPECT_EQ(L, R);
    }
}

// With S = 418, a run of 418 frames covers indices 0 to 417 and holds one burst; one frame more
// reaches index 418, where the second begins. Likewise 1254 = 3 x 418 still gives three bursts and
// 1255 gives four.
TEST(Drums, ClapBurstsFollowTheRate) {
    // burstIndex counts the bursts begun; one begins at 0, S, 2S and 3S.
    struct Case {
        float rate;
        std::size_t frames;
        int bursts;
    } const cases[] = {
        {44100, 418, 1}, {44100, 419, 2}, {44100, 836, 2}, {44100, 837, 3}, {44100, 1254, 3}, {44100, 1255, 4},
        {48000, 456, 1}, {48000, 457, 2}, {48000, 1368, 3}, {48000, 1369, 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.frames << " frames");
        Fx fx(def(), c.rate);
        play(fx, c.frames, {{0, 39, 1.0f}}, 100);
        // Both spacings last about 9.5 ms: 418 / 44100 is 9.48 ms and 456 / 48000 is 9.5 ms.
        EXPECT_EQ(fx.as<Drums>().clap.spacing, c.rate == 44100 ? 418 : 456);
        EXPECT_EQ(fx.as<Drums>().clap.burstIndex, c.bursts);
    }
}

TEST(Drums, ARetriggerCarriesTheOldSoundUnderTheNewOne) {
    // The old sound's last value goes on under the new sound and fades with
    // a 1 ms time constant, so the old voice never stops dead.
    struct Case {
        int key;
        // Captureless lambdas convert to this plain function pointer, and returning the Common
        // base lets one loop reach voices of different types.
        Common const& (*voice)(Drums const&);
    } const cases[] = {
        {36, [](Drums const& d) -> Common const& { return d.kick; }},
        {38, [](Drums const& d) -> Common const& { return d.snare; }},
        {41, [](Drums const& d) -> Common const& { return d.toms[0]; }},
        {46, [](Drums const& d) -> Common const& { return d.cymbal; }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        Fx fx(def());
        Drums const& d = fx.as<Drums>();
        play(fx, 4410, {{0, c.key, 1.0f}});  // 100 ms
        float const old = c.voice(d).last;
        // A last value near zero would make the carry checks below pass without proving anything.
        EXPECT_GT(std::fabs(old), 1e-4f);
        fx.dsp->noteOn(c.key, 1.0f);
        EXPECT_EQ(c.voice(d).carry, old);
        play(fx, 44, {});
        // 44 frames are slightly less than 1 ms (44.1 frames), so the carry stands at exp(-44 /
        // 44.1) = 0.3687 of the old value instead of 0.3679. The tolerance of a thousandth of the
        // old value covers that gap.
        EXPECT_NEAR(c.voice(d).carry, old * std::exp(-1.0f), std::fabs(old) * 1e-3f);
        EXPECT_FLOAT_EQ(c.voice(d).release, 1.0f);
    }
    Fx fresh(def());
    fresh.dsp->noteOn(36, 1.0f);
    EXPECT_EQ(fresh.as<Drums>().kick.carry, 0.0f) << "nothing to carry from silence";
    EXPECT_EQ(fresh.as<Drums>().kick.phase, 0.0f);
}

TEST(Drums, ClosedHatChokesTheOpenHatOnly) {
    Fx fx(def());
    play(fx, 1000, {{0, 42, 1.0f}});
    Drums& d = fx.as<Drums>();
    ASSERT_TRUE(d.openHat.active);
    std::size_t const ms28 = 1235;  // 28 ms at 44.1 kHz
    std::vector<float> L(ms28, 0.0f), R(ms28, 0.0f);
    // Key 40 starts the closed hat while the open hat from key 42 still rings. The 1235 frames
    // that follow must bring the open hat's release gain below 1e-4 and also clear its active
    // flag.
    d.noteOn(40, 1.0f);
    d.process(L.data(), R.data(), static_cast<int>(L.size()), fx.ctx);
    EXPECT_LT(d.openHat.release, 1e-4f) << "-80 dB";
    EXPECT_FALSE(d.openHat.active);
    EXPECT_TRUE(d.closedHat.active);

    // The reverse order: the open hat starts 10 frames after the closed one. A release multiplier
    // of 1 means that the closed hat has not been put into a fade.
    Fx other(def());
    other.set(kHatDecay, 400.0f);
    play(other, 64, {{0, 40, 1.0f}, {10, 42, 1.0f}});
    EXPECT_EQ(other.as<Drums>().closedHat.releaseMul, 1.0f);
    EXPECT_TRUE(other.as<Drums>().closedHat.active);
}

// Accent sets how far velocity counts: at 0 % the gain stays 1, and at 50 % velocity 0 still
// leaves 0.5. At 100 %, velocity 0.25 gives 0.125, which equals 0.25 to the power 1.5. Velocities
// 2 and -1 act as 1 and 0.
TEST(Drums, AccentScalesTheGainByVelocity) {
    struct Case {
        float accent, velocity, gain;
    } const cases[] = {
        {100, 0.25f, 0.125f}, {0, 0.25f, 1.0f}, {50, 1.0f, 1.0f}, {100, 1.0f, 1.0f},
        {50, 0.0f, 0.5f},     {100, 2.0f, 1.0f}, {100, -1.0f, 0.0f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.accent << " % at " << c.velocity);
        Fx fx(def());
        fx.set(kAccent, c.accent);
        // Velocity 0 given straight to noteOn sets a gain like any other value; it isn't turned
        // into a note-off here.
        fx.dsp->noteOn(37, c.velocity);
        EXPECT_NEAR(fx.as<Drums>().rim.amp, c.gain, 1e-6f);
    }
}

TEST(Drums, LevelAppliesAtOnceWhenSilentAndGlidesWhileSounding) {
    Fx fx(def());
    Drums& d = fx.as<Drums>();
    fx.set(kLevel, 0.0f).set(kDrive, 50.0f);
    EXPECT_FLOAT_EQ(d.level, 1.0f);
    EXPECT_FLOAT_EQ(d.drive, 0.5f);
    play(fx, 64, {{0, 36, 1.0f}});
    fx.set(kLevel, -24.0f);
    EXPECT_FLOAT_EQ(d.level, 1.0f) << "sounding: glides";
    play(fx, 64, {});
    float const target = std::pow(10.0f, -24.0f / 20.0f);
    // Every frame closes the fraction smoothCoef of the remaining distance, so after 64 frames (1
    // - smoothCoef)^64 of the way from 1 to the target, about 0.063, is left.
    float const expect = target + (1.0f - target) * std::pow(1.0f - d.smoothCoef, 64.0f);
    EXPECT_NEAR(d.level, expect, 1e-4f);
}

// The order is drive, level, limiter. Above 0.8 the limiter returns 0.8 + 0.2 T((x - 0.8) / 0.2):
// 0.9 gives T(0.5). In the last row full drive holds 100 to 0.6, level 2 makes it 1.2, and T(2) =
// 62 / 63 yields about 0.997.
TEST(Drums, TheOutputStageLimitsFullScaleSums) {
    struct Case {
        float x, drive, level, want;
    } const cases[] = {
        {2.0f, 0, 1, 1.0f},      // 0.8 + 0.2 T(6): the limit itself
        {-2.0f, 0, 1, -1.0f},
        {0.5f, 0, 1, 0.5f},      // below 0.8 untouched
        {0.8f, 0, 1, 0.8f},
        {1.0f, 0, 0.5f, 0.5f},   // the level first
        {0.9f, 0, 1, 0.8f + 0.2f * (0.5f * 27.25f / 29.25f)},  // T(0.5)
        {0.0f, 1, 1, 0.0f},      // the drive keeps silence silent
        {100.0f, 1, 2, 0.8f + 0.2f * (62.0f / 63.0f)},  // driven to 0.6, doubled, T(2) above 0.8
    };
    for (Case const& c : cases)
        EXPECT_NEAR(outputStage(c.x, c.drive, c.level), c.want, 1e-6f) << c.x << " " << c.drive << " " << c.level;
    // Half drive on a small sample: halfway to 0.6 T(4.5 x) / T(2.7).
    auto const T = [](float x) { return x * (27 + x * x) / (27 + 9 * x * x); };
    float const x = 0.1f;
    // With x = 0.1, T(0.45) is 0.4247 and the fully driven value 0.2549, so half drive gives about
    // 0.1774. That is below 0.8, where the limiter changes nothing.
    EXPECT_NEAR(outputStage(x, 0.5f, 1), x + 0.5f * (0.6f * T(4.5f * x) / T(2.7f) - x), 1e-6f);
}

TEST(Drums, EveryVoiceAtFullDriveStaysWithinFullScale) {
    Fx fx(def());
    // Accent 0 gives every voice gain 1, and +6 dB nearly doubles the sum before it reaches the
    // limiter.
    fx.set(kDrive, 100.0f).set(kLevel, 6.0f).set(kAccent, 0.0f);
    std::vector<NoteAt> notes;
    for (int key = kFirstKey; key <= kLastKey; ++key)
        notes.push_back({0, key, 1.0f});
    std::vector<float> const out = play(fx, 44100, notes);
    for (float x : out) {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_LE(std::fabs(x), 1.0f);
    }
    // The lower bound shows that the mix really went past 0.8 into the limiter; a quiet result
    // would meet the limit of 1 trivially.
    EXPECT_GT(peakOf(out), 0.9f);
}

TEST(Drums, AllNotesOffSilencesEveryVoiceWithin28Ms) {
    Fx fx(def());
    std::vector<NoteAt> notes;
    for (int key = kFirstKey; key <= kLastKey; ++key)
        notes.push_back({0, key, 1.0f});
    // Key -1 is the all-notes-off entry, placed 100 ms in. The run then lasts 1235 frames (28 ms)
    // for the fade plus 64 frames in which the output must be nearly silent.
    notes.push_back({4410, -1, 0.0f});
    std::vector<float> const out = play(fx, 4410 + 1235 + 64, notes, 64);
    EXPECT_FALSE(fx.as<Drums>().sounding());
    EXPECT_LT(peakOf(out, 4410 + 1235), 1e-3f);
}

TEST(Drums, ThePercussionSoundIsFrozenAtNoteOn) {
    Fx fx(def());
    fx.dsp->noteOn(47, 1.0f);
    float const conga = fx.as<Drums>().perc.freq;
    // Both parameters feed the frequency, but a sounding voice keeps the value it took at its
    // noteOn. The second noteOn picks up the new sound and 12 semitones, which double 2500 Hz to
    // 5000 Hz.
    fx.set(kA12Sound, 1.0f).set(kPercTune, 12.0f);
    EXPECT_EQ(fx.as<Drums>().perc.freq, conga);
    fx.dsp->noteOn(47, 1.0f);
    EXPECT_FLOAT_EQ(fx.as<Drums>().perc.freq, 5000.0f) << "the clave an octave up";
}

TEST(Drums, TheAudioPathAllocatesNothing) {
    Fx fx(def());
    std::vector<float> L(1024, 0.0f), R(1024, 0.0f);
    // The buffers and this copy must exist before the guard, since building a vector allocates.
    // Inside the loop an element is changed in place and passed straight to the engine.
    std::vector<float> values = fx.values;
    orvl::test::AllocGuard guard;
    for (int round = 0; round < 3; ++round) {
        values[kLevel] = -6.0f + round;
        fx.dsp->set(values.data(), fx.ctx);
        for (int key = kFirstKey; key <= kLastKey; ++key)
            fx.dsp->noteOn(key, 0.8f);
        fx.dsp->process(L.data(), R.data(), 1024, fx.ctx);
        fx.dsp->allNotesOff();
        fx.dsp->process(L.data(), R.data(), 1024, fx.ctx);
    }
    EXPECT_EQ(guard.count(), 0u);
}

}  // namespace
}  // namespace orvl::fx::test
