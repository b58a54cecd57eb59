// The Main screen's picture: recorded calls for the texts and geometry that
// matter, PNG goldens for the whole look.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Golden.h"
#include "RecordingContext.h"
#include "screens/sequence/MainDraw.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

using test::DrawOp;
using R = juce::Rectangle<float>;

// Fills a view whose figures the geometry checks rely on: 3 of 8 bars played puts the position
// line at 3 / 8 of 320 pixels, which is 120, and playPos 0.25 puts the pad sample's line a quarter
// along. Changing a value here also changes the pictures compared with the goldens.
MainView sampleView() {
    MainView v;
    v.seqName = "Verse";
    v.trackName = "Drums";
    v.programName = "Kit";
    v.tempo = 120.0;
    v.bars = 8;
    v.seqLength = 8 * 3840;
    v.seqPos = 3 * 3840;
    v.bar = 4;
    v.isDrum = true;
    for (int i = 0; i < 16; ++i) {
        auto const k = static_cast<std::size_t>(i);
        // Leaves pads 4, 9 and 14 without a sound, so 13 of the 16 have one, the count
        // PanelGeometry expects of the pad meters.
        v.padHasSound[k] = i % 5 != 4;
        v.padLevel[k] = 0.05f * static_cast<float>(i);
        v.padPeak[k] = 0.06f * static_cast<float>(i);
        v.bandLevel[k] = -3.0f * static_cast<float>(i);
        v.bandPeak[k] = -2.0f * static_cast<float>(i);
    }
    v.outLevel = {0.5f, 0.25f};
    v.outPeak = {0.7f, 0.4f};
    for (int j = 0; j < 300; ++j) {
        float const a = 0.8f * std::sin(static_cast<float>(j) * 0.1f);
        v.mixWave.emplace_back(-std::fabs(a), std::fabs(a) * 0.6f);
        if (j < 312 - 8)
            v.padWave.emplace_back(-std::fabs(a) * 0.5f, std::fabs(a));
    }
    v.playPos = 0.25;
    return v;
}

struct MainDraw : ::testing::Test {
    // Draws into a recorder instead of pixels and hands it back by value, so a test can look up
    // texts, rectangles and paths by place and colour.
    test::RecordingContext record(MainView const& v, bool shift = false, bool editing = false) {
        test::RecordingContext rc;
        juce::Graphics g(rc);
        drawMainScreen(g, v, 320, 240, shift, editing);
        return rc;
    }
    // Draws the same screen into real pixels for the golden compares; the editing flag stays false
    // here.
    static juce::Image picture(MainView const& v, bool shift) {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        drawMainScreen(g, v, 320, 240, shift, false);
        return image;
    }
    // Rects of the colour inside top..bottom, without the full-width grounds.
    static std::vector<R> rectsIn(test::RecordingContext const& rc, juce::Colour c, float top, float bottom,
                                  float maxWidth = 319) {
        // A rectangle counts only when it lies wholly inside the band; one that crosses top or
        // bottom is left out. The results keep the order in which ofKind lists them.
        std::vector<R> out;
        for (DrawOp const& op : rc.ofKind(DrawOp::Kind::rect))
            if (op.colour == c && op.bounds.getY() >= top && op.bounds.getBottom() <= bottom && op.bounds.getWidth() <= maxWidth)
                out.push_back(op.bounds);
        return out;
    }
};

TEST_F(MainDraw, TempoIsCutToHundredths) {
    // 119.999 tells cutting from rounding, since rounding it would give 120.00.
    std::pair<double, char const*> const cases[] = {{119.999, "119.99"}, {120.0, "120.00"}, {90.005, "90.00"}};
    for (auto [bpm, text] : cases) {
        EXPECT_EQ(tempoText(bpm), text);
        MainView v = sampleView();
        v.tempo = bpm;
        // The recorder is a temporary that dies with this statement, so the result is compared
        // with null at once and not kept.
        EXPECT_NE(record(v).findText(text), nullptr) << text;
    }
}

TEST_F(MainDraw, RowValuesAndKnobCells) {
    MainView v = sampleView();
    v.bar = 12;
    v.beat = 3;
    // The tick is shown in tens and cut: 95 / 10 gives the 09 of 012.03.09.
    v.tick = 95;
    // An empty name falls back to the word Sequence, seen cut in "Next: 1 Seq" and whole in "1
    // Sequence".
    v.seqName.clear();
    v.next = true;
    v.shiftTiming = 3;
    v.tcLabel = "OFF";
    auto rc = record(v);
    EXPECT_NE(rc.findText("012.03.09"), nullptr);
    EXPECT_NE(rc.findText("Next: 1 Seq"), nullptr);  // cut at the field's edge, never squeezed
    EXPECT_NE(rc.findText("1 Drums"), nullptr);
    EXPECT_NE(rc.findText("Off"), nullptr);
    v.next = false;
    EXPECT_NE(record(v).findText("1 Sequence"), nullptr);
    rc = record(v, true);
    EXPECT_NE(rc.findText("+3"), nullptr);
    // Only a value above zero carries a plus sign; 0 and -3 are drawn as std::to_string gives
    // them.
    for (int shiftTiming : {0, -3}) {
        v.shiftTiming = shiftTiming;
        rc = record(v, true);
        EXPECT_NE(rc.findText(std::to_string(shiftTiming)), nullptr);
        EXPECT_EQ(rc.findText("+" + std::to_string(shiftTiming)), nullptr);
    }
}

TEST_F(MainDraw, SoftKeyLabelsByPlaceAndShift) {
    EXPECT_EQ(mainSoftKeyLabels(0, true, 0), (std::array<std::string, 3>{"ACTIONS", "SAVE SEQ", "DELETE SEQ"}));
    EXPECT_EQ(mainSoftKeyLabels(1, false, 2)[1], "TO END");
    // Places 1 and 4 have three empty labels with shift held, so no text may start above y 28,
    // where the position line ends.
    for (int focus : {1, 4}) {
        MainView v = sampleView();
        v.focus = focus;
        EXPECT_EQ(mainSoftKeyLabels(focus, true, 0), (std::array<std::string, 3>{"", "", ""}));
        auto const rc = record(v, true);
        for (DrawOp const& op : rc.texts())
            EXPECT_GE(op.bounds.getY(), 28.0f) << op.text;
    }
}

TEST_F(MainDraw, PositionLineAndLoopSign) {
    MainView v = sampleView();
    // The line covers 11520 / 30720 of the 320 pixels, which is 120.
    EXPECT_EQ(rectsIn(record(v), theme().accent, 26, 28), std::vector<R>{R(0, 26, 120, 2)});
    v.seqPos = 0;
    EXPECT_TRUE(rectsIn(record(v), theme().accent, 26, 28).empty());
    v.seqPos = v.seqLength * 2;
    // A position past the end is held to the full width. The limit of 320 is needed because the
    // default of 319 would drop the line along with the full-width grounds.
    EXPECT_EQ(rectsIn(record(v), theme().accent, 26, 28, 320), std::vector<R>{R(0, 26, 320, 2)});

    // Finds the loop sign by place, as the first path wholly between y 32 and 39. If none is
    // drawn, the transparent default colour comes back instead of a theme colour.
    auto loopColour = [&](bool on) {
        v.loopOn = on;
        for (DrawOp const& op : record(v).ofKind(DrawOp::Kind::path))
            if (op.bounds.getY() >= 32.0f && op.bounds.getBottom() <= 39.0f)
                return op.colour;
        return juce::Colour();
    };
    EXPECT_EQ(loopColour(true), theme().accent);
    EXPECT_EQ(loopColour(false), theme().textDim.withAlpha(0.45f));
}

TEST_F(MainDraw, PanelGeometry) {
    MainView v = sampleView();
    v.panelPage = 3;  // spectrum: 32 bars 7 wide, level 0 dB fills the well
    // sampleView sets only the first 16 bands. Filling them all puts each bar at -30 dB but the
    // first, whose 0 dB reaches the full 47 pixels from 138 to 185.
    v.bandLevel.fill(-30.0f);
    v.bandLevel[0] = 0.0f;
    auto rc = record(v);
    auto bars = rectsIn(rc, theme().wave, 138, 185);
    ASSERT_EQ(bars.size(), 32u);
    EXPECT_EQ(bars[0], R(11, 138, 7, 47));
    v.panelPage = 0;  // pad meters: only pads with a sound get a well
    EXPECT_EQ(rectsIn(record(v), theme().inset, 138, 185).size(), 13u);
    v.isDrum = false;  // a keygroup program leaves the panel empty
    EXPECT_TRUE(rectsIn(record(v), theme().inset, 134, 188).empty());
    EXPECT_TRUE(rectsIn(record(v), theme().wave, 134, 188).empty());
    v.panelPage = 4;  // pad sample play line
    // The line starts from x 4 and 0.25 of 312 pixels is 78. isDrum is still false here, so this
    // page draws its line without a drum program.
    EXPECT_EQ(rectsIn(record(v), theme().playhead, 138, 185), std::vector<R>{R(4 + 78, 138, 2, 47)});
}

TEST_F(MainDraw, GoldenPanelPages) {
    // The pictures are main-page0 to main-page4; the first is also the reference of the next test.
    for (int page = 0; page < 5; ++page) {
        MainView v = sampleView();
        v.focus = 4;
        v.panelPage = page;
        EXPECT_TRUE(test::matchesGolden(picture(v, false), "main-page" + std::to_string(page)));
    }
}

// The compare tells a changed digit from antialiasing: each view below
// differs from the one of "main-page0" in one digit, and must not pass for it.
TEST_F(MainDraw, GoldenCompareFailsOnOneChangedDigit) {
    MainView base = sampleView();
    base.focus = 4;
    base.panelPage = 0;
    juce::Image const want = juce::ImageFileFormat::loadFrom(test::goldenFile("main-page0"));
    ASSERT_TRUE(want.isValid());
    // The unchanged view must match first, or an outdated picture would make the cases below
    // differ for the wrong reason.
    ASSERT_LE(test::pixelsOff(picture(base, false), want), test::kGoldenPixels) << "the unchanged view matches";
    // Indices count from 0, so seqIndex 6 draws as 7, and ticks are drawn in tens, so 80 draws as
    // 08.
    struct Case {
        char const* change;
        std::function<void(MainView&)> apply;
    } const cases[] = {
        {"bars 8 to 9", [](MainView& v) { v.bars = 9; }},
        {"bars 8 to 6", [](MainView& v) { v.bars = 6; }},
        {"bars 8 to 3", [](MainView& v) { v.bars = 3; }},
        {"bars 8 to 0", [](MainView& v) { v.bars = 0; }},
        {"now 004.01.00 to 004.01.08", [](MainView& v) { v.tick = 80; }},
        {"now 004.01.00 to 009.01.00", [](MainView& v) { v.bar = 9; }},
        {"now 004.01.00 to 004.07.00", [](MainView& v) { v.beat = 7; }},
        {"tempo 120.00 to 128.00", [](MainView& v) { v.tempo = 128.0; }},
        {"tempo 120.00 to 120.08", [](MainView& v) { v.tempo = 120.08; }},
        {"swing 50% to 56%", [](MainView& v) { v.swing = 56; }},
        {"sequence 1 to 7", [](MainView& v) { v.seqIndex = 6; }},
        {"track 1 to 7", [](MainView& v) { v.trackIndex = 6; }},
    };
    for (Case const& c : cases) {
        // Starts from a fresh copy so that the changes do not add up from case to case.
        MainView v = base;
        c.apply(v);
        int const off = test::pixelsOff(picture(v, false), want);
        EXPECT_GT(off, test::kGoldenPixels) << c.change << ": only " << off << " pixels off";
    }
}

TEST_F(MainDraw, GoldenPlacesWithAndWithoutShift) {
    // Place 4 is left to the page pictures; the four places here, with and without shift, make
    // eight.
    for (int focus = 0; focus < 4; ++focus) {
        for (bool shift : {false, true}) {
            MainView v = sampleView();
            v.focus = focus;
            v.timeSigScope = 1;
            v.shiftTiming = -4;
            EXPECT_TRUE(test::matchesGolden(picture(v, shift),
                                            "main-place" + std::to_string(focus) + (shift ? "-shift" : "")));
        }
    }
}

}  // namespace
}  // namespace orvl
