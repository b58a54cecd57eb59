/*
 * Checks tempo and key detection on synthetic audio whose answer is known in advance. Click loops
 * and chord runs are generated as mono floats, copied into interleaved sample audio, reduced by
 * detect::mono to one channel at a lower rate, and then given to the tempo or key estimate. The
 * tests also cover the parts beneath: the decimating low-pass, the real transform against a plain
 * DFT, and the threshold that separates a key from a flat pitch profile. The noise comes from
 * fixed seeds, so each run sees the same input.
 */
#include "engine/Detect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "engine/dsp/Fft.h"
#include "model/AudioPool.h"

namespace {

using orvl::SampleAudio;
namespace detect = orvl::detect;

constexpr double kPi = 3.14159265358979323846;

// Copies the signal into each channel, so averaging the channels gives it back unchanged. With two
// channels, frame 3 goes to positions 6 and 7.
SampleAudio audioOf(std::vector<float> mono, std::uint32_t rate, int channels = 2) {
    SampleAudio a;
    a.rate = rate;
    a.channels = static_cast<std::uint16_t>(channels);
    a.data.resize(mono.size() * static_cast<std::size_t>(channels));
    for (std::size_t f = 0; f < mono.size(); ++f)
        for (int c = 0; c < channels; ++c) a.data[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = mono[f];
    return a;
}

// Decaying noise bursts on every beat, from the first frame.
std::vector<float> clicks(double bpm, std::size_t frames, double rate) {
    std::vector<float> v(frames, 0.0f);
    std::uint32_t seed = 12345;
    double const beat = 60.0 / bpm * rate;
    // A burst lasts 10 ms and decays with a time constant of 2 ms, so it has fallen to about e^-5
    // of its level when it is cut off.
    auto const burst = static_cast<std::size_t>(0.01 * rate);
    // The position stays fractional and is rounded once per click, so rounding errors do not add
    // up. At 95 BPM and 48 kHz a beat is about 30315.79 frames; stepping by a rounded beat would
    // shift the tempo slightly.
    for (double at = 0.0; at < static_cast<double>(frames); at += beat) {
        auto const start = static_cast<std::size_t>(std::lround(at));
        for (std::size_t i = 0; i < burst && start + i < frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The shift leaves 24 bits, which a float holds exactly, and the scaling maps them to
            // -1 up to just below 1.
            float const noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            v[start + i] = 0.8f * noise * static_cast<float>(std::exp(-static_cast<double>(i) / (0.002 * rate)));
        }
    }
    return v;
}

double midiHz(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// One second per chord, each note a sine with a quieter octave above.
std::vector<float> chords(std::vector<std::vector<int>> const& run, double rate) {
    // Each chord fills its own block of one second, and the phase starts again at 0 in each. A
    // note reaches at most 0.28, so a triad stays within 0.84 and does not exceed full scale.
    auto const per = static_cast<std::size_t>(rate);
    std::vector<float> v(per * run.size(), 0.0f);
    for (std::size_t c = 0; c < run.size(); ++c)
        for (int note : run[c])
            for (std::size_t i = 0; i < per; ++i) {
                double const t = static_cast<double>(i) / rate;
                v[c * per + i] += static_cast<float>(0.2 * std::sin(2.0 * kPi * midiHz(note) * t) +
                                                     0.08 * std::sin(4.0 * kPi * midiHz(note) * t));
            }
    return v;
}

TEST(Detect, MonoMixesChannelsBeforeADecimatingLowPass) {
    // The factors bring these rates to 11025 or 12000 Hz: 44100 / 4, 48000 / 4 and 22050 / 2. A
    // rate of 8000 is already lower and is left as it is.
    EXPECT_EQ(detect::decimation(44100), 4);
    EXPECT_EQ(detect::decimation(48000), 4);
    EXPECT_EQ(detect::decimation(22050), 2);
    EXPECT_EQ(detect::decimation(8000), 1);

    std::vector<float> const taps = detect::lowpass(4);
    ASSERT_EQ(taps.size(), 33u);
    double sum = 0.0;
    for (float t : taps) sum += t;
    // Taps that add up to 1 leave a constant signal at its level, and their symmetry delays all
    // frequencies alike.
    EXPECT_NEAR(sum, 1.0, 1e-6);
    for (std::size_t j = 0; j < taps.size(); ++j) EXPECT_FLOAT_EQ(taps[j], taps[taps.size() - 1 - j]);
    EXPECT_NE(taps.front(), 0.0f);  // the window spans two points more than the taps

    // Left 1 and right 0: the mean 0.5, kept by taps that add up to 1 away from the edges.
    SampleAudio a;
    a.rate = 44100;
    a.channels = 2;
    for (int f = 0; f < 1000; ++f) {
        a.data.push_back(1.0f);
        a.data.push_back(0.0f);
    }
    detect::Mono const m = detect::mono(a, 0, 1000);
    EXPECT_DOUBLE_EQ(m.rate, 11025.0);
    ASSERT_EQ(m.samples.size(), 250u);
    EXPECT_NEAR(m.samples[100], 0.5f, 1e-6f);
    EXPECT_LT(m.samples[0], 0.45f);  // taps outside the range are left out, not padded
    EXPECT_EQ(detect::mono(a, 999, 2000).samples.size(), 1u);  // the range stops at the last frame

    struct Empty { char const* what; SampleAudio audio; std::size_t from, to; };
    SampleAudio noChannels = a;
    noChannels.channels = 0;
    SampleAudio noRate = a;
    noRate.rate = 0;
    Empty const cases[] = {{"no channels", noChannels, 0, 1000}, {"no rate", noRate, 0, 1000},
                           {"from at the end", a, 1000, 2000}, {"from past to", a, 500, 400}};
    // Input that cannot be analysed gives no samples and a rate of 0, so a caller can tell it from
    // a valid result.
    for (auto const& c : cases) {
        detect::Mono const e = detect::mono(c.audio, c.from, c.to);
        EXPECT_TRUE(e.samples.empty()) << c.what;
        EXPECT_EQ(e.rate, 0.0) << c.what;
    }
}

// The shared real transform in place of a complex radix-2 one: the magnitudes
// the analysis keeps must agree with a naive DFT within float rounding.
TEST(Detect, RealTransformMagnitudesMatchANaiveDft) {
    for (int n : {512, 4096}) {
        SCOPED_TRACE(n);
        std::vector<float> x(static_cast<std::size_t>(n));
        std::uint32_t seed = 99;
        for (int t = 0; t < n; ++t) {
            seed = seed * 1664525u + 1013904223u;
            double const hann = 0.5 - 0.5 * std::cos(2.0 * kPi * t / n);
            // The sine sits between bins at 37.3 so that it leaks into its neighbours, and the
            // noise puts something in the rest. The offset is added after the window and gives bin
            // 0 about 0.25 * n, or 128 for n = 512.
            x[static_cast<std::size_t>(t)] = static_cast<float>(hann * (std::sin(2.0 * kPi * 37.3 * t / n) + 0.1 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0)) + 0.25);
        }
        orvl::RealFft fft(n);
        std::vector<std::complex<float>> bins(static_cast<std::size_t>(n / 2));
        fft.forward(x.data(), bins.data());
        double peak = 0.0;
        std::vector<double> ref(static_cast<std::size_t>(n / 2));
        for (int k = 0; k < n / 2; ++k) {
            std::complex<double> s{};
            // Whole turns do not change the factor, so k * t is reduced modulo n first. That keeps
            // the angle small and the reference precise.
            for (int t = 0; t < n; ++t) s += static_cast<double>(x[static_cast<std::size_t>(t)]) * std::polar(1.0, -2.0 * kPi * ((static_cast<long long>(k) * t) % n) / n);
            ref[static_cast<std::size_t>(k)] = std::abs(s);
            peak = std::max(peak, std::abs(s));
        }
        for (int k = 0; k < n / 2; ++k) {
            // Bin 0 carries DC in its real part and Nyquist in its imaginary part, so its
            // magnitude would mix the two.
            double const got = k == 0 ? std::fabs(bins[0].real()) : std::abs(bins[static_cast<std::size_t>(k)]);
            // The tolerance scales with the largest bin, because rounding in a transform spreads
            // from strong bins into weak ones. That is why the whole reference is computed before
            // the comparison.
            EXPECT_NEAR(got, ref[static_cast<std::size_t>(k)], 1e-6 * peak * std::log2(n)) << "bin " << k;
        }
    }
}

TEST(Detect, TempoOfClickLoops) {
    auto beats = [](double n, double bpm) { return n * 60.0 / bpm; };
    // clickBpm sets the spacing of the clicks, while seconds sets the loop length on its own.
    // Where lo equals hi, the loop is near enough to whole bars that the tempo must fill it
    // exactly: 16 beats at 118.8 last about 8.08 s, so clicks at 120 must still report 118.8.
    struct Case { char const* what; double clickBpm; double seconds; std::uint32_t rate; double lo, hi; };
    Case const cases[] = {
        {"90, not whole bars", 90.0, 10.0, 48000, 89.9, 90.1},
        {"120, four bars", 120.0, beats(16, 120.0), 48000, 120.0, 120.0},
        {"140, two bars at 44.1 kHz", 140.0, beats(8, 140.0), 44100, 140.0, 140.0},
        {"95, four bars", 95.0, beats(16, 95.0), 48000, 95.0, 95.0},
        // A loop 1 % longer than four bars of its clicks: the tempo that fills it.
        {"1 % off four bars", 120.0, beats(16, 118.8), 48000, 118.8, 118.8},
        // 3 % off, or a beat count that is no whole bar: the estimate stands.
        {"3 % off four bars", 120.0, beats(16, 116.4), 48000, 119.5, 120.5},
        {"five beats", 120.0, beats(5, 119.0), 48000, 119.5, 120.5},
        {"six beats", 120.0, beats(6, 119.0), 48000, 119.5, 120.5},
        {"seven beats", 120.0, beats(7, 119.0), 48000, 119.5, 120.5},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        auto const frames = static_cast<std::size_t>(std::lround(c.seconds * c.rate));
        SampleAudio const a = audioOf(clicks(c.clickBpm, frames, c.rate), c.rate);
        double const got = detect::bpm(detect::mono(a, 0, frames));
        // The small margin only absorbs the binary rounding of values in tenths.
        EXPECT_GE(got, c.lo - 1e-9);
        EXPECT_LE(got, c.hi + 1e-9);
        EXPECT_DOUBLE_EQ(got, std::round(got * 10.0) / 10.0);  // tenths
    }
}

TEST(Detect, NoTempoOrKeyFromShortSilentOrFlatAudio) {
    struct Case { char const* what; std::vector<float> audio; double bpm; int key; };  // key -3: any
    std::size_t const ten = 480000;
    std::vector<float> shortChord = chords({{60, 64, 67}}, 48000.0);
    shortChord.resize(43200);
    Case const cases[] = {
        {"1.9 s of clicks", clicks(120.0, 91200, 48000), 0.0, -3},
        {"0.9 s of a chord", shortChord, 0.0, -1},
        {"silence", std::vector<float>(ten, 0.0f), 0.0, -1},
        {"DC", std::vector<float>(ten, 0.5f), 0.0, -1},
    };
    for (auto const& c : cases) {
        SampleAudio const a = audioOf(c.audio, 48000);
        detect::Mono const m = detect::mono(a, 0, c.audio.size());
        EXPECT_EQ(detect::bpm(m), c.bpm) << c.what;
        if (c.key != -3) {
            EXPECT_EQ(detect::key(m), c.key) << c.what;
        }
    }
    EXPECT_EQ(detect::bpm(detect::Mono{}), 0.0);
    // One sample short of 4096 must already give an all-zero profile.
    EXPECT_EQ(detect::chroma(detect::Mono{std::vector<float>(4095, 0.1f), 12000.0}), (std::array<double, 12>{}));
}

TEST(Detect, KeysOfChordRuns) {
    // Keys are numbered by tonic from C = 0, with 12 added for minor: A is 9, so A minor is 21,
    // and C# minor is 13. Numbers outside 0 to 23 have no text.
    struct Case { char const* what; std::vector<std::vector<int>> run; int key; };
    Case const cases[] = {
        {"C major: C F G C", {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}}, 0},
        {"A minor: Am Dm E Am", {{57, 60, 64}, {62, 65, 69}, {64, 68, 71}, {57, 60, 64}}, 21},
    };
    for (auto const& c : cases) {
        SampleAudio const a = audioOf(chords(c.run, 48000.0), 48000);
        detect::Mono const m = detect::mono(a, 0, a.frames());
        std::array<double, 12> const profile = detect::chroma(m);
        EXPECT_EQ(detect::key(m), c.key) << c.what;
        // Going through the profile by hand must lead to the same key as the direct call.
        EXPECT_EQ(detect::keyOf(profile), c.key) << c.what;
    }
    EXPECT_EQ(detect::keyText(0), "C maj");
    EXPECT_EQ(detect::keyText(21), "A min");
    EXPECT_EQ(detect::keyText(13), "C# min");
    EXPECT_EQ(detect::keyText(-1), "");
    EXPECT_EQ(detect::keyText(24), "");
}

TEST(Detect, AProfileIsFlatOnlyBelowTheThreshold) {
    // The largest class at exactly 1.15 times the mean still decides a key.
    std::array<double, 12> edge{23, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 17};
    // Which key wins does not matter here, only that one is chosen.
    EXPECT_GE(detect::keyOf(edge), 0);
    // The last class makes up for the first, so both profiles add up to 240 with a mean of 20. The
    // ratios are then 23 / 20 = 1.15 and 22.9 / 20 = 1.145, one on each side of the limit.
    std::array<double, 12> flat{22.9, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 17.1};
    EXPECT_EQ(detect::keyOf(flat), -1);
    EXPECT_EQ(detect::keyOf(std::array<double, 12>{}), -1);
}

}  // namespace
