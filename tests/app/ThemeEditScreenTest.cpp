/*
 * Drives a theme editor with knobs, encoder turns, soft keys and undo, then checks its working
 * colours, the global theme() and the stored theme file. Each test starts from a freshly saved
 * "stage light" and an editor that the app's stack owns. Edits go into ed->working, while theme()
 * is what the app draws with, so many checks compare the two. As theme() outlives a test, the
 * fixture puts the earlier colours back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "AppFixture.h"
#include "RecordingContext.h"
#include "screens/ThemeEditScreen.h"
#include "screens/ThemeListScreen.h"
#include "ui/ThemeClash.h"
#include "ui/ThemeFiles.h"

namespace orvl::test {
namespace {

// Gives the position of a role in themeFields(), the same index ed->cursor uses, or -1 when the
// role has no entry.
int fieldIndex(juce::Colour Theme::*role) {
    auto const& f = themeFields();
    for (std::size_t i = 0; i < f.size(); ++i)
        if (f[i].role == role) return static_cast<int>(i);
    return -1;
}

class ThemeEditTest : public AppTest {
protected:
    // The theme is saved before the editor is made, since the editor opens it by name. ed only
    // observes: the stack owns the screen, so the pointer is good until that screen is popped.
    void SetUp() override {
        AppTest::SetUp();
        before = theme();
        ASSERT_TRUE(themes::save("stage light", themeByIndex(0)));
        auto s = std::make_unique<ThemeEditScreenA>(app->host(), "stage light");
        ed = s.get();
        app->stack.push(std::move(s));
    }
    void TearDown() override { theme() = before; }
    // The value is a position, not a step: sending the same one twice leaves the colour as it is.
    void knob(int k, int value) { ed->knob({k, 0, value, false}); }
    void select(juce::Colour Theme::*role) {
        ed->cursor = fieldIndex(role);
        ASSERT_GE(ed->cursor, 0);
    }

    Theme before;
    ThemeEditScreenA* ed = nullptr;
};

TEST_F(ThemeEditTest, OpenEditorRefusesTheQuickPickAndClosingRestores) {
    EXPECT_EQ(themes::editorOpen(), 1);
    app->ui.heldKeys.padBankHeld = app->ui.heldKeys.bankShiftHeld = true;
    app->onEncoder(1);
    EXPECT_FALSE(app->ui.themePick.themePicking);
    // Copied out because ed must not be read after the pop below.
    Theme const fallback = ed->fallback;
    select(&Theme::accent);
    knob(0, 40);
    app->stack.pop();
    EXPECT_EQ(themes::editorOpen(), 0);
    EXPECT_TRUE(theme() == fallback);
}

TEST_F(ThemeEditTest, TurnsCloseTogetherMakeOneUndoStep) {
    select(&Theme::accent);
    juce::Colour const original = ed->selected();
    // The gap counts from the previous turn, not from the first of the step: two gaps of 799 ms
    // add up to 1598 ms and still share one step. At 800 ms a second step opens, and the turn 10
    // ms later joins it.
    struct Case {
        std::uint64_t gapMs;
        std::size_t steps;
    } const cases[] = {{0, 1}, {799, 1}, {799, 1}, {800, 2}, {10, 2}};
    int value = 10;
    for (auto const& c : cases) {
        clock.advanceMillis(c.gapMs);
        // The value goes 17, 24, 31 and so on, so that each turn really asks for another colour.
        knob(0, value += 7);
        EXPECT_EQ(ed->undo.size(), c.steps) << c.gapMs;
    }
    knob(1, 30);  // another knob: a new step
    EXPECT_EQ(ed->undo.size(), 3u);
    std::size_t const steps = ed->undo.size();
    knob(1, 30);  // the same colour again changes nothing
    EXPECT_EQ(ed->undo.size(), steps);
    while (!ed->undo.empty()) ed->undoStep(false);
    EXPECT_EQ(ed->selected(), original);
    EXPECT_TRUE(ed->undoStep(false));  // an empty history still answers true
    // True goes forward again, one step from the oldest state.
    ed->undoStep(true);
    EXPECT_NE(ed->selected(), original);
}

// A grey holds no hue in its RGB values, so the editor has to remember the hue while saturation is
// 0, or knob 1 would bring back another colour.
TEST_F(ThemeEditTest, HueSurvivesGrey) {
    select(&Theme::accent);
    knob(0, 64);
    float const hue = ed->hsb()[0];
    knob(1, 0);  // grey
    EXPECT_FLOAT_EQ(ed->hsb()[0], hue);
    knob(1, 100);
    // Only near, as the colour is rounded to 8 bits per channel.
    EXPECT_NEAR(ed->hsb()[0], hue, 0.01);
    int low = 0, high = 0;
    ASSERT_TRUE(ed->knobRange(0, false, low, high));
    EXPECT_LE(low, 64);
    EXPECT_GE(high, 64);
    EXPECT_FALSE(ed->knobRange(3, false, low, high));
}

TEST_F(ThemeEditTest, LinkedColoursFollow) {
    struct Case {
        juce::Colour Theme::*edited;
        juce::Colour Theme::*linked;
    } const cases[] = {{&Theme::wave, &Theme::fader}, {&Theme::loop, &Theme::pan}, {&Theme::good, &Theme::fx}};
    for (auto const& c : cases) {
        // Roles without an entry are passed over, because select() fails the test on -1.
        if (fieldIndex(c.edited) < 0) continue;
        select(c.edited);
        ed->encoder(5);
        EXPECT_EQ(ed->working.*c.linked, ed->working.*c.edited);
    }
}

TEST_F(ThemeEditTest, PaletteSteps) {
    select(&Theme::accent);
    ed->selected() = juce::Colour(0xff123457);  // no swatch
    int const near = nearestSwatch(ed->selected());
    // From a colour between swatches the first click lands on the nearest swatch itself, not on
    // the one after it.
    ed->encoder(1);
    EXPECT_EQ(ed->selected(), swatchColour(near));
    // Past the end from any start, so the index stops at 95, the last swatch.
    ed->encoder(200);
    EXPECT_EQ(ed->selected(), swatchColour(95));
    ed->encoder(1);
    EXPECT_EQ(ed->selected(), swatchColour(95));
    app->ui.editing = true;
    ed->step(1);  // down from the last row: nothing
    EXPECT_EQ(ed->selected(), swatchColour(95));
    // While editing, a step moves by a row of 16: 95 - 16 = 79.
    ed->step(-1);
    EXPECT_EQ(ed->selected(), swatchColour(79));
}

TEST_F(ThemeEditTest, ClashDrawsTheFallbackAndRefusesToSave) {
    select(&Theme::text);
    // Text in the base colour cannot be read, which makes the working theme clash.
    ed->set(ed->working.base, 3);
    ASSERT_FALSE(clashes(ed->working).empty());
    EXPECT_TRUE(theme() == ed->fallback);
    // Taken before the save key, so an equal time afterwards shows that the file was not written.
    auto const stamp = std::filesystem::last_write_time(std::filesystem::path(themes::dir()) / "stage light.json");
    ed->softKey(2, false);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "COLORS CLASH");
    EXPECT_EQ(app->stack.overlay->model.fields.at(0).text, clashSummary(ed->working));
    EXPECT_EQ(std::filesystem::last_write_time(std::filesystem::path(themes::dir()) / "stage light.json"), stamp);
    app->stack.closeOverlay();

    Theme const current = theme();
    ed->softKey(1, false);  // the preview shows the clashing colours
    EXPECT_TRUE(theme() == ed->working);
    // The top screen is now the preview. Its push() closes it, which uncovers ed and puts the
    // earlier theme() back.
    app->stack.top()->push();
    EXPECT_EQ(app->stack.top(), ed);
    EXPECT_TRUE(theme() == current);
}

TEST_F(ThemeEditTest, SaveStoresAndMakesItTheThemeInUse) {
    select(&Theme::accent);
    knob(0, 20);
    ed->softKey(2, false);
    Theme stored;
    ASSERT_TRUE(themes::load("stage light", stored));
    EXPECT_TRUE(stored == ed->working);
    EXPECT_EQ(themes::inUse(), "stage light");
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Theme saved");
    EXPECT_EQ(app->notice()->text, "stage light");
    EXPECT_TRUE(ed->leaveQuestion().empty());
}

TEST_F(ThemeEditTest, BackAsksOnlyWhenColoursDiffer) {
    select(&Theme::accent);
    knob(2, 10);
    EXPECT_EQ(ed->leaveQuestion(), "Discard the changes to stage light?");
    // The question depends on comparing colours, not on whether a knob was turned, so undoing the
    // edit silences it.
    ed->undoStep(false);
    EXPECT_TRUE(ed->leaveQuestion().empty());
    knob(2, 90);
    app->ui.editing = true;
    // One press both ends editing and raises the question.
    ed->softKey(0, false);
    EXPECT_FALSE(app->ui.editing);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "DISCARD CHANGES");
    // Confirms the question, which pops the editor and leaves the stack empty.
    app->overlaySoftKey(2);
    EXPECT_EQ(app->stack.top(), nullptr);
}

TEST_F(ThemeEditTest, BackWithoutChangesLeavesAtOnce) {
    ed->softKey(0, false);
    EXPECT_EQ(app->stack.top(), nullptr);
    EXPECT_FALSE(app->stack.overlay);
}

TEST_F(ThemeEditTest, PreviewPages) {
    ThemePreviewScreenA preview(app->host());
    // Pages stop at both ends: 0 - 3 stays 0, and 0 + 9 stops at 5.
    preview.encoder(-3);
    EXPECT_EQ(preview.page, 0);
    preview.encoder(9);
    EXPECT_EQ(preview.page, 5);
    RecordingContext ctx;
    {
        juce::Graphics g(ctx);
        preview.draw(g, 320, 240, false, false);
    }
    EXPECT_NE(ctx.findText("Sequence 01?"), nullptr);
}

TEST_F(ThemeEditTest, ListOpensTheEditorOnUserThemes) {
    ThemeListScreenA list(app->host());
    list.refresh();
    list.moveTo("stage light");
    list.softKey(2, false);
    auto* second = dynamic_cast<ThemeEditScreenA*>(app->stack.top());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, ed);
    EXPECT_EQ(second->name, "stage light");
    // The fixture's editor is still open below the new one, hence two.
    EXPECT_EQ(themes::editorOpen(), 2);
}

}  // namespace
}  // namespace orvl::test
