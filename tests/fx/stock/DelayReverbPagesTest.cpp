// The delays' and reverbs' pages on the recording canvas: the Classic echo
// boxes and their bars, the O2 echo strips over their beat grids, the
// diagrams of Multi-Tap, Ping Pong and Tape Sync, the decay pictures of the
// Spring, the Classic reverbs and the O2 Reverb, and the Non-Lin envelope.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"

namespace orvl::fx::test {
namespace {

bool isRole(std::uint32_t argb, char const* role) {
    return (argb & 0x00FFFFFFu) == (PageCanvas::color(role) & 0x00FFFFFFu);
}

// An effect's page drawn at `values` over the defaults, after a set at
// `bpm` (the O2 delays' pages show the tempo set saw).
struct Drawn {
    std::unique_ptr<Dsp> dsp;
    PageCanvas canvas;

    Drawn(EffectDef const& def, Values const& values, int section = 0, double bpm = 120) : dsp(def.make()), canvas(def) {
        dsp->prepare(44100);
        for (auto const& [i, v] : values)
            canvas.values[i] = v;
        std::vector<float> now(canvas.values.begin(), canvas.values.end());
        Ctx ctx;
        ctx.bpm = bpm;
        dsp->set(now.data(), ctx);
        canvas.view.section = section;
        dsp->draw(canvas.view);
    }
    std::vector<Draw> of(char const* op, char const* role) const {
        std::vector<Draw> out;
        for (Draw const& d : canvas.draws)
            if (d.op == op && isRole(d.argb, role))
                out.push_back(d);
        return out;
    }
    bool filled(float x, float y, float w, float h, char const* role) const {
        for (Draw const& d : of("fill", role))
            if (std::fabs(d.x - x) < 1e-3f && std::fabs(d.y - y) < 1e-3f && std::fabs(d.w - w) < 1e-3f &&
                std::fabs(d.h - h) < 1e-3f)
                return true;
        return false;
    }
    // Vertical lines of a role inside x0 .. x1: x, top, bottom.
    struct Bar {
        float x, top, bottom;
    };
    std::vector<Bar> bars(char const* role, float x0, float x1) const {
        std::vector<Bar> out;
        for (Draw const& d : of("line", role))
            if (d.x == d.w && d.x >= x0 && d.x <= x1)
                out.push_back({d.x, std::min(d.y, d.h), std::max(d.y, d.h)});
        return out;
    }
    // Dial pointers start at their dial's centre.
    std::vector<std::pair<float, float>> dialCentres() const {
        std::vector<std::pair<float, float>> out;
        for (Draw const& d : of("line", "text"))
            out.emplace_back(d.x, d.y);
        return out;
    }
    bool hasText(std::string const& s) const { return !canvas.texts(s).empty(); }
};

using Centres = std::vector<std::pair<float, float>>;

// The 48 dB bar of a level over a reach.
float bar(float level, float reach) { return reach * std::clamp(1.0f + 20.0f * std::log10(level) / 48.0f, 0.0f, 1.0f); }

TEST(DelayPages, ClassicDelayColumnsAndTheirBox) {
    struct Case {
        EffectDef const* def;
        Centres dials;
        float top, height;
    } const cases[] = {
        {orvl_effect_stock_delay_lp(),
         {{26, 44.25f}, {26, 76.75f}, {26, 109.25f}, {26, 141.75f}, {182, 44.25f}},
         64.5f,
         91.5f},
        {orvl_effect_stock_delay_mono(), {{26, 44.25f}, {26, 76.75f}, {26, 109.25f}, {26, 141.75f}}, 30, 126},
        {orvl_effect_stock_delay_analog(), {{26, 44.25f}, {26, 76.75f}, {26, 109.25f}}, 30, 126},
        {orvl_effect_stock_delay_pingpong(),
         {{26, 44.25f}, {26, 76.75f}, {26, 109.25f}, {26, 141.75f}, {182, 44.25f}},
         64.5f,
         91.5f},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        Drawn const page(*c.def, {});
        EXPECT_TRUE(page.hasText(c.def->name));
        EXPECT_EQ(page.dialCentres(), c.dials);
        EXPECT_TRUE(page.filled(164, c.top, 152, c.height, "inset"));
        auto const dry = page.bars("text-dim", 171, 173);
        ASSERT_EQ(dry.size(), 1u);
        float const mid = c.top + c.height / 2;
        EXPECT_NEAR(dry[0].top, mid - bar(0.5f, c.height / 2 - 4), 1e-3f);
    }
}

TEST(DelayPages, ClassicDelayEchoBars) {
    struct Case {
        Values values;
        std::size_t echoes;
        bool dry;
    } const cases[] = {{{}, 4, true}, {{{2, 0.0f}}, 1, true}, {{{0, 1.0f}}, 4, false}, {{{0, 0.0f}}, 0, true}};
    for (Case const& c : cases) {
        Drawn const page(*orvl_effect_stock_delay_mono(), c.values);
        auto const echoes = page.bars("accent", 180, 316);
        EXPECT_EQ(echoes.size(), c.echoes);
        EXPECT_EQ(page.bars("text-dim", 171, 173).size(), c.dry ? 1u : 0u);
        if (c.values.empty()) {
            ASSERT_EQ(echoes.size(), 4u);
            EXPECT_NEAR(echoes[0].x, 172 + 136 / 5.5f, 1e-3f);
            EXPECT_NEAR(echoes[0].top, 93 - bar(0.5f, 59), 1e-3f);
            EXPECT_NEAR(echoes[1].bottom, 93 + bar(0.125f, 59), 1e-3f);
        }
    }
}

TEST(DelayPages, TheO2DelayStrip) {
    // 120 bpm at the defaults: a 2 s span, beat lines at 0.5, 1 and 1.5 s,
    // three bars a side of 7.5, 3 and 1.2 pixels.
    Drawn const page(*orvl_effect_stock_delay(), {});
    EXPECT_TRUE(page.hasText("O2 Delay"));
    ASSERT_FALSE(page.canvas.texts("375 ms").empty());
    EXPECT_EQ(page.canvas.texts("375 ms")[0].align, 2u);
    auto const beats = page.bars("line", 119, 315);
    ASSERT_EQ(beats.size(), 3u);
    EXPECT_NEAR(beats[0].x, 167.5f, 1e-3f);
    EXPECT_NEAR(beats[1].x, 217.0f, 1e-3f);
    EXPECT_NEAR(beats[2].x, 266.5f, 1e-3f);
    std::vector<Draw> echoes;
    for (Draw const& d : page.of("fill", "accent"))
        if (d.x > 118 && d.y >= 29 && d.y <= 63)
            echoes.push_back(d);
    ASSERT_EQ(echoes.size(), 6u);
    float const heights[3] = {7.5f, 3.0f, 1.2f};
    for (int j = 0; j < 3; ++j) {
        float const x = 118 + 0.375f * static_cast<float>(j + 1) * 99 - 1.5f;
        EXPECT_NEAR(echoes[2 * j].x, x, 1e-3f);
        EXPECT_NEAR(echoes[2 * j].h, heights[j], 1e-4f);
        EXPECT_NEAR(echoes[2 * j].y, 46 - heights[j], 1e-4f) << "left above";
        EXPECT_NEAR(echoes[2 * j + 1].y, 46, 1e-4f) << "right below";
    }
    EXPECT_EQ(echoes[0].argb >> 24, withAlpha(PageCanvas::color("accent"), 0.7) >> 24);
    // Unsynced, no header time.
    Drawn const free(*orvl_effect_stock_delay(), {{1, 0.0f}});
    EXPECT_EQ(free.canvas.of("text").size(), page.canvas.of("text").size() - 1);
}

TEST(DelayPages, MultiTapDiagram) {
    Drawn const times(*orvl_effect_stock_delay_multitap(), {}, 0);
    EXPECT_EQ(times.dialCentres().size(), 8u);
    // At 100 ms: marks at 100 ms (x 233.8) and 200 ms (x 295.6); the third
    // generation lies beyond 2.2 x 100 ms.
    Drawn const gains(*orvl_effect_stock_delay_multitap(), {}, 1);
    EXPECT_EQ(gains.dialCentres().size(), 4u);
    auto const marks = gains.bars("accent", 180, 316);
    ASSERT_EQ(marks.size(), 6u);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(marks[j].x, 233.818f, 1e-2f);
        EXPECT_NEAR(marks[3 + j].x, 295.636f, 1e-2f);
        EXPECT_NEAR(marks[j].top, 93 - bar(0.125f, 59), 1e-3f);
        EXPECT_NEAR(marks[j].bottom, 93 + bar(0.125f, 59), 1e-3f);
    }
    // PAN 0 on tap 1: its marks rise above the zero line only.
    Drawn const left(*orvl_effect_stock_delay_multitap(), {{5, 0.0f}}, 1);
    EXPECT_EQ(left.bars("accent", 180, 316)[0].bottom, 93.0f);
}

TEST(DelayPages, PingPongDiagram) {
    Drawn const page(*orvl_effect_stock_delay_pingpong(), {});
    auto const marks = page.bars("accent", 180, 316);
    float const xs[6] = {193.6f, 215.2f, 236.8f, 258.3f, 279.9f, 301.5f};
    float const lengths[3] = {36.5f, 26.0f, 15.6f};
    ASSERT_EQ(marks.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(marks[k].x, xs[k], 0.05f) << k;
        bool const leftEcho = k % 2 == 0;
        float const length = leftEcho ? 110.25f - marks[k].top : marks[k].bottom - 110.25f;
        EXPECT_NEAR(length, lengths[k / 2], 0.05f) << k;
        EXPECT_EQ(leftEcho ? marks[k].bottom : marks[k].top, 110.25f) << k;
    }
    auto const dry = page.bars("text-dim", 171, 173);
    ASSERT_EQ(dry.size(), 1u);
    EXPECT_NEAR(110.25f - dry[0].top, 36.5f, 0.05f);
}

TEST(DelayPages, TheDiffDelayStrip) {
    Drawn const page(*orvl_effect_stock_diff_delay(), {});
    EXPECT_TRUE(page.hasText("188 ms"));
    auto const beats = page.bars("line", 119, 315);
    ASSERT_EQ(beats.size(), 3u);
    EXPECT_NEAR(beats[0].x, 167.5f, 1e-3f);
    EXPECT_NEAR(beats[2].x, 266.5f, 1e-3f);
    // Three echoes at 136.6, 155.1 and 173.7; the first bar 5.7 px a side,
    // its smear 5.4 px wide and 3.6 px high.
    std::vector<Draw> bars, smears;
    for (Draw const& d : page.of("fill", "accent")) {
        if (d.x < 118 || d.y < 29 || d.y > 63)
            continue;
        (std::fabs(d.w - 3.0f) < 1e-4f ? bars : smears).push_back(d);
    }
    ASSERT_EQ(bars.size(), 6u);
    ASSERT_EQ(smears.size(), 6u);
    float const xs[3] = {136.5625f, 155.125f, 173.6875f};
    for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(bars[2 * j].x + 1.5f, xs[j], 1e-3f);
    EXPECT_NEAR(bars[0].h, 5.7f, 1e-4f);
    EXPECT_NEAR(bars[1].h, 5.7f, 1e-4f);
    EXPECT_NEAR(smears[0].w, 5.4f, 1e-4f);
    EXPECT_NEAR(smears[0].h, 3.6f, 1e-4f);
    EXPECT_EQ(smears[0].argb >> 24, withAlpha(PageCanvas::color("accent"), 0.3) >> 24);
    // At 10 bpm the beat counts as 3 s: "1/8" is 1.50 s.
    Drawn const slow(*orvl_effect_stock_diff_delay(), {{1, 7.0f / 16.0f}}, 0, 10);
    EXPECT_TRUE(slow.hasText("1.50 s"));
}

TEST(DelayPages, TapeSyncPages) {
    Drawn const tape(orvl_effect_stock_delay_tape_sync(), {}, 0);
    EXPECT_EQ(tape.dialCentres(), (Centres{{26, 44.25f}, {26, 76.75f}, {26, 109.25f}, {26, 141.75f}, {182, 44.25f},
                                           {182, 76.75f}, {182, 109.25f}}));
    // The heads page at the defaults: head 1 alone, SPREAD 50: each echo
    // full on the left, half on the right, every 16 pixels; the eighth is
    // below the 48 dB scale.
    Drawn const heads(orvl_effect_stock_delay_tape_sync(), {}, 1);
    auto const marks = heads.bars("accent", 180, 316);
    ASSERT_EQ(marks.size(), 7u);
    EXPECT_NEAR(marks[0].x, 172 + 16, 1e-3f);
    EXPECT_NEAR(marks[6].x, 172 + 7 * 16, 1e-3f);
    EXPECT_NEAR(marks[0].top, 93 - bar(0.5f, 59), 1e-3f);
    EXPECT_NEAR(marks[0].bottom, 93 + bar(0.25f, 59), 1e-3f);
    EXPECT_NEAR(marks[1].top, 93 - bar(0.25f, 59), 1e-3f);
}

TEST(DelayPages, TheSpringsDecayGraph) {
    // DIFFUSION 0 over a graph of no more than about 1.74 s draws the
    // discrete echoes; the default 3.98 s does not.
    auto const echoes = [](Drawn const& page) {
        std::size_t n = 0;
        for (Draw const& d : page.of("line", "accent"))
            if (d.x == d.w && d.y == 93.0f && d.x > 118 && d.x < 250)
                ++n;
        return n;
    };
    Drawn const close(orvl_effect_stock_spring(), {{0, 0.0f}, {1, 0.0f}, {3, 0.0f}});
    EXPECT_GT(echoes(close), 10u);
    Drawn const far(orvl_effect_stock_spring(), {{3, 0.0f}});
    EXPECT_EQ(echoes(far), 0u);
    Drawn const diffuse(orvl_effect_stock_spring(), {{0, 0.0f}, {1, 0.0f}, {3, 1.0f}});
    EXPECT_EQ(echoes(diffuse), 0u);
    EXPECT_TRUE(close.hasText("O2 Spring Reverb"));
    EXPECT_TRUE(close.filled(118, 31, 3, 62, "text")) << "the direct sound";
    EXPECT_FALSE(close.of("polyline", "accent").empty());
}

TEST(DelayPages, ClassicReverbPages) {
    struct Case {
        EffectDef const* def;
        Values values;
        char const* text;  // the decay in the title band; empty: dropped
    } const cases[] = {
        {orvl_effect_stock_reverb_large(), {}, "3.5 s"},       {orvl_effect_stock_reverb_large2(), {}, "4.5 s"},
        {orvl_effect_stock_reverb_medium(), {}, "0.89 s"},     {orvl_effect_stock_reverb_small(), {}, "0.45 s"},
        {orvl_effect_stock_reverb_spacy(), {}, "2.7 s"},       {orvl_effect_stock_reverb_in_gate(), {}, "3.5 s"},
        {orvl_effect_stock_reverb_out_gate(), {}, ""},         {orvl_effect_stock_reverb_large(), {{5, 0.0f}}, "0.30 s"},
        {orvl_effect_stock_reverb_spacy(), {{5, 1.0f}}, "15 s"}, {orvl_effect_stock_reverb_medium(), {{5, 1.0f}}, "4.0 s"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id + " " + c.text);
        Drawn const page(*c.def, c.values);
        if (*c.text)
            EXPECT_TRUE(page.hasText(c.text));
        else
            EXPECT_FALSE(page.hasText("3.5 s")) << "the long name leaves no room";
        EXPECT_TRUE(page.hasText("PREDEL"));
        EXPECT_TRUE(page.hasText("DIFFUS"));
        EXPECT_EQ(page.dialCentres().size(), 8u);
        EXPECT_TRUE(page.filled(216, 30, 100, 126, "inset"));
    }
    // Twelve reflection stems, none at EARLY 0.
    auto const stems = [](Drawn const& page) {
        std::size_t n = 0;
        for (Draw const& d : page.of("line", "accent"))
            if (d.x == d.w && d.y == 152.0f && (d.argb >> 24) == 0xFF)
                ++n;
        return n;
    };
    EXPECT_EQ(stems(Drawn(*orvl_effect_stock_reverb_large(), {})), 12u);
    EXPECT_EQ(stems(Drawn(*orvl_effect_stock_reverb_large(), {{2, 0.0f}})), 0u);
}

TEST(DelayPages, TheGatePage) {
    // The gate's dial and the decay picture beside it; the threshold as a
    // dashed line, short for In Gate, across for Out Gate.
    struct Case {
        EffectDef const* def;
        std::size_t dashes;
    } const cases[] = {{orvl_effect_stock_reverb_in_gate(), 3}, {orvl_effect_stock_reverb_out_gate(), 25}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.def->id);
        Drawn const page(*c.def, {{8, 0.5f}}, 1);
        EXPECT_EQ(page.dialCentres(), (Centres{{26, 44.25f}}));
        EXPECT_TRUE(page.filled(164, 30, 152, 126, "inset"));
        std::size_t dashes = 0;
        for (Draw const& d : page.of("line", "text-dim"))
            if (d.y == d.h && d.x < d.w)
                ++dashes;
        EXPECT_EQ(dashes, c.dashes);
        Drawn const off(*c.def, {{8, 0.0f}}, 1);
        std::size_t none = 0;
        for (Draw const& d : off.of("line", "text-dim"))
            if (d.y == d.h && d.x < d.w)
                ++none;
        EXPECT_EQ(none, 0u);
    }
}

TEST(DelayPages, TheO2ReverbPages) {
    // Frozen, the Hi/Lo page draws three flat lines over a 10 s grid.
    Drawn const frozen(*orvl_effect_stock_reverb(), {{4, 0.995f}}, 2);
    std::size_t flat = 0;
    for (Draw const& d : frozen.canvas.of("line"))
        if (d.x == 4 && d.y == 32 && d.w == 316 && d.h == 32)
            ++flat;
    EXPECT_EQ(flat, 3u);
    auto const grid = frozen.bars("line", 5, 315);
    ASSERT_EQ(grid.size(), 4u);
    EXPECT_NEAR(grid[0].x, 66.4f, 1e-3f);
    EXPECT_TRUE(frozen.hasText("LO"));
    EXPECT_TRUE(frozen.hasText("HI TIME"));
    // At the defaults the three decays end at 1.9 s over a 2.09 s scale.
    Drawn const bands(*orvl_effect_stock_reverb(), {}, 2);
    bool found = false;
    for (Draw const& d : bands.of("line", "text-dim"))
        if (d.x == 4 && d.y == 32 && d.h == 90)
            found = std::fabs(d.w - (1.9f * 312 / (1.1f * 1.9f) + 4)) < 0.01f;
    EXPECT_TRUE(found);
    // The main page: no taps while ER TYPE is Off, twelve for Booth.
    auto const taps = [](Drawn const& page) {
        std::size_t n = 0;
        for (Draw const& d : page.of("line", "accent"))
            if (d.x == d.w && d.y == 57.0f && d.x > 232)
                ++n;
        return n;
    };
    EXPECT_EQ(taps(Drawn(*orvl_effect_stock_reverb(), {}, 0)), 0u);
    EXPECT_EQ(taps(Drawn(*orvl_effect_stock_reverb(), {{10, 1.0f / 15.0f}}, 0)), 12u);
    Drawn const main(*orvl_effect_stock_reverb(), {}, 1);
    EXPECT_TRUE(main.hasText("ER/TAIL"));
    EXPECT_TRUE(main.hasText("1.90 s"));
}

TEST(DelayPages, TheNonlinEnvelope) {
    // DRY DELAY 1: the picture spans 1680 ms with a 500 ms grid.
    Drawn const page(*orvl_effect_stock_nonlin_reverb(), {{0, 1.0f}});
    auto const grid = page.bars("line", 119, 315);
    ASSERT_EQ(grid.size(), 3u);
    EXPECT_NEAR(grid[0].x, 500.0f * 198 / 1680 + 118, 1e-3f);
    EXPECT_FALSE(page.of("fill", "text").empty()) << "the dry mark";
    Drawn const wet(*orvl_effect_stock_nonlin_reverb(), {{8, 1.0f}});
    EXPECT_TRUE(wet.of("fill", "text").empty()) << "no dry mark at MIX 1";
    // The outline ends at 0.7 of the height for Gated, at full for Reverse.
    for (float shape : {0.0f, 1.0f}) {
        Drawn const d(*orvl_effect_stock_nonlin_reverb(), {{7, shape}});
        auto const outline = d.of("polyline", "accent");
        ASSERT_EQ(outline.size(), 1u);
        std::vector<float> const& p = outline[0].points;
        float const end = p[p.size() - 3];
        EXPECT_NEAR(61 - end, (shape == 0.0f ? 0.7f : 1.0f) * 15.0f, 1e-4f);
    }
}

}  // namespace
}  // namespace orvl::fx::test
