// The acid bass line's engine through its Dsp: the accent threshold, the
// accent follower over a run of accented notes, glide and retrigger on the
// note stack, its 128-note limit, pitch, and buffers left alone in silence.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "AllocGuard.h"
#include "InstrumentKit.h"
#include "fx/Entries.h"
#include "fx/instruments/Acid.h"

namespace orvl::fx::test {
namespace {

using namespace acid;

// Plays the acid voice directly through its Dsp, with no plug-in around it. Tests set parameters
// on an Fx, send notes either by calling noteOn and noteOff or as a timed list given to play(),
// and then look at the rendered samples or at the voice's own fields, such as pitch, filterEnv and
// the held-key stack. Key events change targets and flags at once, while glide and envelope move
// only as audio is rendered, so many checks depend on whether play() ran in between.
EffectDef const& def() { return *orvl_effect_acid(); }

TEST(Acid, AccentStartsAtMidiVelocity100) {
    // 100 / 127 is about 0.78740 and 99 / 127 about 0.77953. The first two cases put the threshold
    // between 0.787 and 0.78730154, so a velocity slightly under 100 / 127 still counts as
    // accented.
    struct Case {
        float velocity;
        bool accented;
    } const cases[] = {{0.78730154f, true}, {0.787f, false}, {100.0f / 127.0f, true},
                       {99.0f / 127.0f, false}, {1.0f, true},   {0.0f, false}};
    for (Case const& c : cases) {
        Fx fx(def());
        fx.dsp->noteOn(48, c.velocity);
        EXPECT_EQ(fx.as<Acid>().accented, c.accented) << c.velocity;
    }
}

// The spectral centroid in Hz of x[from, from + n) (plain DFT, Hann window).
double centroid(std::vector<float> const& x, std::size_t from, std::size_t n, double rate) {
    double num = 0.0, den = 0.0;
    // Starting at bin 1 leaves out DC, which has no pitch and would only pull the result down.
    // With n = 512 at 48 kHz a bin is 93.75 Hz wide.
    for (std::size_t k = 1; k < n / 2; ++k) {
        std::complex<double> s;
        for (std::size_t i = 0; i < n; ++i) {
            double const w = 0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(n));
            double const a = -2.0 * 3.141592653589793 * static_cast<double>(k * i) / static_cast<double>(n);
            s += w * x[from + i] * std::complex<double>(std::cos(a), std::sin(a));
        }
        double const m = std::abs(s);
        num += m * static_cast<double>(k) * rate / static_cast<double>(n);
        den += m;
    }
    // Digital silence has no magnitude at all; it gives 0 instead of a division by zero.
    return den > 0.0 ? num / den : 0.0;
}

TEST(Acid, ARunOfAccentedNotesOpensTheFilterNoteByNote) {
    // Without the filter envelope only the accent follower sweeps the
    // cutoff; it charges over the run, so each note starts brighter.
    auto run = [](float velocity) {
        Fx fx(def(), 48000.0f);
        fx.set(kResonance, 30).set(kCutoff, 100).set(kEnvMod, 0).set(kAccent, 100);
        std::vector<NoteAt> notes;
        for (std::size_t i = 0; i < 5; ++i) {
            notes.push_back({i * 4800, 69, velocity});     // 100 ms apart
            notes.push_back({i * 4800 + 2400, 69, 0.0f});  // 50 ms long
        }
        std::vector<float> const out = play(fx, 5 * 4800, notes);
        std::vector<double> c;
        // 512 frames are about 10.7 ms, short enough to stay within the start of each 50 ms note.
        for (std::size_t i = 0; i < 5; ++i)
            c.push_back(centroid(out, i * 4800, 512, 48000.0));  // the attack
        return c;
    };
    // Velocity 0.5 is below the accent threshold, so the plain run differs from the accented one
    // in more than loudness: its follower never charges, and its notes must all match the first.
    std::vector<double> const accented = run(1.0f), plain = run(0.5f);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_GT(accented[i], accented[i - 1]) << "note " << i;
        EXPECT_NEAR(plain[i], plain[0], 1.0) << "unaccented notes sound alike, note " << i;
    }
    // The 5% margins ask for a clear brightening, between the first two accented notes and between
    // accented and plain, where the loop accepts any rise.
    EXPECT_GT(accented[1], accented[0] * 1.05);
    EXPECT_GT(accented[0], plain[0] * 1.05);
}

TEST(Acid, ASecondKeyGlidesWithoutRestartingTheEnvelope) {
    float const rate = 48000.0f;
    for (float slideMs : {30.0f, 120.0f, 500.0f}) {
        SCOPED_TRACE(slideMs);
        Fx fx(def(), rate);
        fx.set(kSlide, slideMs);
        Acid& a = fx.as<Acid>();
        play(fx, 4800, {{0, 48, 1.0f}});
        float const envBefore = a.filterEnv;
        fx.dsp->noteOn(60, 0.5f);
        // noteOn only moves the target; the pitch itself stays at 48 until the next frames are
        // rendered.
        EXPECT_EQ(a.pitch, 48.0f);
        EXPECT_EQ(a.targetPitch, 60.0f);
        EXPECT_EQ(a.filterEnv, envBefore) << "legato keeps the filter envelope";
        EXPECT_TRUE(a.accented) << "and the first note's accent";
        // One time constant (SLIDE TIME / 3) covers 1 - 1/e of the way.
        auto const tc = static_cast<std::size_t>(std::lround(slideMs / 3.0f * 0.001f * rate));
        play(fx, tc, {});
        EXPECT_NEAR((a.pitch - 48.0f) / 12.0f, 1.0f - std::exp(-1.0f), 0.005f);
        // Two more seconds make 13 time constants in all at 500 ms. A pure exponential would still
        // be about 0.00003 semitones short, which a float near 60 can show, so the exact match
        // needs the glide to finish on its target.
        play(fx, 96000, {});
        EXPECT_EQ(a.pitch, 60.0f) << "arrives, however slow the glide";
        EXPECT_LT(a.filterEnv, envBefore) << "still the first note's decay";
        fx.dsp->noteOff(60);
        EXPECT_EQ(a.targetPitch, 48.0f) << "back to the key still held";
        EXPECT_TRUE(a.gate);
    }
}

TEST(Acid, RepressingTheOnlyKeyRetriggersAndReadsTheAccentAgain) {
    Fx fx(def());
    fx.set(kSlide, 500);
    Acid& a = fx.as<Acid>();
    play(fx, 4410, {{0, 48, 1.0f}});
    // The envelope has to have fallen first, or the check for 1 after the second press would prove
    // nothing.
    ASSERT_LT(a.filterEnv, 0.9f);
    fx.dsp->noteOn(48, 0.5f);
    EXPECT_EQ(a.filterEnv, 1.0f);
    EXPECT_FALSE(a.accented);
    // The key was never released, yet pressing it again must not put it on the stack twice.
    EXPECT_EQ(a.held.count, 1);
}

TEST(Acid, TheNoteStackKeepsLastNotePriority) {
    struct Step {
        char const* what;
        int key;
        bool on;
        float target;
        bool gate;
    } const steps[] = {
        {"hold 40", 40, true, 40, true},
        {"then 43", 43, true, 43, true},
        {"release one not held", 50, false, 43, true},
        {"release 40 under the top", 40, false, 43, true},
        {"release 43: the gate closes, the pitch stays", 43, false, 43, false},
        {"release with nothing held", 43, false, 43, false},
    };
    // One voice serves all the steps, each relying on the keys left held by those before it, so
    // their order matters.
    Fx fx(def());
    Acid& a = fx.as<Acid>();
    for (Step const& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.on)
            fx.dsp->noteOn(s.key, 0.5f);
        else
            fx.dsp->noteOff(s.key);
        EXPECT_EQ(a.targetPitch, s.target);
        EXPECT_EQ(a.gate, s.gate);
    }
}

TEST(Acid, The129thHeldNoteDropsTheOldest) {
    Fx fx(def());
    Acid& a = fx.as<Acid>();
    // Keys 0 to 128 are 129 different notes, one more than the stack holds. The last press pushes
    // out key 0 and moves the rest down, leaving key 1 at the bottom and 128 on top.
    for (int k = 0; k <= 128; ++k)
        fx.dsp->noteOn(k, 0.5f);
    ASSERT_EQ(a.held.count, 128);
    EXPECT_EQ(a.held.keys[0], 1);
    EXPECT_EQ(a.held.keys[127], 128);
    // Releasing the top key falls back to the one below it, which shows that the order survived
    // the overflow.
    fx.dsp->noteOff(128);
    EXPECT_EQ(a.targetPitch, 127.0f);
    fx.dsp->allNotesOff();
    EXPECT_EQ(a.held.count, 0);
    EXPECT_FALSE(a.gate);
}

TEST(Acid, PlaysTheKeysPitchInEitherWave) {
    // The expected pitch includes TUNE: key 60 raised by 1 is C sharp at 277.18 Hz, and key 33,
    // which is 55 Hz, lowered by 12 gives 27.5 Hz.
    struct Case {
        int key;
        float wave, tune;
        double hz;
    } const cases[] = {{45, 0, 0, 110.0}, {57, 1, 0, 220.0}, {69, 0, 0, 440.0}, {60, 0, 1, 277.1826}, {33, 1, -12, 27.5}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " wave " << c.wave);
        Fx fx(def(), 48000.0f);
        // An open filter without resonance or envelope keeps the waveform simple, so that its zero
        // crossings follow the fundamental.
        fx.set(kWave, c.wave).set(kTune, c.tune).set(kCutoff, 8000).set(kResonance, 0).set(kEnvMod, 0);
        std::vector<float> const out = play(fx, 48000, {{0, c.key, 0.5f}});
        EXPECT_NEAR(cents(crossingHz(out, 48000.0, 4800), c.hz), 0.0, 2.0);
    }
}

TEST(Acid, ATuneChangeRetunesTheSoundingNote) {
    Fx fx(def(), 48000.0f);
    fx.set(kCutoff, 8000).set(kResonance, 0).set(kEnvMod, 0);
    play(fx, 4800, {{0, 57, 0.5f}});
    // No new note is sent: key 57 keeps sounding and has to move from 220 to 440 Hz.
    fx.set(kTune, 12);
    std::vector<float> const out = play(fx, 24000, {});
    EXPECT_NEAR(cents(crossingHz(out, 48000.0, 2400), 440.0), 0.0, 2.0);
}

TEST(Acid, SilenceLeavesTheBuffersAlone) {
    Fx fx(def(), 48000.0f);
    fx.set(kDrive, 60);
    // The voice adds to what is in the buffers, so they hold different nonzero values; clearing
    // them, or writing one channel into the other, would be noticed.
    std::vector<float> L(512, 0.25f), R(512, -0.25f);
    fx.process(L, R);
    for (std::size_t i = 0; i < L.size(); ++i)
        ASSERT_TRUE(L[i] == 0.25f && R[i] == -0.25f) << "before any note, at " << i;

    // A short note ends inside a block; from there on nothing is added.
    fx.dsp->noteOn(40, 1.0f);
    std::vector<float> a(1024), b(1024);
    fx.process(a, b);
    fx.dsp->noteOff(40);
    std::vector<float> l(4096, 0.25f), r(4096, -0.25f);
    ScopedFlushToZero ftz;
    for (std::size_t at = 0; at < l.size(); at += 1024)
        fx.dsp->process(l.data() + at, r.data() + at, 1024, fx.ctx);
    Acid const& acid = fx.as<Acid>();
    ASSERT_FALSE(acid.active) << "the 4 ms release is over";
    EXPECT_NE(l[0], 0.25f);
    // Ends up one past the last changed sample, so it is the length of the release tail.
    std::size_t end = 0;
    for (std::size_t i = 0; i < l.size(); ++i)
        if (l[i] != 0.25f)
            end = i + 1;
    EXPECT_LT(end, 3000u);
    EXPECT_NE(end % 1024, 0u) << "ends inside a block";
    for (std::size_t i = end; i < l.size(); ++i)
        ASSERT_TRUE(l[i] == 0.25f && r[i] == -0.25f) << i;
    // Exact values show that the voice was put back to rest when it ended, not merely left to
    // decay.
    EXPECT_EQ(acid.phase, 0.5f);
    EXPECT_EQ(acid.s1, 0.0f);
}

TEST(Acid, HighNotesCapTheOscillatorStep) {
    Fx fx(def(), 44100.0f);
    // Key 127 raised by 12 semitones is about 25088 Hz, or 0.57 of a cycle per sample at 44.1 kHz.
    // That is beyond half the sample rate, so the output only has to stay finite and bounded.
    fx.set(kTune, 12).set(kDrive, 100);
    std::vector<float> const out = play(fx, 4410, {{0, 127, 1.0f}});
    EXPECT_GT(fx.as<Acid>().increment, 0.45f);
    bool finite = true;
    for (float x : out)
        finite = finite && std::isfinite(x);
    EXPECT_TRUE(finite);
    EXPECT_LT(peakOf(out), 4.0f);
}

TEST(Acid, DriveShapesOnlyWhenSet) {
    // DRIVE 0 passes the voice unshaped, so it scales with the volume (after
    // the drive either way); driven, the shaper holds the peak to
    // (1 + Z(bias)) / 2 of full scale before the DC blocker.
    auto run = [](float drive, float volume) {
        Fx fx(def(), 48000.0f);
        fx.set(kDrive, drive).set(kVolume, volume).set(kResonance, 90).set(kEnvMod, 100);
        return play(fx, 9600, {{0, 36, 1.0f}});
    };
    std::vector<float> const plain = run(0, 0), quiet = run(0, -6), driven = run(100, 0);
    // A step of 6 dB is a factor of about 1.995, and the peaks keep that ratio only if nothing
    // nonlinear follows the volume.
    EXPECT_NEAR(peakOf(plain) / peakOf(quiet), std::pow(10.0f, 6.0f / 20.0f), 1e-3f);
    // This has to hold for the next check to mean anything: an undriven peak already below the
    // bound would not show the shaper at work.
    EXPECT_GT(peakOf(plain), 1.0f) << "the resonant sweep peaks above the shaper's bound";
    EXPECT_LT(peakOf(driven), 0.6f * 1.6f);
    EXPECT_NE(run(1, 0), plain) << "any drive engages the shaper";
}

}  // namespace
}  // namespace orvl::fx::test
