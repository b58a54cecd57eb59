// The drawbar organ's description, presets and pages: its golden text,
// presets, registration texts and state through the plug-in, the drawbars
// at their ends, under the cursor and while edited, the percussion graph
// and the rotary page before any audio.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "InstrumentKit.h"
#include "WrapperHarness.h"
#include "fx/Entries.h"
#include "fx/instruments/Organ.h"
#include "stock/DescriptionGolden.h"
#include "stock/StockKit.h"

namespace orvl::fx::test {
namespace {

using namespace organ;

EffectDef const& def() { return *orvl_effect_organ(); }

// The second check compares addresses, so a second call has to return the very same object and not
// an equal copy.
TEST(OrganDescription, MatchesItsGolden) {
    EXPECT_TRUE(matchesDescription(def(), ORVL_INSTRUMENT_GOLDEN_DIR));
    EXPECT_EQ(orvl_effect_organ(), &def()) << "built once";
}

TEST(OrganDescription, DrawbarValuesPutTheNineSettingsFirst) {
    // The settings all differ, so a swapped pair would show: position j must hold 8 - j. The two
    // extra pairs must follow in their given order, at 9 and 10.
    auto const pairs = Organ::drawbarValues({8, 7, 6, 5, 4, 3, 2, 1, 0}, {{kVolume, -3}, {kSpeed, 1}});
    ASSERT_EQ(pairs.size(), 11u);
    for (std::uint32_t j = 0; j < 9; ++j)
        EXPECT_EQ(pairs[j], (std::pair<std::uint32_t, float>{j, static_cast<float>(8 - j)}));
    EXPECT_EQ(pairs[9], (std::pair<std::uint32_t, float>{kVolume, -3}));
    EXPECT_EQ(pairs[10], (std::pair<std::uint32_t, float>{kSpeed, 1}));
}

// The registration the page shows for the plug-in's current values.
std::string shown(Instance const& fx) {
    PageCanvas canvas(def());
    canvas.values = fx.values();
    return Organ::registration(canvas.view);
}

// One instance loads the presets in turn, so each load starts from the registration the previous
// one left. "0" must therefore bring 88 8000 000 back after "7" has set 87 8666 456.
TEST(OrganDescription, PresetsSetTheRegistrationAndRestoreTheRest) {
    struct Case {
        char const* key;  // the preset's load key
        char const* registration;
        std::vector<std::pair<int, double>> kept;  // unlisted values back at their defaults
    } const cases[] = {
        {"1", "88 8888 888", {{kPercDecay, 0}, {kPercLevel, 60}}},  // Full Gospel
        {"2", "83 8000 000", {{kVolume, -6}}},                        // Jazz Ballad
        {"7", "87 8666 456", {{kPercDecay, 0}, {kPercLevel, 60}}},  // Church Swell
        {"0", "88 8000 000", {{kVolume, -6}, {kDepth, 70}}},         // Init
    };
    Instance fx(def());
    auto const* load = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(shown(fx), "88 8000 000") << "the defaults";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        // These four values are moved off their defaults before every load. Without that, a preset
        // that forgot to restore an unlisted value would still pass.
        fx.setValue(kPercDecay, 1);
        fx.setValue(kPercLevel, 10);
        fx.setValue(kVolume, 3);
        fx.setValue(kDepth, 5);
        // Presets inside the plug-in have no path, so the location is null and the load key alone
        // picks one.
        ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, c.key));
        EXPECT_EQ(shown(fx), c.registration);
        for (auto const& [index, value] : c.kept)
            EXPECT_EQ(fx.value(static_cast<clap_id>(index)), value) << def().params[index].name;
    }
}

// The expected text reads 2.5 as 3 (rounding to even would give 2), 9 as 8, 0.49 as 0 and 7.5 as
// 8. The bars not touched here keep their defaults of 0.
TEST(OrganDescription, RegistrationReadsRoundedClampedSettings) {
    PageCanvas canvas(def());
    canvas.values[kBar16] = 2.5;   // halves away from zero
    canvas.values[kBar513] = 9;    // clamped by the view
    canvas.values[kBar8] = 0.49;
    canvas.values[kBar1] = 7.5;
    EXPECT_EQ(Organ::registration(canvas.view), "38 0000 008");
    // This view has only its effect set, so the settings must come from the parameter defaults.
    View bare;
    bare.effect = &def();
    EXPECT_EQ(Organ::registration(bare), "88 8000 000") << "no host: the defaults";
}

// Three values away from their defaults are saved and loaded into a second instance, which then
// plays. The note-on lies at frame 32 of a 1024-frame block, so frames 0 to 31 must stay silent
// and sound may only follow.
TEST(OrganDescription, StateRoundTripsAndNotesPlayInStereo) {
    Instance a(def(), 48000.0);
    a.setValue(kBar223, 5);
    a.setValue(kPercussion, 2);
    a.setValue(kSpeed, 1);
    Instance b(def(), 48000.0);
    ASSERT_TRUE(b.load(a.save().c_str()));
    EXPECT_EQ(b.values(), a.values());
    th_events ev;
    th_events_init(&ev);
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 32, 60, 1.0);
    Stereo out(1024);
    b.run(out, 1024, &ev);
    EXPECT_LT(peakOf(out.l, 0, 32), 1e-12f);
    EXPECT_GT(peakOf(out.l), 0.01f);
    EXPECT_NE(out.l, out.r) << "the speaker";
}

struct Page : InstrumentPage {
    Page() : InstrumentPage(def()) {}
};

// Section numbers outside the range draw the nearest page: -3 shows what 0 shows, and 6 what 2
// shows.
TEST(OrganPage, SectionsAndTheirHeadings) {
    struct Case {
        int section;
        char const* subtitle;
        std::size_t drawbars;  // footage labels drawn
    } const cases[] = {{-3, "88 8000 000", 9}, {0, "88 8000 000", 9}, {1, "88 8000 000", 3},
                       {2, "ROTARY", 0},       {6, "ROTARY", 0}};
    Page p;
    for (Case const& c : cases) {
        p.draw(c.section);
        EXPECT_EQ(p.subtitle(), c.subtitle) << c.section;
        std::size_t labels = 0;
        // Whole strings are matched and every occurrence is counted, so one label shared by
        // several drawbars counts once for each. That is how eight strings can add up to nine
        // drawbars.
        for (char const* l : {"16'", "5", "8'", "4'", "2", "2'", "1", "1'"})
            labels += p.canvas.texts(l).size();
        EXPECT_EQ(labels, c.drawbars) << c.section;
    }
}

// The rectangle given to the drawbar and the travel of its handle worked out from it: top() is 28
// + 34 = 62 and step() is (130 - 54) / 8 = 9.5, so setting 4 puts the handle at 62 + 38 = 100. The
// draws are a copy, which outlives the page they were recorded on.
struct Bar {
    std::vector<Draw> draws;
    float x = 4, y = 28, w = 104.0f / 3.0f, h = 130;
    float top() const { return y + 34; }
    float step() const { return (h - 54) / 8; }
};

// Draws a single drawbar without the page around it, so draws[0] is the drawbar's own first
// operation and not a heading. A cursor of -1 matches no parameter and leaves the bar unselected.
Bar drawn(float setting, int cursor, bool editing, int index = kBar8) {
    Page p;
    p.canvas.values[static_cast<std::size_t>(index)] = setting;
    p.canvas.view.cursor = cursor;
    p.canvas.view.editing = editing;
    Bar b;
    Organ::drawbar(p.canvas.view, b.x, b.y, b.w, b.h, index);
    b.draws = p.canvas.draws;
    return b;
}

// The handle: the fill of width w - 8 and height 18.
Draw handle(Bar const& b) {
    // The width is compared exactly, so the drawing has to arrive at the same float as w - 8 here.
    for (Draw const& d : b.draws)
        if (d.op == "fill" && d.h == 18 && d.w == b.w - 8)
            return d;
    // With no match the caller gets a default Draw, and its checks on position or colour are what
    // fail.
    return {};
}

TEST(OrganPage, ADrawbarsHandleTravelsOneStepPerSetting) {
    struct Case {
        float setting;
        // One line is expected for each step the bar is pulled out. At setting 0 the rod has no
        // length and is not drawn, which leaves the slot and the handle.
        std::size_t marks, fills;  // slot, rod and handle fills
    } const cases[] = {{0, 0, 2}, {1, 1, 3}, {8, 8, 3}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.setting);
        Bar const b = drawn(c.setting, -1, false);
        Draw const h = handle(b);
        EXPECT_FLOAT_EQ(h.y, b.top() + c.setting * b.step());
        EXPECT_EQ(h.argb, PageCanvas::color("text")) << "an octave bar";
        std::size_t lines = 0, fills = 0;
        for (Draw const& d : b.draws) {
            lines += d.op == "line";
            fills += d.op == "fill";
        }
        EXPECT_EQ(lines, c.marks);
        EXPECT_EQ(fills, c.fills);
    }
    // Written out from the raw geometry, 28 + 34 + 130 - 54 = 138, so that a mistake in top() or
    // step() can't hide by being on both sides of the comparison.
    EXPECT_FLOAT_EQ(handle(drawn(8, -1, false)).y, 28 + 34 + 130 - 54) << "at 8, top + (h - 54)";
}

// Several checks go by drawing order: the highlight must come first, the label second, and the
// digit last while editing. Inserting an operation at either end of the drawbar's drawing breaks
// them even if the picture looks right.
TEST(OrganPage, TheDrawbarUnderTheCursorAndWhileEdited) {
    std::uint32_t const accent = PageCanvas::color("accent"), onAccent = PageCanvas::color("on-accent");
    // drawn() draws kBar8 unless told otherwise, so a cursor on kBar8 selects this very bar.
    Bar const selected = drawn(4, kBar8, false);
    ASSERT_FALSE(selected.draws.empty());
    Draw const& first = selected.draws[0];
    EXPECT_EQ(first.op, "fill");
    EXPECT_EQ(first.w, 4.0f) << "a bar along the left edge";
    EXPECT_EQ(first.argb, accent);
    EXPECT_EQ(selected.draws[1].argb, accent) << "the label";
    bool outlined = false;
    for (Draw const& d : selected.draws)
        outlined = outlined || (d.op == "stroke" && d.argb == accent);
    EXPECT_TRUE(outlined);

    // While edited the highlight grows from a 4 wide edge to the full width, so the handle and
    // digit have to change colour to stand out from the accent behind them or on the handle.
    Bar const edited = drawn(4, kBar8, true);
    EXPECT_EQ(edited.draws[0].w, edited.w) << "the whole drawbar";
    EXPECT_EQ(edited.draws[0].argb, accent);
    EXPECT_EQ(handle(edited).argb, onAccent);
    EXPECT_EQ(edited.draws.back().argb, accent) << "the digit";
    EXPECT_EQ(edited.draws.back().text, "4");

    // The bar drawn is still kBar8 and only the cursor is on kBar4, so no highlight may come
    // first.
    Bar const other = drawn(4, kBar4, false);
    EXPECT_NE(other.draws[0].argb, accent) << "another parameter under the cursor";
    // The handle's colour goes by the bar's index. These two are drawn with no cursor, so that no
    // highlight colour gets in the way.
    Draw const sub = handle(drawn(4, -1, false, kBar513));
    EXPECT_EQ(sub.argb, PageCanvas::color("text-dim"));
    Draw const harmonic = handle(drawn(4, -1, false, kBar135));
    EXPECT_EQ(harmonic.argb, PageCanvas::color("base"));
}

// Heights are taken from a base line at y = 153, and level 100 starts 118 above it, so level 50
// starts at 59. With percussion 0 the curve lies flat on the base line whatever the level. At
// decay 0 the end is 118 * exp(-15), about 0.00004 and below the tolerance; at decay 1 and level
// 50 it is 59 * exp(-3.95), about 1.14.
TEST(OrganPage, ThePercussionGraph) {
    struct Case {
        float percussion, decay, level;
        char const* colour;
        float first, last;  // heights above the base line
    } const cases[] = {
        {0, 1, 100, "text-dim", 0, 0},
        {1, 0, 100, "accent", 118, 118 * std::exp(-15.0f)},
        {2, 0, 100, "accent", 118, 118 * std::exp(-15.0f)},
        {2, 1, 50, "accent", 59, 59 * std::exp(-1.5f / 0.38f)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.percussion << " " << c.decay << " " << c.level);
        Page p;
        p.canvas.values[kPercussion] = c.percussion;
        p.canvas.values[kPercDecay] = c.decay;
        p.canvas.values[kPercLevel] = c.level;
        p.draw(1);
        std::vector<Draw> const lines = p.canvas.of("polyline");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].argb, PageCanvas::color(c.colour));
        // 104 floats are 52 x, y pairs: index 1 is the first y, 102 the last x and 103 the last y.
        ASSERT_EQ(lines[0].points.size(), 104u);
        EXPECT_NEAR(153 - lines[0].points[1], c.first, 1e-4);
        EXPECT_NEAR(153 - lines[0].points.back(), c.last, 1e-4);
        EXPECT_FLOAT_EQ(lines[0].points[102], 312);
    }
}

// No block has been processed, so the page has to show the rotors' starting state: the slow
// speeds, 0.83 and 0.67 Hz, to one decimal, and the horn at angle 0.
TEST(OrganPage, TheRotaryPageBeforeAnyAudio) {
    Page p;
    p.draw(2);
    EXPECT_EQ(p.canvas.texts("0.8 Hz").size(), 1u) << "the horn";
    EXPECT_EQ(p.canvas.texts("0.7 Hz").size(), 1u) << "the drum";
    EXPECT_EQ(p.canvas.texts("HORN").size(), 1u);
    EXPECT_EQ(p.canvas.texts("DRUM").size(), 1u);
    std::vector<Draw> const lines = p.canvas.of("line");
    ASSERT_FALSE(lines.empty());
    // For a line, w and h hold its end point and not a size. The horn turns about (165.62, 87)
    // with an arm of 36, so at angle 0 it ends 36 to the right at the same height.
    EXPECT_FLOAT_EQ(lines[0].w, 165.62f + 36) << "the horn points right";
    EXPECT_FLOAT_EQ(lines[0].h, 87);
    std::vector<Draw> const polys = p.canvas.of("polyline");
    ASSERT_EQ(polys.size(), 3u) << "two rings and the drum's opening";
    EXPECT_EQ(polys[0].points.size(), 34u);
    EXPECT_EQ(polys[2].points.size(), 16u);
}

TEST(OrganPage, TheRotaryPageFollowsThePublishedRotors) {
    Fx fx(def(), 48000.0f);
    fx.set(kSpeed, 1);
    // No note is played, since the rotors turn without one. One second at the fast speed moves the
    // horn away from its starting rate and angle.
    play(fx, 48000, {});
    Organ& o = fx.as<Organ>();
    PageCanvas canvas(def());
    canvas.view.section = 2;
    o.draw(canvas.view);
    char want[16];
    // The text is formatted from the engine's own rate, so the test does not depend on how far the
    // horn has sped up by now.
    std::snprintf(want, sizeof want, "%.1f Hz", static_cast<double>(o.hornRate));
    EXPECT_EQ(canvas.texts(want).size(), 1u);
    float const a = o.hornAngle.load();
    std::vector<Draw> const lines = canvas.of("line");
    ASSERT_FALSE(lines.empty());
    EXPECT_NEAR(lines[0].w, 165.62f + 36 * std::cos(a), 1e-3f);
    EXPECT_NEAR(lines[0].h, 87 + 36 * std::sin(a), 1e-3f);
    // The published angle must agree with the sine and cosine the engine holds. Reading those
    // plain members is fine here because play() has returned and nothing else is rendering.
    EXPECT_NEAR(a, std::atan2(o.hornSin, o.hornCos), 1e-6f);
}

}  // namespace
}  // namespace orvl::fx::test
