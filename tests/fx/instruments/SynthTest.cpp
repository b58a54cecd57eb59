// The polyphonic synthesizer's engine through its Dsp: voice allocation and
// stealing with fades and pending notes, retriggers, detune, the master
// volume and the audio path's allocations.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AllocGuard.h"
#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/Synth.h"

namespace orvl::fx::test {
namespace {

using namespace synth;

EffectDef const& def() { return *orvl_effect_orvelinpoly(); }

int activeVoices(Synth const& s) {
    int n = 0;
    for (Synth::Voice const& v : s.voices)
        n += v.active() ? 1 : 0;
    return n;
}

// Released voices go before held ones, and among equals the lowest stamp loses. In the last case
// 66 is let go before 63, yet voice 3 is taken: its stamp 4 is below voice 6's stamp 7, so the
// time of striking decides, not the time of release.
TEST(Synth, StealsInItsOrderOfChoice) {
    // Keys 60.. held in voices 0..7 (stamps 1..8), then the case's moves and
    // one more note, key 90.
    struct Case {
        char const* what;
        std::vector<int> released;  // keys let go before the new note
        int victim;
    } const cases[] = {
        {"none released: the oldest", {}, 0},
        {"one released, however young: that one", {67}, 7},
        {"two released: the older of them", {66, 63}, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fx fx(def(), 48000.0f);
        Synth& s = fx.as<Synth>();
        std::vector<NoteAt> notes;
        for (int i = 0; i < 8; ++i)
            notes.push_back({0, 60 + i, 0.8f});
        play(fx, 256, notes);
        // No frames run between the releases and the new note, so the released voices are still
        // ringing and none is free to take key 90.
        for (int key : c.released)
            fx.dsp->noteOff(key);
        fx.dsp->noteOn(90, 0.5f);
        // 0.003 * 48000 = 144 frames.
        EXPECT_EQ(s.voices[c.victim].fade, 144) << "3 ms at 48 kHz";
        // The new key only waits here; the voice goes on with its old note until the fade has run
        // out.
        EXPECT_EQ(s.voices[c.victim].nextNote, 90);
        for (int i = 0; i < 8; ++i) {
            if (i != c.victim) {
                EXPECT_EQ(s.voices[i].fade, 0) << i;
            }
        }
    }
}

TEST(Synth, AllFadingReplacesThePendingNoteOfTheOldest) {
    Fx fx(def(), 48000.0f);
    Synth& s = fx.as<Synth>();
    std::vector<NoteAt> notes;
    for (int i = 0; i < 8; ++i)
        notes.push_back({0, 60 + i, 0.8f});
    play(fx, 256, notes);
    // Each of these takes a voice that is not fading yet, oldest first, so voice i waits for key
    // 80 + i.
    for (int i = 0; i < 8; ++i)
        fx.dsp->noteOn(80 + i, 0.8f);  // every voice now fades to a pending note
    // 40 of the 144 frames pass, leaving 104. A fade that was restarted by the next note would
    // show 144 again.
    play(fx, 40, {});
    for (Synth::Voice const& v : s.voices)
        ASSERT_EQ(v.fade, 104);
    // With no voice left to steal, the oldest one swaps its waiting key 80 for 100, and key 80 is
    // never heard.
    fx.dsp->noteOn(100, 0.3f);
    EXPECT_EQ(s.voices[0].nextNote, 100) << "the oldest stamp";
    EXPECT_EQ(s.voices[0].nextVelocity, 0.3f);
    EXPECT_EQ(s.voices[0].fade, 104) << "the fade is not lengthened";
    EXPECT_EQ(s.voices[1].nextNote, 81);
}

TEST(Synth, TheStealFadeLastsExactlyItsLength) {
    Fx fx(def(), 48000.0f);
    Synth& s = fx.as<Synth>();
    std::vector<NoteAt> notes;
    for (int i = 0; i < 8; ++i)
        notes.push_back({0, 60 + i, 0.8f});
    play(fx, 256, notes);
    fx.dsp->noteOn(90, 0.5f);
    // One frame short of the fade's 144: the old key must still own the voice, and the next single
    // frame must hand it over.
    play(fx, 143, {});
    EXPECT_EQ(s.voices[0].note, 60);
    EXPECT_EQ(s.voices[0].fade, 1);
    play(fx, 1, {});
    EXPECT_EQ(s.voices[0].note, 90);
    // Stage 1 is the attack, so the waiting note starts in the very frame that ends the fade.
    EXPECT_EQ(s.voices[0].ampStage, 1);
    EXPECT_EQ(s.voices[0].velocity, 0.5f);
}

TEST(Synth, ANoteOffWhileItWaitsStartsItInRelease) {
    Fx fx(def(), 48000.0f);
    Synth& s = fx.as<Synth>();
    std::vector<NoteAt> notes;
    for (int i = 0; i < 8; ++i)
        notes.push_back({0, 60 + i, 0.8f});
    play(fx, 256, notes);
    fx.dsp->noteOn(90, 0.5f);
    // Key 90 is not sounding yet, so its release can only be noted on the waiting note and applied
    // when that starts.
    fx.dsp->noteOff(90);
    EXPECT_TRUE(s.voices[0].nextReleased);
    // The same key struck again updates the waiting note in place: the velocity is replaced and
    // the noted release is dropped.
    fx.dsp->noteOn(90, 0.7f);
    EXPECT_FALSE(s.voices[0].nextReleased) << "struck again while it waits";
    EXPECT_EQ(s.voices[0].nextVelocity, 0.7f);
    fx.dsp->noteOff(90);
    // 150 frames outlast the 144 of the fade, so the waiting note has started by the time it is
    // checked.
    play(fx, 150, {});
    EXPECT_EQ(s.voices[0].note, 90);
    EXPECT_EQ(s.voices[0].ampStage, 0) << "started in release from silence";
    EXPECT_EQ(s.voices[0].ampLevel, 0.0f);
}

TEST(Synth, ARepeatedKeyKeepsOneVoice) {
    Fx fx(def(), 48000.0f);
    Synth& s = fx.as<Synth>();
    play(fx, 2400, {{0, 60, 0.8f}});
    float const level = s.voices[0].ampLevel;
    ASSERT_GT(level, 0.5f);
    // A key that already has a voice is struck again in that voice, without a fade. The amplifier
    // level is kept to avoid a jump, while the filter envelope starts over from 0.
    fx.dsp->noteOn(60, 0.4f);
    EXPECT_EQ(activeVoices(s), 1);
    EXPECT_EQ(s.voices[0].ampStage, 1);
    EXPECT_EQ(s.voices[0].ampLevel, level) << "the attack rises from where it stood";
    EXPECT_EQ(s.voices[0].filterLevel, 0.0f);
    EXPECT_EQ(s.voices[0].velocity, 0.4f);
    // Released, then struck while it rings out: still the same voice.
    fx.dsp->noteOff(60);
    // 100 frames are about 2 ms, short enough for the released voice to be still active when the
    // key returns.
    play(fx, 100, {});
    fx.dsp->noteOn(60, 0.8f);
    EXPECT_EQ(activeVoices(s), 1);
}

TEST(Synth, DetuneAddsASecondLineThatManyCentsUp) {
    double const rate = 48000.0, f = 440.0 * std::pow(2.0, (105 - 69) / 12.0);  // 3520 Hz
    struct Case {
        float detune;
        double main, second;  // amplitudes of f and of f * 2^(7/1200)
    } const cases[] = {{0, 1.0, 0.0}, {7, 0.5, 0.5}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.detune);
        Fx fx(def(), static_cast<float>(rate));
        // An open filter without resonance or envelope and a full sustain keep the level steady,
        // so the measured lines reflect the oscillators alone.
        fx.set(kWave, 3).set(kCutoff, 20000).set(kResonance, 0).set(kEnvAmount, 0).set(kSustain, 100);
        fx.set(kDetune, c.detune);
        std::vector<float> const out = play(fx, 120000, {{0, 105, 1.0f}});
        // The window skips the first half second and covers the remaining two seconds. The lines
        // lie only about 14 Hz apart at 3520 Hz, so a short window would blur them together.
        // Dividing by their sum leaves each line's share, whatever the voice's overall gain.
        double const ref = lineAt(out, f, rate, 24000, 96000) + lineAt(out, f * std::pow(2.0, 7.0 / 1200.0), rate, 24000, 96000);
        EXPECT_NEAR(lineAt(out, f, rate, 24000, 96000) / ref, c.main, 0.02);
        EXPECT_NEAR(lineAt(out, f * std::pow(2.0, 7.0 / 1200.0), rate, 24000, 96000) / ref, c.second, 0.02);
    }
}

TEST(Synth, VolumeSnapsWhileSilentAndGlidesWhileSounding) {
    Fx fx(def(), 48000.0f);
    Synth& s = fx.as<Synth>();
    std::vector<float> L(256, 0.0f), R(256, 0.0f);
    fx.set(kVolume, 0.0f);
    // No voice sounds, so the level may jump to its target at once: 0 dB is a factor of 1.
    fx.dsp->process(L.data(), R.data(), 256, fx.ctx);
    EXPECT_EQ(s.level, 1.0f);
    play(fx, 256, {{0, 60, 1.0f}});
    fx.set(kVolume, -20.0f);
    fx.dsp->process(L.data(), R.data(), 256, fx.ctx);
    // The target for -20 dB is 0.1. The level starts 0.9 above it, and each frame multiplies the
    // remaining distance by 1 - levelCoef.
    float const want = 0.1f + 0.9f * std::pow(1.0f - s.levelCoef, 256.0f);
    EXPECT_NEAR(s.level, want, 1e-5f);
    EXPECT_GT(s.level, 0.5f);
}

TEST(Synth, NothingSoundingLeavesTheBuffersUntouched) {
    struct Case {
        char const* what;
        int frames;
        bool note;
    } const cases[] = {{"silent", 256, false}, {"zero frames", 0, true}, {"negative frames", -5, true}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fx fx(def(), 48000.0f);
        if (c.note)
            fx.dsp->noteOn(60, 1.0f);
        // The two channels get different non-zero values, so clearing, adding to or swapping the
        // buffers would show.
        std::vector<float> L(256, 0.25f), R(256, -0.25f);
        fx.dsp->process(L.data(), R.data(), c.frames, fx.ctx);
        for (std::size_t i = 0; i < L.size(); ++i) {
            ASSERT_EQ(L[i], 0.25f);
            ASSERT_EQ(R[i], -0.25f);
        }
    }
}

// No limiter follows the voices: at full resonance a voice rings up to about
// Q = 20 times its input near the cutoff, so the bound is that, not 1.
TEST(Synth, EveryWaveIsFiniteAndBounded) {
    for (int wave = 0; wave < 4; ++wave) {
        SCOPED_TRACE(wave);
        Fx fx(def(), 48000.0f);
        fx.set(kWave, static_cast<float>(wave)).set(kResonance, 100).set(kVolume, 6).set(kSub, 100);
        std::vector<NoteAt> notes;
        for (int i = 0; i < 8; ++i)
            notes.push_back({0, 36 + 7 * i, 1.0f});
        std::vector<float> const out = play(fx, 24000, notes);
        for (float x : out)
            ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 64.0f) << x;
        // Silence would pass the bound above, so the output must also reach an audible peak.
        EXPECT_GT(peakOf(out), 0.05f);
    }
}

TEST(Synth, TheAudioPathAllocatesNothing) {
    Fx fx(def(), 48000.0f);
    std::vector<float> L(1024, 0.0f), R(1024, 0.0f);
    // Copied before the guard is set up, because the copy itself allocates.
    std::vector<float> values = fx.values;
    orvl::test::AllocGuard guard;
    for (int round = 0; round < 3; ++round) {
        values[kVolume] = -6.0f + round;
        fx.dsp->set(values.data(), fx.ctx);
        // Twelve keys on eight voices, so stealing and waiting notes run under the guard as well
        // as plain starts.
        for (int key = 48; key < 60; ++key)
            fx.dsp->noteOn(key, 0.8f);
        fx.dsp->process(L.data(), R.data(), 1024, fx.ctx);
        fx.dsp->noteOff(50);
        fx.dsp->allNotesOff();
        fx.dsp->process(L.data(), R.data(), 1024, fx.ctx);
    }
    EXPECT_EQ(guard.count(), 0u);
}

}  // namespace
}  // namespace orvl::fx::test
