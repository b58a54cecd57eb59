// The O2 Channel Strip: defaults that leave a quiet signal alone, the cut
// slopes, frequency limits, the high-pass at its lowest setting, bands at
// 0 dB, the output gain and its ceiling, the reduction meter of gate and
// compressor together, and the page: its layout and cursor tables, its cells
// and graphs, and screens off the table.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "OwnEffectKit.h"
#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/stock/ChannelStrip.h"
#include "fx/stock/Cookbook.h"

namespace orvl::fx::test {
namespace {

using namespace strip;
namespace book = stock::cookbook;

// Compares the design only and leaves the running state out. Equality is exact, so the expected
// filter must be built with the same cookbook call and the same float arguments as the strip uses.
bool sameCoefficients(stock::Biquad const& a, stock::Biquad const& b) {
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}

TEST(StockChannelStrip, TheDefaultsLeaveAQuietSignalAlone) {
    Fx fx(orvl_effect_stock_channel_strip());
    // Under the compressor's knee (it compresses from -66 dB at its
    // defaults) and over the gate's -120 dB.
    std::vector<float> const in = noise(8192, 3, 0.0003f);
    // The amplitude 0.0003 is about -70.5 dB, between the two thresholds named above. The
    // tolerance is one part in 100000 of it, so even a tiny leftover gain change fails.
    std::vector<float> const out = fx.run(in);
    for (std::size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1e-5f * 0.0003f) << i;
    // The page curve is built from the same values as the strip, so sound and picture are both
    // held to flat.
    Response const flat(fx.values.data(), 44100.0f);
    for (float hz : {20.0f, 100.0f, 1000.0f, 6000.0f, 20000.0f})
        EXPECT_NEAR(flat.db(hz), 0.0f, 1e-4f) << hz;

    Fx loud(orvl_effect_stock_channel_strip());
    loud.run(std::vector<float>(44100, 0.5f));
    EXPECT_GT(loud.as<StockChannelStrip>().comp.reduction, 30.0f) << "-6 dB is 54 dB over the default threshold";
}

// The four slopes follow the value rounded to the nearest third: 0.16 * 3 = 0.48 gives 0, 0.17 * 3
// = 0.51 gives 1, and 0.5 * 3 = 1.5 rounds up to 2. The rows sit close to the changeovers on
// purpose.
TEST(StockChannelStrip, CutSlopes) {
    struct Case {
        float v;
        int slope;
        char const* text;
    } const cases[] = {{0.0f, 0, "6 dB"}, {0.16f, 0, "6 dB"}, {0.17f, 1, "12 dB"}, {0.4f, 1, "12 dB"},
                       {0.5f, 2, "18 dB"}, {0.84f, 3, "24 dB"}, {1.0f, 3, "24 dB"}};
    EffectDef const& def = orvl_effect_stock_channel_strip();
    for (Case const& c : cases) {
        Fx fx(def);
        // Only the low cut is switched on here, yet the type of both cuts has to follow its
        // parameter.
        fx.set(kLoCutType, c.v).set(kHiCutType, c.v).set(kLoCut, 1.0f);
        StockChannelStrip const& s = fx.as<StockChannelStrip>();
        EXPECT_EQ(s.lowCut.type, c.slope) << c.v;
        EXPECT_EQ(s.highCut.type, c.slope) << c.v;
        // A low cut is a high-pass, so its lowPass flag is false, and the high cut has it set.
        EXPECT_FALSE(s.lowCut.lowPass);
        EXPECT_TRUE(s.highCut.lowPass);
        EXPECT_EQ(text(def.params[kLoCutType], c.v), c.text);
    }
    EXPECT_NEAR(def.params[kLoCutType].step, 1.0 / 3.0, 1e-9);
}

// At 6 dB only the one-pole runs, so b1 is idle and may hold old state. On joining it has to be
// cleared or that state would come out as a burst, while the one-pole must keep its own state so
// the signal carries on without a jump.
TEST(StockChannelStrip, AStageThatJoinsTheChainStartsCleared) {
    Fx fx(orvl_effect_stock_channel_strip());
    fx.set(kLoCut, 1.0f).set(kLoCutType, 0.0f).set(kLoCutFreq, 0.5f);
    StockChannelStrip& s = fx.as<StockChannelStrip>();
    s.lowCut.b1.z1[0] = 5.0f;  // what an earlier slope left behind
    s.lowCut.s[0] = 0.25f;
    fx.set(kLoCutType, 0.5f);  // 18 dB: the one-pole stays, biquad 1 joins
    EXPECT_EQ(s.lowCut.b1.z1[0], 0.0f);
    EXPECT_EQ(s.lowCut.s[0], 0.25f);
}

TEST(StockChannelStrip, FrequencyLimits) {
    struct Case {
        float rate, hz;
    } const cases[] = {{48000.0f, 20000.0f}, {32000.0f, 15680.0f}, {44100.0f, 20000.0f}};
    // The limit is the lower of 20000 Hz and 0.49 of the rate: 32000 * 0.49 = 15680, while 44100 *
    // 0.49 = 21609 leaves 20000 in force.
    for (Case const& c : cases) {
        Fx fx(orvl_effect_stock_channel_strip(), c.rate);
        fx.set(kHighFreq, 1.0f).set(kHighGain, 0.75f);
        stock::Biquad want;
        // The Q is written as the knob's formula since the comparison is exact: 0.4 * 5^0.57 is
        // about 1.001, and a plain 1.0 would not match. The gain of 6 dB comes from (0.75 - 0.5) *
        // 24.
        book::highShelf(want, c.hz, 0.4f * std::pow(5.0f, 0.57f), 6.0f, c.rate);
        EXPECT_TRUE(sameCoefficients(fx.as<StockChannelStrip>().bands[3].f, want)) << c.rate;
        EXPECT_EQ(book::heldHz(20000.0f, c.rate), c.hz);
    }

    // HPF CUTOFF: off below 0.001; at 0.001 it reads 1 Hz and runs at 10.
    EffectDef const& def = orvl_effect_stock_channel_strip();
    Fx fx(def);
    // The cutoff runs as 1000^value Hz, so 0.001 is about 1.007 Hz and reads 1 Hz. The text shows
    // the set frequency and the filter the held one, which is why the two checks below expect
    // different numbers.
    fx.set(kHpfCutoff, 0.0005f);
    EXPECT_FALSE(fx.as<StockChannelStrip>().hpOn);
    EXPECT_EQ(text(def.params[kHpfCutoff], 0.0005f), "0 Hz");
    fx.set(kHpfCutoff, 0.001f);
    EXPECT_TRUE(fx.as<StockChannelStrip>().hpOn);
    EXPECT_EQ(text(def.params[kHpfCutoff], 0.001f), "1 Hz");
    stock::Biquad ten;
    book::highPass(ten, 10.0f, 0.7071f, 44100.0f);
    EXPECT_TRUE(sameCoefficients(fx.as<StockChannelStrip>().hp, ten));
}

// An inactive band keeps whatever state it had, so it has to be cleared when it becomes active
// again. Gain alone decides this at first: 0.5001 is too close to 0 dB to count, 0.6 is 2.4 dB and
// counts.
TEST(StockChannelStrip, ABandAtZeroDbIsOffAndRestartsCleared) {
    Fx fx(orvl_effect_stock_channel_strip());
    StockChannelStrip& s = fx.as<StockChannelStrip>();
    EXPECT_FALSE(s.bands[0].active) << "switched on, but at 0 dB";
    fx.set(kLowGain, 0.5f + 0.0001f);  // 0.0024 dB
    EXPECT_FALSE(s.bands[0].active);
    // Planted while the band is off, and in channel 1, so clearing only the first channel would
    // fail.
    s.bands[0].f.z1[1] = 3.0f;
    fx.set(kLowGain, 0.6f);
    EXPECT_TRUE(s.bands[0].active);
    EXPECT_EQ(s.bands[0].f.z1[1], 0.0f);
    EXPECT_EQ(s.bands[0].code, 4) << "a low shelf";
    fx.set(kLowType, 1.0f);
    EXPECT_EQ(s.bands[0].code, 3) << "a bell";
    fx.set(kLow, 0.0f);
    EXPECT_FALSE(s.bands[0].active);
    // The gain is still 2.4 dB with the band switched off, so the page curve must heed the switch
    // as well as the gain.
    Response const off(fx.values.data(), 44100.0f);
    EXPECT_NEAR(off.db(100.0f), 0.0f, 1e-4f);
}

TEST(StockChannelStrip, OutputGain) {
    struct Case {
        float gain, eqOut, in, out;
    } const cases[] = {
        {0.0009f, 0.5f, 0.0003f, 0.0f},  // silence below 0.001
        {0.806452f, 1.0f, 0.0003f, 0.0003f * 10.0f},
        {1.0f, 0.5f, 0.0003f, 0.0003f * std::pow(10.0f, 24.0f / 20.0f)},
    };
    for (Case const& c : cases) {
        Fx fx(orvl_effect_stock_channel_strip());
        fx.set(kGain, c.gain).set(kEqOutput, c.eqOut);
        // The relative tolerance is zero for the silent row, so the 1e-9 keeps that one from
        // needing a bound of nothing. The input is quiet enough to stay clear of the compressor.
        EXPECT_NEAR(fx.run(std::vector<float>(64, c.in)).back(), c.out, 1e-3f * c.out + 1e-9f) << c.gain;
    }
    // +44 dB in all: the safety curve keeps every sample under 8 (and at 8
    // once tanh rounds to 1).
    for (double amplitude : {0.1, 1.0}) {
        Fx hot(orvl_effect_stock_channel_strip());
        // A ratio of 0 is 1:1, so the compressor cannot take the level down before the safety
        // curve.
        hot.set(kGain, 1.0f).set(kEqOutput, 1.0f).set(kCompRatio, 0.0f);
        std::vector<float> const out = hot.run(sine(100.0, 44100.0, 4410, amplitude));
        EXPECT_GT(peakOf(out), 7.9f) << amplitude;
        // At 0.1 the peak arrives near 15.8 and tanh(2.96) keeps it at about 7.98, strictly under
        // 8. At 1.0 it arrives near 158, tanh rounds to 1 in float and the peak may be exactly 8.
        if (amplitude < 1.0) {
            EXPECT_LT(peakOf(out), 8.0f);
        }
        EXPECT_LE(peakOf(out), 8.0f);
    }
}

TEST(StockChannelStrip, TheReductionMeterAddsTheGateAndTheCompressor) {
    // A -6 dB level under a 0 dB gate with 10 dB of depth and no hold, into
    // the compressor at -60 dB: both reduce.
    Fx fx(orvl_effect_stock_channel_strip());
    // The depth spans 120 dB, so 10/120 is 10 dB and the shut gate has a gain of 10^-0.5, about
    // 0.316. The compressor then gets about -16 dB, still far over its threshold.
    fx.set(kGateThresh, 1.0f).set(kGateDepth, 10.0f / 120.0f).set(kGateHold, 0.0f);
    fx.run(std::vector<float>(44100, 0.5f));
    StockChannelStrip const& s = fx.as<StockChannelStrip>();
    EXPECT_NEAR(s.gate.gain, std::pow(10.0f, -0.5f), 1e-6f);
    ASSERT_GT(s.comp.reduction, 10.0f);
    // The meter reads positive dB and sums the two reductions, as the gains multiply.
    EXPECT_NEAR(s.meters.gr.read(), 10.0f + s.comp.reduction, 1e-3f);

    // Closed at full depth, in the compressor's release from the moment the
    // gate shut: 120 dB and what is left of the compression, block by block.
    Fx closed(orvl_effect_stock_channel_strip());
    // The depth stays at its default here, the full 120 dB.
    closed.set(kGateThresh, 1.0f).set(kGateHold, 0.0f);
    // 40 blocks of 256 samples are about 0.23 s: long enough for the gate to come to rest exactly
    // on its floor, short enough that the compressor is still letting go.
    for (int block = 0; block < 40; ++block)
        closed.run(std::vector<float>(256, 0.5f));
    StockChannelStrip const& c = closed.as<StockChannelStrip>();
    EXPECT_EQ(c.gate.gain, c.gate.floorGain);
    closed.run(std::vector<float>(256, 0.5f));
    // Without some compression left the sum could not be told from the gate's 120 dB alone. The
    // 0.5 dB allowed below covers the release moving on within the block.
    EXPECT_GT(c.comp.reduction, 1.0f);
    EXPECT_NEAR(c.meters.gr.read(), 120.0f + c.comp.reduction, 0.5f) << "a closed gate at full depth";
}

TEST(StockChannelStrip, TheCurveIsTheCookbooksDesigns) {
    // Each stage alone against the double-precision design of its formula.
    struct Case {
        char const* what;
        std::vector<std::pair<int, float>> values;
        // The expected design with the knob positions worked out by hand. Shelf and low band gains
        // are (value - 0.5) * 24, so 0.875 is 9 dB; the mids use 36, so 1 is 18 dB. The high-pass
        // at 0.5 and 0.5 is 1000^0.5 = 31.6 Hz with a Q of 0.7071 * 17^0.5.
        Coeffs design;
    } const cases[] = {
        {"low shelf", {{kLowGain, 0.875f}}, rbj::lowShelf(100.0, 1.0, 9.0, 44100.0)},
        {"low bell", {{kLowGain, 0.25f}, {kLowType, 1.0f}}, rbj::peak(100.0, 1.0, -6.0, 44100.0)},
        {"lo mid", {{kLoMidGain, 1.0f}}, rbj::peak(200.0, 1.0, 18.0, 44100.0)},
        {"hi mid", {{kHiMidGain, 0.0f}}, rbj::peak(2000.0, 1.0, -18.0, 44100.0)},
        {"high shelf", {{kHighGain, 0.0f}}, rbj::highShelf(6000.0, 1.0, -12.0, 44100.0)},
        {"high-pass", {{kHpfCutoff, 0.5f}, {kHpfReso, 0.5f}},
         rbj::highPass(std::sqrt(1000.0), 0.7071 * std::sqrt(17.0), 44100.0)},
        {"low cut 12 dB", {{kLoCut, 1.0f}, {kLoCutFreq, 0.5f}}, rbj::highPass(400.0, 0.7071, 44100.0)},
    };
    for (Case const& c : cases) {
        // Response needs a value for each parameter in table order, so the list starts from the
        // defaults and the case overwrites its few. With the defaults flat, only the stage under
        // test shapes the curve.
        std::vector<float> v;
        for (ParamDef const& p : orvl_effect_stock_channel_strip().params)
            v.push_back(p.def);
        for (auto const& [index, value] : c.values)
            v[static_cast<std::size_t>(index)] = value;
        Response const curve(v.data(), 44100.0f);
        for (double hz : {30.0, 100.0, 300.0, 1000.0, 3000.0, 10000.0})
            EXPECT_NEAR(curve.db(static_cast<float>(hz)), responseDb({c.design}, hz, 44100.0), 0.02)
                << c.what << " at " << hz;
    }
}

TEST(StockChannelStripPage, LayoutAndCursor) {
    // Each index from 0 to 41 appears exactly once. A parameter added to the strip needs a place
    // here, or the cursor could not reach it.
    std::vector<std::uint32_t> const order{41, 40, 0,  1,  18, 16, 17, 22, 23, 19, 20, 21, 27, 24,
                                           25, 26, 31, 28, 29, 30, 36, 32, 33, 34, 39, 37, 38, 35,
                                           2,  6,  7,  8,  3,  4,  5,  9,  10, 14, 15, 11, 12, 13};
    EXPECT_EQ(cursorOrder(), order);
    EXPECT_EQ(orvl_effect_stock_channel_strip().cursor, order);
    char const* const names[] = {"HPF/OUT", "LOW", "MIDS", "HIGH", "GATE", "COMP"};
    EffectDef const& def = orvl_effect_stock_channel_strip();
    for (int s = 0; s < 6; ++s) {
        EXPECT_STREQ(screen(s).name, names[s]);
        EXPECT_EQ(def.pages[static_cast<std::size_t>(s)].name, names[s]);
        std::vector<std::uint32_t> cells;
        for (auto const& column : screen(s).columns)
            for (Cell const& c : column)
                cells.push_back(static_cast<std::uint32_t>(c.param));
        // The two lists are sorted before comparing because a screen goes by columns and a page
        // has its own order. Sorting keeps repeats, so a parameter shown twice would still fail.
        std::vector<std::uint32_t> page = def.pages[static_cast<std::size_t>(s)].params;
        std::sort(cells.begin(), cells.end());
        std::sort(page.begin(), page.end());
        EXPECT_EQ(cells, page) << "screen " << s << " shows its page's parameters";
    }
    // A number off the table gives the last screen, on either side. The addresses are compared, so
    // it must be the same table entry and not a copy.
    EXPECT_EQ(&screen(7), &screen(5));
    EXPECT_EQ(&screen(-1), &screen(5));
}

TEST(StockChannelStripPage, CellsAndGraphs) {
    EffectDef const& def = orvl_effect_stock_channel_strip();
    StockChannelStrip dsp;
    dsp.prepare(48000.0f);
    // The last two rows are sections off the table: 7 draws the last screen, but -1 draws the
    // first, unlike screen(-1), which gives the last.
    struct Case {
        int section;
        char const* name;
        char const* cell;  // a label of the screen's first column
        float floorDb;     // of the transfer graph; 0: the response curve
        bool mark;
    } const cases[] = {
        {0, "HPF/OUT", "EQ OUT", 0.0f, false}, {1, "LOW", "LOW TYPE", 0.0f, false},
        {4, "GATE", "DN THRESH", -120.0f, true}, {5, "COMP", "MIX", -60.0f, true},
        {7, "COMP", "MIX", -60.0f, true},        {-1, "HPF/OUT", "EQ OUT", 0.0f, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.section);
        PageCanvas canvas(def);
        canvas.view.section = c.section;
        dsp.draw(canvas.view);
        // The name can also be drawn elsewhere on the screen, as a label for instance, so the
        // title is picked out by its place and alignment.
        bool named = false;
        for (Draw const& d : canvas.texts(c.name))
            named |= d.x == 160.0f && d.align == 2u;
        EXPECT_TRUE(named) << "the screen's page name, right of the title";
        ASSERT_EQ(canvas.texts(c.cell).size(), 1u);
        EXPECT_EQ(canvas.texts(c.cell)[0].x, 148.0f);
        // A fill of this place and size is the mark, expected on the gate and compressor screens
        // and absent on the response ones.
        bool mark = false;
        for (Draw const& d : canvas.of("fill"))
            mark |= d.x == 1.0f && d.w == 19.0f && d.h == 2.0f;
        EXPECT_EQ(mark, c.mark);
        std::vector<Draw> const lines = canvas.of("polyline");
        ASSERT_FALSE(lines.empty());
        // The graph is taken as the last polyline drawn, so drawing another one after it would
        // break this check.
        Draw const& graph = lines.back();
        if (c.floorDb == 0.0f) {
            ASSERT_EQ(graph.points.size(), 2u * 40u) << "the curve's 39 + 1 points";
            std::vector<float> const v(canvas.values.begin(), canvas.values.end());
            Response const want(v.data(), 48000.0f);
            EXPECT_EQ(graph.points[0], 58.0f);
            // The plot is 128 high from y = 30 and spans +24 to -24 dB: 24 dB lands at 30, 0 dB at
            // 94 and -24 dB at 158. Points are stored as x, y pairs, so index 1 is the height at
            // 20 Hz.
            EXPECT_NEAR(graph.points[1], 30.0f + 128.0f * (24.0f - want.db(20.0f)) / 48.0f, 1e-3f);
        } else {
            EXPECT_EQ(graph.points[0], 58.0f) << "the transfer graph at 58";
            EXPECT_EQ(graph.points.size(), 2u * 40u) << "78 wide: 39 + 1 points";
        }
    }

    // Switches are boxes, the shapes value cells reading their names.
    PageCanvas low(def);
    low.view.section = 1;
    dsp.draw(low.view);
    EXPECT_EQ(low.texts("Shelf").size(), 1u);
    int boxes = 0;
    // Each true comparison adds one, so this counts the fills with the size of a switch box.
    for (Draw const& d : low.of("fill"))
        boxes += d.w == 88.0f && d.h == 31.0f;
    EXPECT_EQ(boxes, 2) << "LO CUT and LOW";
}

// Frequencies are held to 0.49 of the rate, so the top shelf sits at 20000 Hz at 44.1 kHz but at
// 15680 Hz at 32 kHz. A curve drawn for a fixed rate would fail one of the two.
TEST(StockChannelStripPage, TheCurveFollowsTheStripsRate) {
    EffectDef const& def = orvl_effect_stock_channel_strip();
    for (float rate : {44100.0f, 32000.0f}) {
        StockChannelStrip dsp;
        dsp.prepare(rate);
        PageCanvas canvas(def);
        // The values go into the canvas and not into the strip, so the drawing must take them from
        // the view and only the rate from prepare().
        canvas.values[kHighFreq] = 1.0;
        canvas.values[kHighGain] = 1.0;
        canvas.values[kHiCut] = 1.0;
        canvas.values[kHiCutFreq] = 0.9;
        dsp.draw(canvas.view);
        std::vector<float> v(canvas.values.begin(), canvas.values.end());
        Response const want(v.data(), rate);
        Draw const curve = canvas.of("polyline").back();
        for (std::size_t i = 0; i < 40; ++i) {
            // The 40 points are evenly spaced in pitch from 20 Hz to 20 kHz: i = 0 gives 20 and i
            // = 39 gives 20 * 1000.
            float const hz = 20.0f * std::pow(1000.0f, static_cast<float>(i) / 39.0f);
            // The drawn curve stops at the plot's edges, so the expected level is held to +-24 dB
            // before it becomes a height. The steep high cut would otherwise run far below the
            // plot.
            float const db = std::fmax(-24.0f, std::fmin(24.0f, want.db(hz)));
            ASSERT_NEAR(curve.points[2 * i + 1], 30.0f + 128.0f * (24.0f - db) / 48.0f, 1e-3f) << rate << " " << hz;
        }
    }
}

}  // namespace
}  // namespace orvl::fx::test
