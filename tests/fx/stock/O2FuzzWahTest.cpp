// The O2 Fuzz-Wah: the two stages in either order, what passes untouched,
// silence through the biased fuzz, the LFO locked to the song position, the
// envelope pushing the pedal, texts, summaries, tails and the three views of
// its page.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/O2FuzzWah.h"

namespace orvl::fx::test {
namespace {

using W = StockFuzzWah;
constexpr double kPi = 3.141592653589793;

EffectDef const& def() { return orvl_effect_stock_fuzz_wah(); }

TEST(O2FuzzWah, OrderMattersOnlyWithBothStagesOn) {
    std::vector<float> const in = noise(6000, 12, 0.7f);
    for (bool fuzz : {false, true})
        for (bool wah : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "fuzz " << fuzz << " wah " << wah);
            Fx first(def()), second(def());
            for (Fx* fx : {&first, &second})
                fx->set(W::kFuzz, fuzz ? 1.0f : 0.0f).set(W::kWah, wah ? 1.0f : 0.0f).set(W::kDrive, 0.7f);
            // Only the second instance swaps the stages; everything else is equal, so any
            // difference in the output comes from the order.
            second.set(W::kOrder, 1.0f);
            std::vector<float> const a = first.run(in), b = second.run(in);
            // The fuzz is not linear, so filtering before it differs from filtering after it. With
            // at most one stage on there is nothing to swap, and the outputs must match bit for
            // bit.
            if (fuzz && wah) {
                EXPECT_NE(a, b);
            } else {
                EXPECT_EQ(a, b);
            }
            if (!fuzz && !wah) {
                EXPECT_EQ(a, in) << "both stages off pass the input";
            }
        }
}

TEST(O2FuzzWah, WhatPassesUntouched) {
    // The noise goes beyond full scale, so a clip at 1 left in a bypassed path would show up as a
    // difference.
    std::vector<float> const in = noise(6000, 13, 1.5f);
    struct Case {
        char const* what;
        Values values;
    } const cases[] = {
        {"MIX 0", {{W::kMix, 0.0f}, {W::kFuzz, 1.0f}, {W::kDrive, 1.0f}}},
        {"both stages off, any mix", {{W::kWah, 0.0f}, {W::kMix, 0.37f}}},
        {"FUZZ MIX and WAH MIX 0, OUTPUT 1", {{W::kFuzz, 1.0f}, {W::kFuzzMix, 0.0f}, {W::kWahMix, 0.0f}}},
    };
    // Parameters a case does not name keep their defaults, FUZZ off and WAH on. The second case
    // therefore needs to switch off only WAH, and the third leaves WAH running at a mix of 0.
    for (Case const& c : cases) {
        Fx fx(def());
        for (auto const& [i, v] : c.values)
            fx.set(i, v);
        EXPECT_EQ(fx.run(in), in) << c.what;
    }
    // OUTPUT acts only on the fuzz stage.
    Fx plain(def()), quiet(def());
    quiet.set(W::kOutput, 0.0f);
    EXPECT_EQ(plain.run(in), quiet.run(in)) << "OUTPUT while FUZZ is off";
    Fx silent(def());
    silent.set(W::kFuzz, 1.0f).set(W::kOutput, 0.0f);
    EXPECT_EQ(peakOf(silent.run(in)), 0.0f) << "OUTPUT 0 with FUZZ on at MIX 1";
}

TEST(O2FuzzWah, SilenceStaysSilentThroughTheFuzz) {
    for (float order : {0.0f, 1.0f})
        for (float drive : {0.0f, 0.5f, 1.0f}) {
            Fx fx(def());
            fx.set(W::kFuzz, 1.0f).set(W::kOrder, order).set(W::kDrive, drive);
            // The peak must be exactly 0 from the first frame, so neither a constant offset from
            // the bias nor a transient while it settles may reach the output, in either order and
            // at any of the drives.
            std::vector<float> const out = fx.run(std::vector<float>(4000, 0.0f));
            EXPECT_EQ(peakOf(out), 0.0f) << order << " " << drive;
        }
}

TEST(O2FuzzWah, TheLfoLocksToTheSongPosition) {
    // The song starts before beat 0, runs into a loop and then stops. At 111 bpm, 1.85 beats a
    // second, it covers the 1.3 beats to the loop's end in about 30990 frames and each further 0.6
    // beat pass in about 14300. That makes two jumps back, near 30990 and 45290, before the stop.
    TransportScript script;
    script.bpm = 111;
    script.start = -0.5;
    script.loopFrom = 0.2;
    script.loopTo = 0.8;
    script.stopAt = 50000;
    Fx fx(def());
    double const quarters = 2.0 / 3.0;  // "4T"
    // The casts do the division in single precision, so the step is rounded as a float calculation
    // would be. It is 1.85 / 0.6667 = 2.775 cycles a second, or about 6.29e-5 of a cycle a frame.
    auto const increment = static_cast<float>(static_cast<float>(111.0 / 60.0) / static_cast<float>(quarters) / 44100.0f);
    // The wah updates every 16th frame counted from prepare, however the calls
    // are cut: locked to the position there, then moved on by 16 increments.
    double want = -1.0;
    int const jumps = runDspScript(fx, script, 37, 60000, [&](Ctx const& c, std::uint32_t n, std::uint64_t done) {
        std::uint64_t const start = done - n;
        // The last multiple of 16 among the frames done so far: after 40 frames it is 39 / 16 * 16
        // = 32. If the call began at frame 33, no update fell inside it and the expected phase
        // stays what it was.
        std::uint64_t const update = (done - 1) / 16 * 16;
        if (update >= start)
            want = c.playing ? frac(c.beatAt(static_cast<int>(update - start)) / static_cast<double>(static_cast<float>(quarters))) +
                                   16.0f * increment
                             : -1.0;
        // A negative value means there is no position to compare with, either because the song has
        // stopped or because no update has happened yet.
        if (want >= 0.0) {
            EXPECT_LT(apart(fx.as<W>().lfoPhase(), want), 1e-6) << done;
        }
    });
    EXPECT_GE(jumps, 2);
    // Stopped: free at the tempo's rate, 16 increments an update.
    double const stoppedAt = fx.as<W>().lfoPhase();
    // 60000 is a multiple of 16, so these 160 frames hold exactly ten updates and the phase moves
    // on by about 0.01 of a cycle.
    fx.run(std::vector<float>(160, 0.0f));
    EXPECT_LT(apart(fx.as<W>().lfoPhase(), stoppedAt + 160.0 * increment), 1e-5);
}

// With the pedal at 0 and full depth, the position is three times the envelope, held to 1: a level
// of 0.1 gives 0.3, 0.2 gives 0.6, and 0.5 would give 1.5 but stops at 1.
TEST(O2FuzzWah, TheEnvelopePushesThePedal) {
    struct Case {
        float level;
        double position;
    } const cases[] = {{0.1f, 0.3}, {0.2f, 0.6}, {0.5f, 1.0}, {0.0f, 0.0}};
    for (Case const& c : cases) {
        Fx fx(def());
        fx.set(W::kModMode, 1.0f).set(W::kPedal, 0.0f).set(W::kDepth, 1.0f);
        // A constant level for a whole second lets the envelope settle on that level before it is
        // read.
        fx.run(std::vector<float>(44100, c.level));
        EXPECT_NEAR(fx.as<W>().envelope(), c.level, 1e-4);
        // The default sweep runs from 50 * 80^0.49 = 428 Hz to 50 * 80^0.85 = 2073 Hz in equal
        // ratios, so position 0.6 is about 1103 Hz.
        double const hz = 50.0 * std::pow(80.0, 0.49) * std::pow(std::pow(80.0, 0.85 - 0.49), c.position);
        // Reading the filter's coefficient checks the cutoff directly, without measuring a
        // response. It is the prewarped tangent of the frequency.
        EXPECT_NEAR(fx.as<W>().wahFilter().g, std::tan(kPi * hz / 44100.0), 2e-4) << c.level;
        EXPECT_EQ(fx.dsp->tail(), 1.09);
    }
    // The tail depends on the modulation mode: this instance keeps the default LFO and reports
    // less than the envelope mode above.
    Fx lfo(def());
    EXPECT_EQ(lfo.dsp->tail(), 0.25);
}

TEST(O2FuzzWah, TextsAndSummaries) {
    char const* const defaults[] = {"100%", "Fuzz>Wah", "Off",  "100%",     "20.0 dB", "3.16 kHz",
                                    "0.0 dB", "On",      "100%", "50%",      "428 Hz",  "2.07 kHz",
                                    "55%",  "33%",       "Bandpass", "LFO", "4T",      "0%"};
    for (std::size_t i = 0; i < def().params.size(); ++i)
        EXPECT_EQ(text(def().params[i], def().params[i].def), defaults[i]) << def().params[i].name;
    EXPECT_EQ(text(def().params[W::kOutput], 0.0f), "-Inf");
    EXPECT_EQ(text(def().params[W::kOutput], 0.5f), "-12.0 dB");
    // The last case pins the switch threshold: exactly 0.5 still counts as off, while 0.51 is on.
    struct Case {
        float fuzz, wah;
        char const* summary;
    } const cases[] = {{0, 1, "Wah"}, {1, 0, "Fuzz"}, {1, 1, "Fuzz+Wah"}, {0, 0, "Off"}, {0.5f, 0.51f, "Wah"}};
    std::vector<float> v;
    for (ParamDef const& p : def().params)
        v.push_back(p.def);
    for (Case const& c : cases) {
        v[W::kFuzz] = c.fuzz;
        v[W::kWah] = c.wah;
        EXPECT_EQ(def().summary(v.data()), c.summary);
    }
}

// The wah's page response, from its analog form in double.
double wahDb(std::vector<double> const& v, double position, double hz) {
    if (!(v[W::kWah] > 0.5))
        return 0.0;
    double const lo = 50 * std::pow(80.0, v[W::kMinFreq]), hi = 50 * std::pow(80.0, v[W::kMaxFreq]);
    // The position moves the cutoff in equal ratios, so halfway is the geometric mean of the two
    // ends: sqrt(428 * 2073) = 942 Hz at the defaults.
    double const fc = std::clamp(lo * std::pow(hi / lo, position), 5.0, 19845.0);
    // Both tangents warp frequency as the bilinear transform does, and s is exactly j at the
    // cutoff. Holding hz at 0.49 of the rate keeps the tangent short of its pole at 22050 Hz.
    std::complex<double> const s(0.0, std::tan(kPi * std::min(hz, 21609.0) / 44100) / std::tan(kPi * fc / 44100));
    // Unlike the frequency, the resonance moves linearly between its two ends.
    double const r = std::clamp(100 * (v[W::kMinReso] + position * (v[W::kMaxReso] - v[W::kMinReso])), 0.0, 100.0) / 100;
    // The resonance maps exponentially to Q, from 0.7071 at 0 to 0.7071 * 17 = 12.02 at 1, and k
    // is its inverse.
    double const k = 1 / (0.7071 * std::pow(17.0, r));
    std::complex<double> const l = 1.0 / (s * s + k * s + 1.0);
    int const mode = static_cast<int>(v[W::kFilterMode] * 2 + 0.5);
    // Multiplying the band-pass by k gives it a gain of exactly 1 at the cutoff whatever the Q,
    // since there l is 1 / (k * j).
    std::complex<double> const h = mode <= 0 ? l : mode == 1 ? k * s * l : s * s * l;
    // Dry and wet are mixed as complex values, so their phases count and can cancel. The floor of
    // -120 dB keeps the logarithm finite.
    return toDb(std::max(std::abs(1.0 + v[W::kWahMix] * (h - 1.0)), 1e-6));
}

TEST(O2FuzzWah, TheFuzzWahViewCentresOnThePedal) {
    // At the defaults the band-pass sits between 428 Hz and 2073 Hz, at
    // their geometric middle.
    std::vector<float> v;
    for (ParamDef const& p : def().params)
        v.push_back(p.def);
    double best = 0, peak = -1e9;
    // Each step is 0.05 %, under half a hertz near 942 Hz, so the search is finer than the 2 Hz it
    // is checked to.
    for (double hz = 500; hz < 2000; hz *= 1.0005) {
        double const db = W::wahDb(v.data(), 0.5f, static_cast<float>(hz));
        if (db > peak) {
            peak = db;
            best = hz;
        }
    }
    EXPECT_NEAR(best, 942.0, 2.0);
    EXPECT_NEAR(peak, 0.0, 1e-3);

    for (int section : {0, 1}) {
        PageCanvas page(def());
        page.view.section = section;
        Fx(def()).dsp->draw(page.view);
        std::vector<Draw> const curves = page.of("polyline");
        ASSERT_EQ(curves.size(), 1u);
        ASSERT_EQ(curves[0].points.size(), 2u * 50);
        // Screen y grows downwards, so the highest point of the curve is the one with the smallest
        // y.
        std::size_t top = 0;
        for (std::size_t i = 0; i < 50; ++i)
            if (curves[0].points[2 * i + 1] < curves[0].points[2 * top + 1])
                top = i;
        // Fifty points over three decades lie a factor of 1.151 apart. The nearest one can miss
        // the true peak by about 7 %, which the 8 % tolerance covers.
        EXPECT_NEAR(20.0 * std::pow(1000.0, top / 49.0), 942.0, 942.0 * 0.08) << "the highest point";
        EXPECT_EQ(page.texts("Wah>Fuzz").size() + page.texts("Fuzz>Wah").size(), 1u);
        EXPECT_EQ(page.texts("PEDAL").size(), 1u);
    }
}

TEST(O2FuzzWah, TheWahViewShowsTheSweepsEnds) {
    PageCanvas page(def());
    page.view.section = 2;
    page.values[W::kMinFreq] = 0.3;
    page.values[W::kMaxFreq] = 0.9;
    page.values[W::kPedal] = 0.7;
    page.values[W::kFilterMode] = 1.0;
    page.values[W::kWahMix] = 0.8;
    Fx(def()).dsp->draw(page.view);
    std::vector<Draw> const curves = page.of("polyline");
    ASSERT_EQ(curves.size(), 4u);
    // Names the curve by its place in drawing order: the two ends of the sweep come first, dimmed,
    // then the pedal's own position in full colour.
    struct Line {
        std::size_t at;
        double position;
        std::uint32_t argb;
    } const lines[] = {{1, 0.0, withAlpha(PageCanvas::color("accent"), 0.35)},
                       {2, 1.0, withAlpha(PageCanvas::color("accent"), 0.35)},
                       {3, 0.7, PageCanvas::color("accent")}};
    for (Line const& l : lines) {
        Draw const& d = curves[l.at];
        EXPECT_EQ(d.argb, l.argb);
        ASSERT_EQ(d.points.size(), 2u * 100);
        for (int i = 0; i < 100; ++i) {
            double const t = i / 99.0;
            double const db = std::clamp(wahDb(page.values, l.position, 20 * std::pow(1000.0, t)), -36.0, 24.0);
            EXPECT_NEAR(d.points[2 * static_cast<std::size_t>(i)], 118 + 198 * t, 1e-3);
            // 24 dB lies at 29 and -36 dB at 60, which puts 0 dB at 41.4.
            ASSERT_NEAR(d.points[2 * static_cast<std::size_t>(i) + 1], 29 + (24 - db) * 31 / 60, 0.01) << l.position << " " << i;
        }
    }
    EXPECT_EQ(page.texts("Highpass").size(), 1u);
}

TEST(O2FuzzWah, TheModulationViewShowsThePedalsTravel) {
    // LFO: a line at the pedal, the full swing and the set depth over four
    // quarter notes.
    PageCanvas lfo(def());
    lfo.view.section = 3;
    lfo.values[W::kPedal] = 0.4;
    lfo.values[W::kDepth] = 0.75;  // depth 0.5
    lfo.values[W::kRate] = 9.0 / 15.0;  // "4": a cycle a quarter note
    Fx(def()).dsp->draw(lfo.view);
    std::vector<Draw> const curves = lfo.of("polyline");
    ASSERT_EQ(curves.size(), 2u);
    ASSERT_EQ(curves[0].points.size(), 2u * 199);
    // Maps a pedal position to its height: 1 lies at 31 and 0 at 91. Positions outside 0 to 1 are
    // held at the edges.
    auto const yOf = [](double v) { return 29 + 2 + 60 * (1 - std::clamp(v, 0.0, 1.0)); };
    for (int i = 0; i <= 198; ++i) {
        // The full swing is half the pedal's range to each side. Around 0.4 it would reach -0.1,
        // so the first curve flattens at the bottom, while the second at half depth stays between
        // 0.15 and 0.65.
        double const m = 0.5 * std::sin(2 * kPi * 4.0 * i / 198);
        EXPECT_NEAR(curves[0].points[2 * static_cast<std::size_t>(i) + 1], yOf(0.4 + m), 0.1) << i;
        EXPECT_NEAR(curves[1].points[2 * static_cast<std::size_t>(i) + 1], yOf(0.4 + 0.5 * m), 0.05) << i;
    }
    EXPECT_EQ(curves[0].argb, withAlpha(PageCanvas::color("text-dim"), 0.6));
    // Env: the range the envelope can push the pedal to, and the pedal.
    PageCanvas env(def());
    env.view.section = 4;
    env.values[W::kModMode] = 1.0;
    env.values[W::kPedal] = 0.3;
    env.values[W::kDepth] = 0.9;  // depth 0.8: up to 1.1, held to 1
    Fx(def()).dsp->draw(env.view);
    EXPECT_TRUE(env.of("polyline").empty());
    bool range = false;
    // One matching fill is enough. It must reach from the top at 31, where 1.1 is held to 1, down
    // to the pedal's 0.3 at 73.
    for (Draw const& d : env.of("fill"))
        range |= d.x == 119 && d.w == 196 && std::fabs(d.y - yOf(1.0)) < 1e-3 && std::fabs(d.y + d.h - yOf(0.3)) < 1e-3 &&
                 d.argb == withAlpha(PageCanvas::color("accent"), 0.3);
    EXPECT_TRUE(range);
    EXPECT_EQ(env.texts("Env").size(), 1u);
}

}  // namespace
}  // namespace orvl::fx::test
