// The FM synthesizer's engine through its Dsp: the folded sine, a lone
// carrier's tone, voice choice and stealing, voices that end by themselves,
// muted operators, algorithm changes on sounding voices and the audio
// path's allocations.

#include <gtest/gtest.h>

#include <cmath>

#include "AllocGuard.h"
#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/Fm.h"

namespace orvl::fx::test {
namespace {

using namespace fm;

// Plays the FM engine through its Dsp and compares both the audio and the internal state of its
// voices with expected values. Changes made with set reach the engine at once, but sounding voices
// take up a new algorithm during the next process call, so tests of such changes render a few
// frames before they look. Per-voice arrays such as phase and modDepth have the voice as their
// second index. Envelope stage 1 is the attack and stage 3 the release.
EffectDef const& def() { return *orvl_effect_fm(); }

TEST(Fm, TheFoldedSineMatchesTheSine) {
    // Phases on a 1/4096 grid from -8 to 8 cycles: x + 64 stays exact.
    double worst = 0.0;
    for (int k = -8 * 4096; k <= 8 * 4096; ++k) {
        float const x = static_cast<float>(k) / 4096.0f;
        // The reference is computed in double, so its own rounding is far below the 4e-6 allowed
        // to the float version.
        double const want = std::sin(2.0 * 3.14159265358979323846 * static_cast<double>(x));
        worst = std::max(worst, std::fabs(foldedSine(x) - want));
    }
    EXPECT_LT(worst, 4e-6);
}

TEST(Fm, ALoneCarrierIsAPureSine) {
    Fx fx(def(), 48000.0f);
    int const op2 = opBase(2);
    // Level 0 on operator 2 removes the modulation, sustain 100 holds the carrier's level steady
    // for the measurement, and volume 0 dB adds no gain.
    fx.set(op2 + kOpLevel, 0).set(opBase(1) + kOpSustain, 100).set(kVolume, 0);
    std::vector<float> const out = play(fx, 48000, {{0, 69, 1.0f}});
    double const a = lineAt(out, 440.0, 48000.0, 4800, 38400);
    EXPECT_NEAR(a, 0.27, 1e-3) << "carrier gain 0.27 at LEVEL 100 and velocity 1";
    // Harmonics up to 8 x 440 = 3520 Hz must stay 80 dB under the fundamental, that is below about
    // 0.000027 for an amplitude of 0.27. Measuring from frame 4800 skips the attack.
    for (int h = 2; h <= 8; ++h)
        EXPECT_LT(20.0 * std::log10(lineAt(out, 440.0 * h, 48000.0, 4800, 38400) / a), -80.0) << h;
    EXPECT_NEAR(cents(crossingHz(out, 48000.0, 4800), 440.0), 0.0, 2.0);
}

TEST(Fm, StealsTheOldestReleasedVoiceBeforeAnOlderHeldOne) {
    struct Case {
        char const* what;
        std::vector<int> released;  // of keys 60..67 in voices 0..7
        int victim;
    } const cases[] = {
        {"all held: the oldest", {}, 0},
        {"one released: it, though younger", {65}, 5},
        {"two released: the older of them", {66, 62}, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Fx fx(def(), 48000.0f);
        std::vector<NoteAt> notes;
        for (int i = 0; i < 8; ++i)
            notes.push_back({0, 60 + i, 0.8f});
        play(fx, 64, notes);
        for (int key : c.released)
            fx.dsp->noteOff(key);
        // All eight voices are in use, so this ninth note has to take one over.
        fx.dsp->noteOn(90, 1.0f);
        EXPECT_EQ(fx.as<Fm>().voices[c.victim].note, 90);
        EXPECT_TRUE(fx.as<Fm>().voices[c.victim].held);
    }
}

TEST(Fm, TheSameKeyReusesItsVoiceAndKeepsItsPhases) {
    Fx fx(def(), 48000.0f);
    Fm& f = fx.as<Fm>();
    play(fx, 1000, {{0, 60, 0.5f}});
    // Phase and envelope level are copied before the second noteOn, which must leave both as they
    // are; a reset of either would put a jump into the sounding wave.
    float const phase = f.phase[0][0];
    float const levelBefore = f.voices[0].env[0].level;
    fx.dsp->noteOn(60, 1.0f);
    EXPECT_FALSE(f.voices[1].active);
    EXPECT_EQ(f.phase[0][0], phase);
    EXPECT_EQ(f.voices[0].env[0].level, levelBefore) << "the attack starts from where it stood";
    EXPECT_EQ(f.voices[0].env[0].stage, 1);
    EXPECT_EQ(f.voices[0].velocity, 1.0f);
}

TEST(Fm, AVoiceWhoseCarriersDecayToNothingEndsWhileHeld) {
    Fx fx(def(), 48000.0f);
    Fm& f = fx.as<Fm>();
    // The carrier falls to a sustain of 0 within 10 ms, and 4800 frames are 100 ms, so the voice
    // has ended long before the key is let go. Its note becomes -1, which is why the noteOff below
    // matches no voice.
    fx.set(opBase(1) + kOpSustain, 0).set(opBase(1) + kOpDecay, 10);
    play(fx, 4800, {{0, 60, 1.0f}});
    EXPECT_FALSE(f.voices[0].active);
    EXPECT_EQ(f.voices[0].note, -1);
    fx.dsp->noteOff(60);
    EXPECT_FALSE(f.voices[0].active) << "the later note-off finds nothing";
}

TEST(Fm, AnOperatorAtTheRateLimitIsMuted) {
    Fx fx(def(), 48000.0f);
    Fm& f = fx.as<Fm>();
    // Key 127 is about 12.5 kHz. Ratio 16 puts operator 1 near 200 kHz, far above half the 48 kHz
    // rate, while operator 2 at ratio 1 stays below it.
    fx.set(kAlgorithm, 7).set(opBase(1) + kOpRatio, 16).set(opBase(2) + kOpRatio, 1);
    std::vector<float> const out = play(fx, 480, {{0, 127, 1.0f}});
    EXPECT_EQ(f.voices[0].gain[0], 0.0f);
    EXPECT_GT(f.voices[0].gain[1], 0.0f);
    EXPECT_GT(peakOf(out), 0.001f) << "the others sound";
}

TEST(Fm, AnAlgorithmChangeRewiresSoundingVoices) {
    Fx fx(def(), 48000.0f);
    Fm& f = fx.as<Fm>();
    play(fx, 256, {{0, 60, 1.0f}});
    ASSERT_GT(f.modDepth[0][0], 0.0f) << "1 Stack: 2 modulates 1";
    fx.set(kAlgorithm, 7);
    EXPECT_GT(f.modDepth[0][0], 0.0f) << "not before the next call";
    play(fx, 16, {});
    // Algorithm 7 has no modulation at all, so all six depths of voice 0 must be zero, and
    // operator 4 becomes a carrier.
    for (int l = 0; l < 6; ++l)
        EXPECT_EQ(f.modDepth[l][0], 0.0f) << l;
    EXPECT_GT(f.carrierGain[3], 0.0f);
}

TEST(Fm, AllNotesOffReleasesAndSilenceLeavesBuffersAlone) {
    Fx fx(def(), 48000.0f);
    Fm& f = fx.as<Fm>();
    play(fx, 256, {{0, 60, 1.0f}, {0, 64, 1.0f}});
    fx.dsp->allNotesOff();
    EXPECT_TRUE(f.voices[0].active);
    EXPECT_EQ(f.voices[0].env[0].stage, 3);
    // One second is ample for the default release of 100 ms, after which the voices must have
    // freed themselves.
    play(fx, 48000, {});
    EXPECT_FALSE(f.voices[0].active);
    std::vector<float> L(300, 0.75f), R(300, -0.75f);
    fx.set(kVolume, 0);
    fx.dsp->process(L.data(), R.data(), 300, fx.ctx);
    for (std::size_t i = 0; i < L.size(); ++i)
        ASSERT_TRUE(L[i] == 0.75f && R[i] == -0.75f);
    EXPECT_EQ(f.level, 1.0f) << "a volume change while silent applies at once";
}

TEST(Fm, EightStackedVoicesWithFeedbackStayFiniteAndBounded) {
    Fx fx(def(), 48000.0f);
    fx.set(kFeedback, 100).set(kBrightness, 100).set(kVolume, 6);
    for (int k = 2; k <= 4; ++k)
        fx.set(opBase(k) + kOpLevel, 100);
    std::vector<NoteAt> notes;
    for (int i = 0; i < 8; ++i)
        notes.push_back({0, 30 + 12 * i, 1.0f});
    std::vector<float> const out = play(fx, 9600, notes);
    // The bound is 8 voices x 0.27 per carrier x 2 for +6 dB (a factor of 1.995), or 4.32.
    // Feedback and modulation bend the carrier's phase but can't raise its amplitude.
    for (float x : out)
        ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 8.0f * 0.27f * 2.0f);
}

TEST(Fm, TheAudioPathAllocatesNothing) {
    Fx fx(def(), 48000.0f);
    std::vector<float> L(1024, 0.0f), R(1024, 0.0f);
    std::vector<float> values = fx.values;
    orvl::test::AllocGuard guard;
    for (int round = 0; round < 3; ++round) {
        values[kAlgorithm] = static_cast<float>(round);
        fx.dsp->set(values.data(), fx.ctx);
        // Ten keys for eight voices, so stealing also runs under the guard, along with a different
        // algorithm in each round.
        for (int key = 48; key < 58; ++key)
            fx.dsp->noteOn(key, 0.8f);
        fx.dsp->process(L.data(), R.data(), 1024, fx.ctx);
        fx.dsp->noteOff(50);
        fx.dsp->allNotesOff();
        fx.dsp->process(L.data(), R.data(), 1000, fx.ctx);
    }
    EXPECT_EQ(guard.count(), 0u);
}

}  // namespace
}  // namespace orvl::fx::test
