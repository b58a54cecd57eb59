// Fitting text to its box, the fit log and display case.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "RecordingContext.h"
#include "TempRoots.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"

namespace orvl {
namespace {

// The fit log is opened once per run: name it before any test draws, in a
// scratch folder that goes when the run ends (every test is a run of its own).
std::string const& fitLogPath() {
    // The folder is a function static declared ahead of the path, because the lambda below builds
    // the path from it. Being static it lasts until the process ends, so the log can still be
    // written and read by the last test.
    static test::TempDir const folder;
    // The lambda runs once, on the first call, so the variable is set a single time and later
    // calls just return the stored path.
    static std::string const path = [] {
        std::string p = (folder / "fit-log.txt").string();
        ::setenv("ORVL_FIT_LOG", p.c_str(), 1);
        return p;
    }();
    return path;
}
// Initialising this reference calls fitLogPath() during start-up, before main runs a test. Nothing
// reads the name afterwards, hence maybe_unused.
[[maybe_unused]] std::string const& namedEarly = fitLogPath();

// Opens and reads the whole file afresh on each call, so it sees what was logged since the last
// one. If the log doesn't exist yet the result is an empty string, which still works as a starting
// length of 0.
std::string logText() {
    std::ifstream in(fitLogPath());
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct TextFitTest : ::testing::Test {
    void SetUp() override {
        // Both calls return references to state that outlives a single test, so it is reset here.
        // The log file isn't emptied, which is why the tests note its length first and look only
        // at what follows.
        fitTextCuts().clear();
        fitTextWhere() = "TestScreen";
    }

    // Measures by laying out the glyphs, apart from the code under test. A count of -1 takes the
    // glyphs through to the end, and the last argument includes white space in the box.
    static float width(juce::Font const& f, juce::String const& s) {
        juce::GlyphArrangement ga;
        ga.addLineOfText(f, s, 0, 0);
        return ga.getBoundingBox(0, -1, true).getWidth();
    }
};

TEST_F(TextFitTest, NormalFontsShrinkByHalfPixelsToTheFloor) {
    juce::Font const f(22.0f, juce::Font::bold);
    juce::String const text = "Cutoff Frequency";
    // Rounded up so that a whole-pixel box is never narrower than the text: 150.3 pixels would
    // need 151.
    int const natural = static_cast<int>(std::ceil(width(f, text)));

    EXPECT_EQ(fontToFit(f, text, natural).getHeight(), 22.0f);  // fits: untouched
    EXPECT_TRUE(fontToFit(f, text, natural).isBold());

    // Three quarters of the width calls for a height around 16.5, well above the floor of 12, so
    // the width and not the floor decides the result here.
    int const narrow = natural * 3 / 4;
    float const h = fontToFit(f, text, narrow).getHeight();
    EXPECT_LT(h, 22.0f);
    // Halves are exact in binary floating point, so the remainder can be compared with zero
    // without a tolerance.
    EXPECT_EQ(std::fmod(22.0f - h, 0.5f), 0.0f);
    EXPECT_LE(width(f.withHeight(h), text), static_cast<float>(narrow));
    EXPECT_GT(width(f.withHeight(h + 0.5f), text), static_cast<float>(narrow));  // the largest that fits

    EXPECT_EQ(fontToFit(f, text, 5).getHeight(), 12.0f);  // the floor
    EXPECT_EQ(fontToFit(juce::Font(10.0f), text, 5).getHeight(), 10.0f);  // already below it
}

TEST_F(TextFitTest, PixelModeShrinksByWholeRows) {
    // The mode is switched on before the widths are measured, so at18 and at9 are taken under the
    // same mode that fontToFit runs in.
    fonts::applyPixelMode(true);
    juce::String const text = "Resonance";
    juce::Font const f27(27.0f);
    float const at18 = width(f27.withHeight(18.0f), text);
    float const at9 = width(f27.withHeight(9.0f), text);

    struct Case {
        float from;
        int width;
        float to;
    };
    // Heights step down through multiples of 9. Truncating at18 and taking one off gives a box
    // that is surely too narrow at 18, while rounding up gives one that surely fits. A start of 22
    // isn't a multiple: it stays 22 if it fits, and otherwise drops to 18 rather than by a fixed
    // 9.
    Case const cases[] = {
        {27.0f, static_cast<int>(at18) - 1, 9.0f},   // too wide at 18: on to 9
        {27.0f, 1, 9.0f},                            // still too wide at 9: stops there
        {27.0f, static_cast<int>(std::ceil(at18)), 18.0f},
        {22.0f, static_cast<int>(std::ceil(at18)), 18.0f},
        {22.0f, static_cast<int>(std::ceil(width(f27.withHeight(22.0f), text))), 22.0f},  // fits
        {18.0f, static_cast<int>(std::ceil(at9)), 9.0f},
    };
    for (Case const& c : cases)
        EXPECT_EQ(fontToFit(juce::Font(c.from), text, c.width).getHeight(), c.to) << c.from << " in " << c.width;
}

TEST_F(TextFitTest, LogsOnlyTextsWiderThanTheirBox) {
    test::RecordingContext rc;
    juce::Graphics g(rc);
    g.setFont(juce::Font(18.0f));
    int const w = g.getCurrentFont().getStringWidth("Tempo");
    auto const before = logText().size();

    fitTextLog(g, "Tempo", 0, 1);
    fitTextLog(g, "", 10, 1);
    fitTextLog(g, "Tempo", w, 1);      // exactly fits
    // Halved with rounding up: for w = 41 each line gets 21 and two lines hold 42. Rounding down
    // would hold only 40 and count as a cut.
    fitTextLog(g, "Tempo", (w + 1) / 2, 2);  // two lines of half the width: fits
    EXPECT_EQ(logText().size(), before);
    EXPECT_TRUE(fitTextCuts().empty());

    fitTextLog(g, "Tempo", w - 1, 0);  // lines 0 counts as one, printed as given
    fitTextWhere() = "overlay SAVE";
    // Two lines of w / 2 - 1 fall short for odd and even w alike: for w = 41 they hold 2 x 19 =
    // 38. The log shows the width of one line, not the sum.
    fitTextLog(g, "Tempo", w / 2 - 1, 2);
    std::string const added = logText().substr(before);
    std::ostringstream want;
    want << "TestScreen | " << w << "/" << w - 1 << " px | 0 | Tempo\n"
         << "overlay SAVE | " << w << "/" << w / 2 - 1 << " px | 2 | Tempo\n";
    EXPECT_EQ(added, want.str());
    // The cuts keep just the place and the text, without widths or line count. The place is read
    // when the text is logged, so the change between the two calls shows in the second entry.
    EXPECT_EQ(fitTextCuts(), (std::vector<std::string>{"TestScreen | Tempo", "overlay SAVE | Tempo"}));
}

TEST_F(TextFitTest, ResizedTextIsLoggedAndDrawnSmaller) {
    test::RecordingContext rc;
    juce::Graphics g(rc);
    juce::Font const f(22.0f);
    juce::String const text = "Attack Time";
    // At least ten pixels short of the natural width, so the text can't be drawn at its full 22.
    int const w = static_cast<int>(width(f, text)) - 10;
    auto const before = logText().size();

    fitTextResized(g, text, 0, 0, w, 30, juce::Justification::centred, f);
    auto const runs = rc.texts();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "Attack Time");
    EXPECT_LT(runs[0].font.getHeight(), 22.0f);
    EXPECT_GE(runs[0].font.getHeight(), 12.0f);
    EXPECT_LE(runs[0].bounds.getWidth(), static_cast<float>(w) + 1.0f);  // not squeezed, just smaller
    // A scale of 1 shows that the width was gained by a lower font height and not by narrowing the
    // glyphs.
    EXPECT_EQ(runs[0].font.getHorizontalScale(), 1.0f);
    EXPECT_NE(logText().substr(before).find("| 1 | (resized) Attack Time\n"), std::string::npos);
    ASSERT_FALSE(fitTextCuts().empty());
    EXPECT_EQ(fitTextCuts()[0], "TestScreen | (resized) Attack Time");

    // A text that fits is drawn as it is and logged not at all.
    test::RecordingContext rc2;
    // A second context keeps its own list of drawn texts, so the count of one below isn't mixed
    // with the earlier draw.
    juce::Graphics g2(rc2);
    auto const mid = logText().size();
    fitTextResized(g2, "Hi", 0, 0, 100, 30, juce::Justification::centred, f);
    ASSERT_EQ(rc2.texts().size(), 1u);
    EXPECT_EQ(rc2.texts()[0].font.getHeight(), 22.0f);
    EXPECT_EQ(logText().size(), mid);
}

// Length doesn't decide what stays in capitals: MIDI is kept while SAVE, also four letters, is
// cased. The parts around "-" and "/" are cased one by one, and outer spaces survive.
TEST(TextCase, DialogTitles) {
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        {"COLORS CLASH", "Colors Clash"},
        {"SAVE THEME", "Save Theme"},
        {"DISCARD CHANGES", "Discard Changes"},
        {"USB MIDI SETUP", "USB MIDI Setup"},
        {"TRACK 12A", "Track 12A"},
        {"Save theme", "Save theme"},
        {"AUTO-SAVE/LOAD", "Auto-Save/Load"},
        {"Q-LINKS", "Q-Links"},
        {"", ""},
        {"  FX ", "  FX "},
        {"SAVE...", "Save..."},
    };
    for (auto const& c : cases) EXPECT_EQ(dlg::titleCase(c.in), c.out) << c.in;
}

// Unlike dlg::titleCase, which turns "Q-LINKS" into "Q-Links", page titles keep that word whole.
TEST(TextCase, PageTitles) {
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        {"Q-LINKS", "Q-LINKS"},
        {"Q-LINK EDIT", "Q-LINK Edit"},
        {"PAD MIXER/FX", "Pad Mixer/FX"},
        {"LFO-SYNC", "Lfo-Sync"},  // not a page word whole: split at "-" and cased
        {"AMP ENV AHDS", "Amp Env AHDS"},
        {"Program edit", "Program edit"},
    };
    for (auto const& c : cases) EXPECT_EQ(page::title(c.in), c.out) << c.in;
}

// Casing works word by word, so one lower-case word doesn't protect its neighbours: "MIXED Case
// WORDS" changes on both sides. Brackets, ":" and ">" also start a new word.
TEST(TextCase, FieldLabels) {
    struct Case {
        char const* in;
        char const* out;
    } const cases[] = {
        {"Knob Labels", "Knob Labels"},
        {"HUE", "Hue"},
        {"BRIGHT", "Bright"},
        {"CPU", "CPU"},
        {"ADSR", "ADSR"},
        {"Q", "Q"},
        {"CUTOFF (HZ)", "Cutoff (Hz)"},
        {"FILTER (LPF)", "Filter (LPF)"},
        {"PRE-DELAY", "Pre-Delay"},
        {"SEND A:LEVEL", "Send A:Level"},
        {"TRACK 2B", "Track 2B"},
        {"RATE>SYNC", "Rate>Sync"},
        {"MIXED Case WORDS", "Mixed Case Words"},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(fieldLabelCase(c.in), c.out) << c.in;
        EXPECT_EQ(fieldLabelText(juce::String(c.in)), juce::String(c.out)) << c.in;
    }
    // The middle dot is two bytes in UTF-8, so the text goes through CharPointer_UTF8; the plain
    // char constructor of juce::String expects ASCII.
    EXPECT_EQ(fieldLabelText(juce::String(juce::CharPointer_UTF8("GAIN \xc2\xb7 DB"))),
              juce::String(juce::CharPointer_UTF8("Gain \xc2\xb7 Db")));
}

}  // namespace
}  // namespace orvl
