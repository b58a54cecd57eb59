// Click removal: detection, grouping into spans, repair from the context,
// and the helpers it is built from.

#include <gtest/gtest.h>

#include <cmath>

#include "ProcessAudio.h"
#include "processes/Declick.h"

namespace orvl {
namespace {

using Spans = std::vector<std::pair<std::int64_t, std::int64_t>>;

// The seed makes the noise repeatable, so expected spans and error limits can be fixed numbers.
// Another seed or amplitude may move a sample across the detection threshold.
std::vector<float> whiteNoise(std::size_t n, double amp, std::uint32_t seed) {
    test::Noise noise(seed);
    std::vector<float> x(n);
    for (float& v : x)
        v = static_cast<float>(amp * noise.next());
    return x;
}

// A sine with a little noise on every channel; `clicks` adds short spikes to it.
SampleAudio noisySine(std::uint16_t channels, std::size_t frames, std::uint32_t seed) {
    SampleAudio a = test::sine(44100, channels, frames, 440.0, 0.5);
    // One generator runs through the interleaved data, so the channels share the sine but get
    // different noise.
    test::Noise noise(seed);
    for (float& v : a.data)
        v += static_cast<float>(0.002 * noise.next());
    return a;
}

// Spreads the clicks evenly and keeps 3000 frames free at either end. The sample must have at
// least 6000 frames, because the unsigned subtraction would wrap below that. Lengths go 1, 2, 3, 4
// and start again, and the sign alternates. With 132300 frames and 20 clicks they start 6315
// frames apart: 3000, 9315 and so on.
void clicks(SampleAudio& a, std::size_t channel, int count, double height) {
    test::Noise noise(99);
    std::size_t const frames = a.frames();
    for (int i = 0; i < count; ++i) {
        std::size_t const at = 3000 + static_cast<std::size_t>(i) * (frames - 6000) / count;
        int const len = 1 + i % 4;
        for (int j = 0; j < len; ++j)
            a.data[(at + j) * a.channels + channel] += static_cast<float>((i % 2 ? -height : height) * (0.8 + 0.2 * noise.next()));
    }
}

// Energy of the difference over energy of the clean channel, in dB: -40 means one ten-thousandth.
// Equal channels give minus infinity, which passes an upper limit. The clean channel must not be
// silent, and got needs at least as many frames as clean.
double errorDb(SampleAudio const& got, SampleAudio const& clean, std::size_t channel) {
    double err = 0.0, sig = 0.0;
    for (std::size_t f = 0; f < clean.frames(); ++f) {
        double const c = clean.data[f * clean.channels + channel];
        double const d = got.data[f * got.channels + channel] - c;
        err += d * d;
        sig += c * c;
    }
    return 10.0 * std::log10(err / sig);
}

TEST(Declick, ClicksInANoisySineAreRepairedBelowMinus40Db) {
    SampleAudio const clean = noisySine(2, 3 * 44100, 5);
    SampleAudio dirty = clean;
    clicks(dirty, 1, 20, 0.6);
    // Makes sure that the clicks do real damage first; otherwise the limit of -40 dB could be met
    // without any repair.
    ASSERT_GT(errorDb(dirty, clean, 1), -35.0);
    SampleAudio fixed = dirty;
    declick::run(fixed, 1);
    EXPECT_LT(errorDb(fixed, clean, 1), -40.0);
    EXPECT_LT(errorDb(fixed, clean, 0), -60.0) << "the clean channel keeps its sound";
    for (float v : fixed.data)
        ASSERT_LE(std::fabs(v), 1.0f);
}

TEST(Declick, TheCleanNoisySineHasNoSpansAtLowSensitivity) {
    SampleAudio const clean = noisySine(1, 3 * 44100, 8);
    std::vector<float> const x(clean.data.begin(), clean.data.end());
    // With no spans found there is nothing to repair, so the run below has to return the very same
    // values, not just close ones.
    EXPECT_TRUE(declick::detect(x, declick::kK[0], 44100).empty());
    SampleAudio copy = clean;
    declick::run(copy, 0);
    EXPECT_EQ(copy.data, clean.data);
}

// Spikes in white noise mark only themselves, so the grouping shows plainly.
TEST(Declick, MarksJoinWithinEightSamplesAndLongGroupsStay) {
    // Spans are half-open and reach two samples beyond the outer marks: a mark at 4000 gives 3998
    // to 4003. At the ends they are cut to the signal, so a mark at 0 gives 0 to 3. The length
    // limit applies to the widened group: marks at 4000 and 4001 give 6 samples, more than the 5
    // that 5 ms hold at 1 kHz, and the group is dropped.
    struct Case {
        char const* what;
        unsigned rate;
        std::vector<std::int64_t> spikes;
        Spans want;
    } const cases[] = {
        {"one mark gives five samples", 44100, {4000}, {{3998, 4003}}},
        {"8 apart join", 44100, {4000, 4008}, {{3998, 4011}}},
        {"9 apart do not", 44100, {4000, 4009}, {{3998, 4003}, {4007, 4012}}},
        {"three chained", 44100, {4000, 4007, 4014}, {{3998, 4017}}},
        {"at the start", 44100, {0}, {{0, 3}}},
        {"at the end", 44100, {8191}, {{8189, 8192}}},
        {"5 samples fit 5 ms at 1 kHz", 1000, {4000}, {{3998, 4003}}},
        {"6 samples are longer than 5 ms at 1 kHz", 1000, {4000, 4001}, {}},
        {"in two blocks", 44100, {2040, 6000}, {{2038, 2043}, {5998, 6003}}},
    };
    for (Case const& c : cases) {
        std::vector<float> x = whiteNoise(8192, 0.01, 3);
        for (std::int64_t s : c.spikes)
            x[static_cast<std::size_t>(s)] += 0.5f;
        EXPECT_EQ(declick::detect(x, declick::kK[1], c.rate), c.want) << c.what;
    }
}

TEST(Declick, ABurstLongerThanFiveMillisecondsIsLeftAlone) {
    SampleAudio a = test::audioOf(1000, 1, whiteNoise(8192, 0.01, 4));
    a.data[4000] += 0.5f;
    a.data[4002] += 0.5f;  // one group of 7 samples: longer than 5 at 1 kHz
    SampleAudio const before = a;
    declick::run(a, 2);
    EXPECT_EQ(a.data, before.data);
    // The data stays the same and just the rate changes: the 7 samples now last about 0.16 ms,
    // well within the limit.
    a.rate = 44100;
    declick::run(a, 2);
    EXPECT_NE(a.data, before.data) << "at 44.1 kHz the same group is repaired";
}

TEST(Declick, SpansAtEitherEndAreRepairedFromOneSide) {
    std::vector<float> x = whiteNoise(8192, 0.01, 6);
    std::vector<float> const clean = x;
    x[0] += 0.7f;
    x[8191] -= 0.7f;
    SampleAudio a = test::audioOf(44100, 1, x);
    declick::run(a, 1);
    // These are the widened spans, 0 to 2 and 8189 to 8191. The neighbours of a spike are rebuilt
    // along with it, so they have to come out close to the clean noise too.
    for (std::size_t i : {0u, 1u, 2u, 8189u, 8190u, 8191u})
        EXPECT_NEAR(a.data[i], clean[i], 0.05) << i;
}

TEST(Declick, ShortOrSilentContext) {
    std::vector<float> shortOne(24, 0.0f);
    shortOne[12] = 0.9f;
    SampleAudio a = test::audioOf(44100, 1, shortOne);
    declick::run(a, 2);
    EXPECT_EQ(a.data, shortOne) << "fewer than 25 samples cannot be modelled";

    SampleAudio silent = test::audioOf(44100, 2, std::vector<float>(10000, 0.0f));
    declick::run(silent, 2);
    EXPECT_EQ(silent.data, std::vector<float>(10000, 0.0f));

    std::vector<float> x(3000, 0.0f);
    for (int i = 100; i < 105; ++i)
        x[static_cast<std::size_t>(i)] = 0.4f;
    declick::repair(x, 100, 105);
    EXPECT_EQ(x, std::vector<float>(3000, 0.0f)) << "silence around a span makes it silent";

    std::vector<float> y = whiteNoise(100, 0.1, 2);
    std::vector<float> const before = y;
    // An empty and a reversed span both have to leave the signal as it is.
    declick::repair(y, 50, 50);
    declick::repair(y, 60, 40);
    EXPECT_EQ(y, before) << "an empty span";
}

TEST(Declick, StrengthIsClampedToItsThreeLevels) {
    SampleAudio base = noisySine(1, 44100, 11);
    clicks(base, 0, 10, 0.02);  // small clicks: found at high sensitivity only
    // Works on a copy, because run changes the audio in place and the strengths must start from
    // the same clicks.
    auto ran = [&](int strength) {
        SampleAudio a = base;
        declick::run(a, strength);
        return a.data;
    };
    EXPECT_NE(ran(0), ran(2)) << "the fixture must tell the strengths apart";
    EXPECT_EQ(ran(-3), ran(0));
    EXPECT_EQ(ran(7), ran(2));
}

// Yule-Walker equations solved directly: sum over j of a[j] r[|i - j|] = -r[i].
std::vector<double> directSolve(std::vector<double> const& r, int order) {
    // Gaussian elimination on the full matrix, sharing no steps with the recursion it checks. It
    // needs order + 1 values in r, and the matrix must not be singular.
    int const n = order;
    std::vector<std::vector<double>> m(n, std::vector<double>(n + 1));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            m[i][j] = r[static_cast<std::size_t>(std::abs(i - j))];
        m[i][n] = -r[static_cast<std::size_t>(i + 1)];
    }
    for (int c = 0; c < n; ++c) {
        // Takes the largest remaining entry of the column as pivot, which keeps the rounding
        // errors small enough for the 1e-9 comparison.
        int p = c;
        for (int i = c + 1; i < n; ++i)
            if (std::fabs(m[i][c]) > std::fabs(m[p][c]))
                p = i;
        std::swap(m[c], m[p]);
        for (int i = c + 1; i < n; ++i) {
            double const f = m[i][c] / m[c][c];
            for (int j = c; j <= n; ++j)
                m[i][j] -= f * m[c][j];
        }
    }
    std::vector<double> a(n + 1, 0.0);
    a[0] = 1.0;
    // Solves from the last unknown back to the first. The unknowns sit one place up in a, since
    // a[0] is the fixed 1: unknown j is a[j + 1].
    for (int i = n - 1; i >= 0; --i) {
        double s = m[i][n];
        for (int j = i + 1; j < n; ++j)
            s -= m[i][j] * a[j + 1];
        a[i + 1] = s / m[i][i];
    }
    return a;
}

TEST(Declick, LevinsonAgreesWithADirectToeplitzSolve) {
    for (int order : {1, 4, 24}) {
        // Autocorrelation of a coloured noise: positive definite.
        std::vector<float> const white = whiteNoise(4096, 1.0, static_cast<std::uint32_t>(order));
        std::vector<double> x(white.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            x[i] = white[i] + (i ? 0.9 * x[i - 1] : 0.0) - (i > 1 ? 0.4 * x[i - 2] : 0.0);
        std::vector<double> r(static_cast<std::size_t>(order) + 1, 0.0);
        for (std::size_t j = 0; j < r.size(); ++j)
            for (std::size_t t = j; t < x.size(); ++t)
                r[j] += x[t] * x[t - j];
        std::vector<double> const a = declick::levinson(r, order);
        std::vector<double> const want = directSolve(r, order);
        ASSERT_EQ(a.size(), want.size());
        EXPECT_EQ(a[0], 1.0);
        for (std::size_t i = 1; i < a.size(); ++i)
            EXPECT_NEAR(a[i], want[i], 1e-9) << order << " " << i;
    }
    // With r[0] at zero the recursion would divide by zero, so silence has to give the filter that
    // predicts nothing.
    EXPECT_EQ(declick::levinson({0.0, 0.0, 0.0}, 2), (std::vector<double>{1.0, 0.0, 0.0})) << "no energy";
}

// The median of the absolute values is the entry at half the count after sorting. For -4, 1, 3, -2
// that is 1, 2, 3, 4 and index 2, so 3 and not the mean 2.5. An empty list gives 0.
TEST(Declick, MedianAbsTakesTheUpperMiddle) {
    struct Case {
        std::vector<double> v;
        double want;
    } const cases[] = {
        {{}, 0.0}, {{-2.5}, 2.5}, {{3, -1, 2}, 2}, {{-4, 1, 3, -2}, 3}, {{0, 0, -7, 7, 1}, 1},
    };
    for (Case const& c : cases)
        EXPECT_EQ(declick::medianAbs(c.v), c.want);
}

}  // namespace
}  // namespace orvl
