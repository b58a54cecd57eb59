/*
 * Checks the pad filter as numbers and as sound. Stored coefficients are compared with closed
 * formulas, while sines, noise or single samples go through process() to test gain, bounds and
 * channel separation. made() builds a configured filter and gainAt() measures one, so a response
 * case needs little more than a type, a resonance and a frequency. Every test that runs samples
 * holds a ScopedFlushToZero while it does. The last tests use a filter that is set up afresh, or
 * run one sample at a time, as the reference for repeated set() calls and for runFilterLanes().
 */
#include "engine/PadFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/FlushToZero.h"

namespace {

using orvl::PadFilter;

constexpr float kRate = 48000.0f;

// Steady-state gain of one channel for a sine at hz (the first half second settles the filter).
float gainAt(PadFilter f, float hz, float rate = kRate) {
    // f is a copy, so clearing and running it leaves the caller's filter alone.
    f.clearState();
    // One second of samples: a whole number of hertz completes whole cycles, and the second half
    // alone still holds many of them.
    int const n = static_cast<int>(rate);
    float peak = 0.0f;
    for (int i = 0; i < n; ++i) {
        float const x = 0.1f * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) / rate);
        float const y = f.process(0, x);
        if (i >= n / 2)
            peak = std::max(peak, std::fabs(y));
    }
    // Dividing by the input's amplitude turns the peak into a gain. At 0.1 the saturating types
    // stay almost linear: type 29 gives 0.9 x tanh(0.115) = 0.103, a gain of 1.03, which is why
    // its 50 Hz row accepts 1.0 to 1.05.
    return peak / 0.1f;
}

// Goes through set() and not setUp(), so it can serve as the reference when the limits of setUp()
// are tested.
PadFilter made(std::uint32_t type, float cutoff, float res, float rate = kRate) {
    PadFilter f;
    f.set(type, cutoff, res, rate);
    return f;
}

TEST(PadFilter, NamesCoverEveryTypeAndOutOfRangeIsOff) {
    EXPECT_STREQ(orvl::filterTypeName(0), "Off");
    EXPECT_STREQ(orvl::filterTypeName(5), "Lowpass 8 Pole");
    EXPECT_STREQ(orvl::filterTypeName(22), "Bandboost 8 Pole");
    EXPECT_STREQ(orvl::filterTypeName(29), "MPC3000 Lowpass");
    EXPECT_STREQ(orvl::filterTypeName(30), "S950 Lowpass");
    EXPECT_STREQ(orvl::filterTypeName(31), "Off");
    // 30 is the last type. The streamed number tells which one came back with the name of type 0.
    for (std::uint32_t t = 1; t <= 30; ++t)
        EXPECT_STRNE(orvl::filterTypeName(t), "Off") << t;
}

TEST(PadFilter, OffAndUnknownTypesPassThrough) {
    orvl::ScopedFlushToZero ftz;
    for (std::uint32_t type : {0u, 31u, 1000u}) {
        PadFilter f = made(type, 500.0f, 0.7f);
        // Equality is exact because nothing may be computed on the way, and 3.0 shows that samples
        // beyond full scale are not clipped either.
        for (float x : {0.25f, -1.0f, 3.0f})
            EXPECT_EQ(f.process(1, x), x) << type;
    }
    PadFilter off = made(0, 500.0f, 0.7f);
    EXPECT_EQ(off.cutoff, 0.0f) << "type 0 stores only the type";
}

TEST(PadFilter, DampingFollowsResonance) {
    // The damping is shared out over the stages so that k to the power of stages is 2 at resonance
    // 0 and 1/8 at resonance 1. A stage's gain at the cutoff is 1/k, so the whole chain goes from
    // 0.5 to 8 however many stages it has. Type 5 with four stages has k = 2^(1/4) = 1.189 at the
    // low end and 8^(-1/4) = 0.595 at the high end.
    struct Case { std::uint32_t type; int stages; };
    for (Case c : {Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{5, 4}, Case{7, 1}, Case{10, 4}}) {
        EXPECT_NEAR(made(c.type, 1000.0f, 0.0f).k, std::pow(2.0f, 1.0f / c.stages), 1e-5f) << c.type;
        EXPECT_NEAR(made(c.type, 1000.0f, 1.0f).k, std::pow(8.0f, -1.0f / c.stages), 1e-5f) << c.type;
    }
    // Updates of one filter (as a voice makes them) follow every change of resonance and type.
    PadFilter f = made(3, 1000.0f, 0.0f);
    // A k left over from the first set() would be 1.414 here instead of 0.354.
    f.set(3, 2000.0f, 1.0f, kRate);
    EXPECT_NEAR(f.k, std::pow(8.0f, -0.5f), 1e-5f);
    // Type 0 stores only the type, so the filter still holds 2000 Hz and resonance 1 from type 3.
    // The next set() repeats those values and differs in the type alone, yet k has to move from
    // 0.354 to 0.595.
    f.set(0, 2000.0f, 0.0f, kRate);
    f.set(5, 2000.0f, 1.0f, kRate);
    EXPECT_NEAR(f.k, std::pow(8.0f, -0.25f), 1e-5f);
    f.set(21, 2000.0f, 0.5f, kRate);
    // The total boost here is 1 + 7 x resonance, so 0.5 gives 4.5, and each of three stages takes
    // its cube root, 1.651. The same line reaches 8 at full resonance, which the boost rows of the
    // response test expect.
    EXPECT_NEAR(f.boost, std::pow(4.5f, 1.0f / 3.0f), 1e-5f);
    EXPECT_FLOAT_EQ(made(11, 1000.0f, 0.0f).k2, 2.0f);
    EXPECT_NEAR(made(11, 1000.0f, 1.0f).k2, 0.2f, 1e-6f);
}

TEST(PadFilter, ResponseOfEachFamily) {
    orvl::ScopedFlushToZero ftz;
    float const fc = 1000.0f;
    struct Case {
        std::uint32_t type;
        float res;
        float hz;
        float low, high;  // expected gain range (samples must hit the sine's crest)
    };
    // The limits follow from the damping rule: type 5 at its cutoff gives 1/2, and type 3 at full
    // resonance peaks near 8, well over the 3 asked for. Eight poles three octaves from the cutoff
    // leave about (1/8)^8 = 6e-8, far below the 1e-4 allowed for type 10 at 125 Hz. At 12000 Hz a
    // cycle has four samples; at 8000 Hz it has six, which can miss the crest by 13 percent, so
    // those rows only set an upper limit.
    Case const cases[] = {
        {1, 0.0f, 50.0f, 0.95f, 1.01f},   {1, 0.0f, 12000.0f, 0.0f, 0.1f},
        {2, 0.0f, 50.0f, 0.98f, 1.02f},   {5, 0.0f, 8000.0f, 0.0f, 1e-3f},
        {5, 0.0f, 1000.0f, 0.49f, 0.51f},  {3, 1.0f, 1000.0f, 3.0f, 100.0f},  // resonant peak
        {6, 0.0f, 12000.0f, 0.98f, 1.01f}, {6, 0.0f, 20.0f, 0.0f, 0.05f},
        {10, 0.0f, 15000.0f, 0.95f, 1.05f}, {10, 0.0f, 125.0f, 0.0f, 1e-4f},
        {11, 0.0f, 1000.0f, 0.98f, 1.02f}, {14, 0.0f, 1000.0f, 0.98f, 1.02f},
        {14, 0.0f, 100.0f, 0.0f, 0.01f},  {15, 0.0f, 1000.0f, 0.0f, 0.02f},
        {18, 0.0f, 50.0f, 0.97f, 1.01f},  {19, 1.0f, 1000.0f, 7.8f, 8.1f},
        {22, 1.0f, 1000.0f, 7.8f, 8.1f},  {22, 0.0f, 1000.0f, 0.99f, 1.01f},
        {19, 1.0f, 30.0f, 0.98f, 1.1f},   {30, 0.0f, 50.0f, 0.98f, 1.02f},
        {30, 0.0f, 4000.0f, 0.0f, 1e-3f}, {29, 0.0f, 50.0f, 1.0f, 1.05f},
        {24, 0.0f, 8000.0f, 0.0f, 0.05f}, {23, 0.0f, 8000.0f, 0.0f, 0.01f},
        {25, 0.0f, 8000.0f, 0.0f, 0.05f},
    };
    for (Case const& c : cases) {
        float const g = gainAt(made(c.type, fc, c.res), c.hz);
        EXPECT_GE(g, c.low) << orvl::filterTypeName(c.type) << " r " << c.res << " at " << c.hz;
        EXPECT_LE(g, c.high) << orvl::filterTypeName(c.type) << " r " << c.res << " at " << c.hz;
    }
}

// The saturating types at a tiny level act as their linear cores, and loud
// input is bounded by the saturator: compare against a plain tanh.
TEST(PadFilter, SaturationFollowsTanh) {
    orvl::ScopedFlushToZero ftz;
    for (float x : {-20.0f, -4.0f, -1.0f, -0.3f, 0.0f, 0.01f, 0.5f, 2.0f, 4.9f, 6.0f, 1e6f}) {
        // A new filter for every x, because the state left by one sample would colour the next.
        PadFilter f = made(29, 0.49f * kRate, 0.0f);
        // Drive one sample through an almost open low pass: out = 0.9 x low(tanh(1.15 x)).
        float const y = f.process(0, x);
        // svf() advances the stage it is given, so the expected value comes from a second filter
        // whose state is still clear.
        PadFilter ref = made(29, 0.49f * kRate, 0.0f);
        // For x = 1e6 the tanh is 1, so the output can't exceed 0.9 times one low-pass step of a
        // unit input. The tolerance of 1e-4 lets process() use a close approximation of tanh.
        float const want = 0.9f * ref.svf(ref.state[0].stage[0], std::tanh(1.15f * x), 1.0f / 0.854f, PadFilter::Low);
        EXPECT_NEAR(y, want, 1e-4f) << x;
    }
}

TEST(PadFilter, S950IgnoresResonance) {
    orvl::ScopedFlushToZero ftz;
    PadFilter a = made(30, 2000.0f, 0.0f);
    PadFilter b = made(30, 2000.0f, 1.0f);
    std::minstd_rand rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int i = 0; i < 4096; ++i) {
        float const x = u(rng);
        // Stops at the first difference: once the two states part, the samples after it would
        // differ as well.
        ASSERT_EQ(a.process(0, x), b.process(0, x)) << i;
    }
}

TEST(PadFilter, VowelRowsAndFormantCeiling) {
    // The coefficient of a formant is tan(pi x hz / rate), for example 0.0478 for 730 Hz at 48
    // kHz.
    auto const tanOf = [](float hz, float rate) { return std::tan(std::numbers::pi_v<float> * hz / rate); };
    // For the vowel types the cutoff picks a row of formants instead of a corner frequency: 16 Hz
    // lands on 730, 1090 and 2440 Hz, and 20000 Hz on a row that starts with 300 and 870 Hz.
    PadFilter low = made(26, 16.0f, 0.0f);
    EXPECT_NEAR(low.g1, tanOf(730.0f, kRate), 1e-5f);
    EXPECT_NEAR(low.g3, tanOf(2440.0f, kRate), 1e-5f);
    PadFilter high = made(26, 20000.0f, 0.0f);
    EXPECT_NEAR(high.g1, tanOf(300.0f, kRate), 1e-4f);
    EXPECT_NEAR(high.g2, tanOf(870.0f, kRate), 1e-4f);
    // Type 28 moves the formants up by 1.35, so 1090 Hz becomes 1471.5 Hz.
    PadFilter scaled = made(28, 16.0f, 0.0f);
    EXPECT_NEAR(scaled.g2, tanOf(1090.0f * 1.35f, kRate), 1e-5f);

    // At 4 kHz the upper formants of the scaled vowels pile up at 0.45 x rate.
    float const rate = 4000.0f;
    // 0.45 x 4000 is 1800 Hz, where the tangent is 6.31. The scaled third formant, 2440 x 1.35 =
    // 3294 Hz, lies above half the rate; there the tangent turns negative, so without the ceiling
    // g3 would be no usable coefficient.
    float const ceiling = tanOf(0.45f * rate, rate);
    for (std::uint32_t type : {26u, 27u, 28u})
        for (float fc : {16.0f, 300.0f, 1900.0f}) {
            PadFilter f = made(type, fc, 0.5f, rate);
            for (float gj : {f.g1, f.g2, f.g3})
                EXPECT_LE(gj, ceiling * 1.0001f) << type << " " << fc;
        }
    EXPECT_FLOAT_EQ(made(28, 16.0f, 0.0f, rate).g3, ceiling);
}

// A resonant filter fed loud noise must stay bounded and keep its channels apart.
TEST(PadFilter, EveryTypeStaysBoundedAtFullResonance) {
    orvl::ScopedFlushToZero ftz;
    std::minstd_rand rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::uint32_t type = 1; type <= 30; ++type)
        for (float fc : {16.0f, 2000.0f, 0.49f * kRate}) {
            // The cutoffs are both ends of the range setUp() allows and one between them, each
            // with a filter that starts from silence and runs for a second of noise.
            PadFilter f = made(type, fc, 1.0f);
            float worst = 0.0f;
            for (int i = 0; i < 48000; ++i) {
                float const y = f.process(0, u(rng));
                worst = std::max(worst, std::fabs(y));
            }
            EXPECT_TRUE(std::isfinite(worst)) << orvl::filterTypeName(type) << " at " << fc;
            EXPECT_LT(worst, 200.0f) << orvl::filterTypeName(type) << " at " << fc;
            EXPECT_EQ(f.state[1].stage[0].s1, 0.0f) << "the right channel was not fed";
        }
}

// The set-up every caller shares (voices and the filter process): the
// cutoff and resonance are limited before the coefficients are made.
TEST(PadFilter, SetUpLimitsCutoffAndResonance) {
    // The limits are 16 Hz to 0.49 x rate and 0 to 1: 5 Hz becomes 16, and 30000 Hz becomes 23520
    // at 48 kHz but 10804.5 at 22050. A cutoff or resonance that is not a number takes the lower
    // end, and a rate of 0 turns the filter off.
    struct Case {
        std::uint32_t type;
        float cutoff, res, rate;
        std::uint32_t wantType;
        float wantCutoff, wantRes;
    } const cases[] = {
        {3, 1000.0f, 0.5f, kRate, 3, 1000.0f, 0.5f},
        {3, 5.0f, 0.5f, kRate, 3, 16.0f, 0.5f},
        {3, 30000.0f, 0.5f, kRate, 3, 0.49f * kRate, 0.5f},
        {3, 30000.0f, 0.5f, 22050.0f, 3, 0.49f * 22050.0f, 0.5f},
        {8, 1000.0f, -0.5f, kRate, 8, 1000.0f, 0.0f},
        {8, 1000.0f, 3.0f, kRate, 8, 1000.0f, 1.0f},
        {8, NAN, NAN, kRate, 8, 16.0f, 0.0f},
        {0, 1000.0f, 0.5f, kRate, 0, 0.0f, 0.0f},      // off: nothing else is set
        {3, 1000.0f, 0.5f, 0.0f, 0, 0.0f, 0.0f},       // no rate: nothing to filter at
    };
    for (Case const& c : cases) {
        PadFilter f;
        f.setUp(c.type, c.cutoff, c.res, c.rate);
        EXPECT_EQ(f.type, c.wantType) << c.cutoff;
        // Exact equality also proves that NAN was replaced, since a NAN equals nothing.
        EXPECT_EQ(f.cutoff, c.wantCutoff) << c.cutoff;
        EXPECT_EQ(f.resonance, c.wantRes) << c.cutoff;
        if (c.wantType != 0) {
            PadFilter direct = made(c.type, c.wantCutoff, c.wantRes, c.rate);
            EXPECT_EQ(f.g, direct.g) << "the same coefficients as set() with the limited values";
            EXPECT_EQ(f.k, direct.k);
        }
    }
}

// Updates that repeat their inputs (a held envelope) keep the coefficients;
// any changed input filters as a fresh filter set to it does.
TEST(PadFilter, RepeatedUpdatesFilterAsAFreshSet) {
    orvl::ScopedFlushToZero ftz;
    // Both filters come in as copies and start from clear states, so only the coefficients can
    // make a difference, and the filter under test goes on undisturbed. Comparing bytes is
    // stricter than ==, which takes 0 and -0 as equal.
    auto const sameOutput = [](PadFilter a, PadFilter b) {
        a.clearState();
        b.clearState();
        std::minstd_rand rng(5);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (int i = 0; i < 64; ++i) {
            float const x = u(rng);
            float const ya = a.process(i, x), yb = b.process(i, x);
            if (std::memcmp(&ya, &yb, sizeof ya) != 0)
                return false;
        }
        return true;
    };
    // Among the steps are plain repeats, a change of cutoff alone, of resonance alone and of rate
    // alone. The last step equals the first, so when the next round begins with another type, the
    // type is the only input that changed.
    struct Step {
        float cutoff, res, rate;
    } const steps[] = {
        {1000.0f, 0.5f, kRate}, {1000.0f, 0.5f, kRate}, {1200.0f, 0.5f, kRate}, {1200.0f, 0.5f, kRate},
        {1200.0f, 0.9f, kRate}, {1200.0f, 0.9f, 44100.0f}, {1200.0f, 0.9f, 44100.0f}, {1000.0f, 0.5f, kRate},
    };
    for (std::uint32_t type = 1; type <= 30; ++type) {
        PadFilter f;
        // type % 30 + 1 is the next type, with 30 going round to 1, so it always differs from
        // type.
        for (std::uint32_t with : {type, type % 30 + 1, type})  // a type change in between
            for (Step const& st : steps) {
                f.set(with, st.cutoff, st.res, st.rate);
                EXPECT_TRUE(sameOutput(f, made(with, st.cutoff, st.res, st.rate)))
                    << orvl::filterTypeName(with) << " at " << st.cutoff << ", " << st.res << ", " << st.rate;
            }
    }
}

// Voices filtered side by side, in every count the lanes take: each voice's
// frames and final state are what its own filter gives sample by sample,
// with its coefficients changing where its segments start.
TEST(PadFilter, LanesGiveWhatEachVoiceAloneGives) {
    orvl::ScopedFlushToZero ftz;
    constexpr int kMost = orvl::kFilterLaneVoices;
    constexpr int kSegs = 3;
    std::minstd_rand rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (std::uint32_t type = 1; type <= 30; ++type)
        for (int count : {1, 2, 3, 4, 5, 7, kMost}) {
            PadFilter filters[kMost], alone[kMost];
            std::vector<float> left[kMost], right[kMost];
            int segAt[kMost][kSegs];
            orvl::PadFilterCoefs coefs[kMost][kSegs];
            orvl::FilterLane lanes[kMost];
            for (int j = 0; j < count; ++j) {
                // Every lane is 37 frames shorter than the one before, so lanes drop out at
                // different times within one run.
                int const frames = orvl::kFilterLaneFrames - 37 * j;
                for (int s = 0; s < kSegs; ++s) {
                    PadFilter const c = made(type, 300.0f + 900.0f * static_cast<float>(s + j), 0.2f * s + 0.1f * j);
                    // Only the coefficient part of the filter is copied; its state is left behind.
                    coefs[j][s] = c;
                    // Segments start at 0, 40 and 80 for voice 0 and at 0, 50 and 100 for voice 2,
                    // so coefficients change at different frames across the lanes.
                    segAt[j][s] = s == 0 ? 0 : s * (40 + 5 * j);
                }
                static_cast<orvl::PadFilterCoefs&>(filters[j]) = coefs[j][0];
                for (int i = 0; i < 50 + j; ++i)  // a state of its own to start from
                    filters[j].process(i, u(rng));
                // Copied after the warm-up, so both filters start the run from the same state and
                // coefficients.
                alone[j] = filters[j];
                for (int i = 0; i < frames; ++i) {
                    left[j].push_back(u(rng));
                    right[j].push_back(u(rng));
                }
                // The lane holds pointers into these buffers, which were filled completely first:
                // a later push_back could move them.
                lanes[j] = orvl::FilterLane{&filters[j], left[j].data(), right[j].data(), frames, kSegs, segAt[j],
                                            coefs[j]};
            }
            std::vector<float> wantLeft[kMost], wantRight[kMost];
            // The expected samples are made before runFilterLanes(), because that call overwrites
            // left and right with its output.
            for (int j = 0; j < count; ++j)
                for (int i = 0, s = 0; i < lanes[j].frames; ++i) {
                    // Mirrors the lanes' rule: new coefficients apply from the frame where the
                    // segment starts, and the state carries on through the change.
                    if (s < kSegs && segAt[j][s] == i)
                        static_cast<orvl::PadFilterCoefs&>(alone[j]) = coefs[j][s++];
                    wantLeft[j].push_back(alone[j].process(0, left[j][static_cast<std::size_t>(i)]));
                    wantRight[j].push_back(alone[j].process(1, right[j][static_cast<std::size_t>(i)]));
                }
            orvl::runFilterLanes(type, lanes, count);
            for (int j = 0; j < count; ++j) {
                std::string const what = std::string(orvl::filterTypeName(type)) + ", " + std::to_string(count) +
                                         " voices, voice " + std::to_string(j);
                EXPECT_EQ(left[j], wantLeft[j]) << what;
                EXPECT_EQ(right[j], wantRight[j]) << what;
                // The state counts as much as the sound, since the next block of the voice
                // continues from it.
                EXPECT_EQ(std::memcmp(filters[j].state, alone[j].state, sizeof alone[j].state), 0) << what;
            }
        }
}

}  // namespace
