/*
 * Paints whole 320 by 240 frames of the app without a window and checks what came out. Most tests
 * push a probe screen, set UI state and a fake clock, then call frame(), which records the draw
 * ops; they search those ops for text or read the flags and touch regions the paint left behind.
 * Op order stands for layering, since a later op covers an earlier one. State set between two
 * frames shows up only after the next paint. The picture hash test draws into real images instead,
 * and the last test also presses soft keys and reads the trail lines.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "AppFixture.h"
#include "ProbeScreen.h"
#include "RecordingContext.h"
#include "files/SafeWrite.h"
#include "plugins/FxCatalog.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/TextFit.h"
#include "ui/Touch.h"

namespace orvl::test {
namespace {

// Asks for the character row while it draws, as a name being edited does.
struct NamingScreen : ProbeScreen {
    // The request is made during the draw itself, after the base class has drawn, so it is renewed
    // with each paint of this screen.
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override {
        ProbeScreen::draw(g, w, h, shift, editing);
        charRowRequest().active = true;
        charRowRequest().charset = "ABC";
        charRowRequest().current = 'A';
    }
};

// Fills one pixel in a colour the test sets.
struct DotScreen : ProbeScreen {
    // The opaque fill first gives each pixel a known value, so two pictures differ only if the
    // dot's colour does.
    void draw(juce::Graphics& g, int, int, bool, bool) override {
        g.fillAll(juce::Colours::black);
        g.setColour(colour);
        g.fillRect(100, 100, 1, 1);
    }
    juce::Colour colour{0xff102030};
};

// The soft keys BACK, a blank one and SAVE, SAVE dimmed while there is nothing to save.
struct SaveKeysScreen : ProbeScreen {
    SaveKeysScreen() : ProbeScreen(ScreenId::projectSave) {}
    void draw(juce::Graphics& g, int w, int, bool, bool) override { drawSoftKeyRow(g, w, "BACK", "", "SAVE", canSave); }
    bool canSave = true;
};

class AppPaintTest : public AppTest {
protected:
    // Each call replaces ctx, so a reference or op pointer from an earlier frame dangles after the
    // next call. The Graphics object ends with the call, while the recorded ops stay in ctx for
    // opIndex() and screenBoxIndex().
    RecordingContext const& frame() {
        ctx = std::make_unique<RecordingContext>();
        juce::Graphics g(*ctx);
        app->paint(g, 320, 240);
        return *ctx;
    }
    // Paints a new frame for each question, so a state change needs no frame() call before it, and
    // ctx afterwards holds this newer frame.
    bool drew(std::string const& s) { return frame().findText(s) != nullptr; }
    // Index of the first recorded op that is a text holding s, or -1.
    int opIndex(std::string const& s) const {
        // Reads the last frame without painting, so frame() or drew() must have run first; ctx is
        // null until then. The match is on a substring: looking for "1/16" also finds "1/16T".
        for (std::size_t i = 0; i < ctx->ops.size(); ++i)
            if (ctx->ops[i].kind == DrawOp::Kind::text && ctx->ops[i].text.find(s) != std::string::npos)
                return static_cast<int>(i);
        return -1;
    }
    // Finds the probe screen's own mark by its exact bounds, which gives the screen layer a place
    // in the op order.
    int screenBoxIndex() const {
        for (std::size_t i = 0; i < ctx->ops.size(); ++i)
            if (ctx->ops[i].bounds == juce::Rectangle<float>(10, 40, 5, 5)) return static_cast<int>(i);
        return -1;
    }
    // The reference is taken before the pointer is moved from; it stays good for as long as the
    // stack keeps the screen.
    ProbeScreen& push(std::unique_ptr<ProbeScreen> s) {
        ProbeScreen& ref = *s;
        app->stack.push(std::move(s));
        return ref;
    }
    // The clock counts microseconds while the tests think in milliseconds: 5250 becomes 5,250,000.
    void setMillis(std::uint64_t ms) { clock.setMicros(ms * 1000); }
    void assignKnob(int slot, QLinkTarget target) { project->qlinks[static_cast<std::size_t>(slot)].t = code(target); }

    std::unique_ptr<RecordingContext> ctx;
};

TEST_F(AppPaintTest, LayersInOrderAndTheOverlayTakesTheTouches) {
    push(std::make_unique<ProbeScreen>(3));
    frame();
    EXPECT_EQ(touch::drawn().regions.size(), 1u);

    app->stack.openOverlay(makeConfirm("DELETE", "Delete the sample?", "DO IT"));
    app->notify("Saved", "All good");
    frame();
    EXPECT_TRUE(touch::drawn().regions.empty());
    EXPECT_EQ(fitTextWhere(), "overlay DELETE");
    // All three indices come from the one frame above, as neither helper repaints; that is what
    // makes them comparable.
    int const box = screenBoxIndex(), question = opIndex("sample?"), notice = opIndex("All good");
    ASSERT_GE(box, 0);
    ASSERT_GE(question, 0);
    ASSERT_GE(notice, 0);
    EXPECT_LT(box, question);
    EXPECT_LT(question, notice);
    EXPECT_TRUE(app->ui.screenUi.paintShown.notice);
}

TEST_F(AppPaintTest, ScreenRunsUnderItsClassName) {
    push(std::make_unique<ProbeScreen>(3));
    frame();
    EXPECT_NE(fitTextWhere().find("ProbeScreen"), std::string::npos);
    EXPECT_NE(fitTextWhere().front(), '*');
}

// The band resolves pad targets on the selected pad, not on the pad of the track's number.
TEST_F(AppPaintTest, KnobBandNamesAndValuesComeFromTheSelectedPad) {
    static char const* const kDrive = "test.app-paint.drive";
    // The catalogue is shared by the whole process, so the entry is added only if an earlier run
    // of this test has not left it there.
    if (!FxCatalog::get().find(kDrive)) {
        auto fx = std::make_unique<FxPlugin>();
        fx->id = kDrive;
        fx->params.resize(1);
        fx->params[0].id = 1;
        fx->params[0].name = "Drive";
        FxCatalog::get().effects.push_back(std::move(fx));
    }
    Program& kit = *project->findProgram(seq().tracks[0].program);
    kit.pads[18].fx[0].id = kDrive;
    // A gain of 1.99526 is 20 * log10(1.99526) = 6.0 dB, the text expected below.
    kit.pads[18].level = 1.99526f;
    assignKnob(1, QLinkTarget::PadEffect);
    assignKnob(2, QLinkTarget::PadLevel);
    app->ui.qlinkMode = true;
    app->ui.currentTrack = 0;
    push(std::make_unique<ProbeScreen>(3));
    app->ui.padUi.selectedPad = 18;
    frame();
    EXPECT_TRUE(drew(fieldLabelCase("DRIVE")));
    EXPECT_TRUE(drew("+6.0 dB"));
    // Pad 0 was given no effect here, so the knob falls back to the slot's name, and its level
    // reads as unity, where rounding may leave either sign.
    app->ui.padUi.selectedPad = 0;
    frame();
    EXPECT_TRUE(drew(fieldLabelCase("FX 1")));
    EXPECT_FALSE(drew(fieldLabelCase("DRIVE")));
    EXPECT_TRUE(drew("+0.0 dB") || drew("-0.0 dB"));
}

TEST_F(AppPaintTest, CharacterRowOnlyWithoutOverlay) {
    push(std::make_unique<NamingScreen>());
    // Starts from false so that both outcomes can be seen: a paint with the row leaves the value
    // alone, a paint without it sets it back to true.
    nameCaps() = false;
    frame();
    EXPECT_TRUE(app->ui.screenUi.paintShown.charRow);
    EXPECT_FALSE(nameCaps());
    app->stack.openOverlay(makeConfirm("Q", "x", "OK"));
    frame();
    EXPECT_FALSE(app->ui.screenUi.paintShown.charRow);
    EXPECT_TRUE(nameCaps());
}

TEST_F(AppPaintTest, KnobBandOnlyWhereItBelongs) {
    assignKnob(1, QLinkTarget::PadTune);
    assignKnob(5, QLinkTarget::PadCutoff);
    app->ui.qlinkMode = true;
    ProbeScreen& s = push(std::make_unique<ProbeScreen>(3));
    frame();
    EXPECT_TRUE(touch::drawn().knobBand);
    EXPECT_TRUE(drew(fieldLabelCase("TUNE")));
    // The same screen changes its id in place, so nothing but the id can make the band go.
    for (ScreenId hidden : {ScreenId(35), ScreenId(37), ScreenId(54), ScreenId(58)}) {
        s.sid = hidden;
        frame();
        EXPECT_FALSE(touch::drawn().knobBand) << hidden;
    }
    // Back to an id that shows the band, so that the overlay alone accounts for its absence;
    // closing the overlay then does the same for qlinkMode.
    s.sid = ScreenId(3);
    app->stack.openOverlay(makeConfirm("Q", "x", "OK"));
    frame();
    EXPECT_FALSE(touch::drawn().knobBand);
    app->stack.closeOverlay();
    app->ui.qlinkMode = false;
    frame();
    EXPECT_FALSE(touch::drawn().knobBand);
}

TEST_F(AppPaintTest, NoteRepeatKeys) {
    push(std::make_unique<ProbeScreen>(3));
    app->ui.padUi.noteRepeatOn = app->ui.heldKeys.noteRepeatHeld = true;
    frame();
    EXPECT_EQ(opIndex("1/16"), -1);  // note repeat does not play on this screen
    push(std::make_unique<ProbeScreen>(30));
    frame();
    // This would also match "1/16T", so the next line is what proves the plain set of keys is up.
    EXPECT_NE(opIndex("1/16"), -1);
    EXPECT_EQ(opIndex("1/16T"), -1);
    app->ui.shiftHeld = true;
    frame();
    EXPECT_NE(opIndex("1/16T"), -1);
    app->stack.openOverlay(makeConfirm("Q", "x", "OK"));
    frame();
    EXPECT_EQ(opIndex("1/16T"), -1);
}

TEST_F(AppPaintTest, NoticeWinsOverNote) {
    // The notice is due until 11,000 and the note until 13,000, so both compete in the first
    // frame.
    setMillis(10'000);
    app->notify("Undo", "Edit Sample", 1000);
    app->showNote("Bank B", 3000);
    frame();
    EXPECT_TRUE(app->ui.screenUi.paintShown.notice);
    EXPECT_FALSE(app->ui.screenUi.paintShown.note);
    setMillis(11'500);  // the notice is over, the note not yet
    frame();
    EXPECT_FALSE(app->ui.screenUi.paintShown.notice);
    EXPECT_TRUE(app->ui.screenUi.paintShown.note);
    EXPECT_TRUE(drew("Bank B"));
    app->notify("Undo", "Again", 1000);
    // The second notice would run until 12,500; still at 11,500, it is the flag and not the time
    // that keeps it away, and the note gets its place back.
    app->ui.screenUi.noticeHidden = true;
    frame();
    EXPECT_FALSE(app->ui.screenUi.paintShown.notice);
    EXPECT_TRUE(app->ui.screenUi.paintShown.note);
    // Exactly at its deadline the note is already gone: the end is exclusive.
    setMillis(13'000);
    frame();
    EXPECT_FALSE(app->ui.screenUi.paintShown.note);
}

TEST_F(AppPaintTest, DeadlinesSurviveTheCounterWrap) {
    // 2^32 milliseconds, where a 32-bit millisecond counter starts again at 0.
    std::uint64_t const wrap = std::uint64_t{1} << 32;
    struct Case {
        char const* name;
        std::uint64_t setAt, lookAt;
        bool shown;
    } const cases[] = {
        {"due across the wrap", wrap - 1000, wrap - 500, true},
        {"still due after the wrap", wrap - 1000, wrap + 400, true},
        {"over after the wrap", wrap - 1000, wrap + 600, false},
        {"an old notice stays gone once the counter wraps", wrap - 5000, wrap + 1000, false},
    };
    // A notice set at wrap - 1000 for 1500 ms ends at wrap + 500, so it shows at + 400 and not at
    // + 600. In 32 bits that end is 500, and a plain "now < end" would drop it before the wrap.
    // The last case ends at wrap - 3500, a huge number beside the wrapped time of 1000, so the
    // same plain compare would bring it back.
    for (auto const& c : cases) {
        setMillis(c.setAt);
        app->notify("Saved", "x", 1500);
        setMillis(c.lookAt);
        frame();
        EXPECT_EQ(app->ui.screenUi.paintShown.notice, c.shown) << c.name;
    }
}

TEST_F(AppPaintTest, HeldLabelAfterAQuarterSecondOrATurn) {
    ProbeScreen& s = push(std::make_unique<ProbeScreen>(3));
    s.held = "Fine tune";
    setMillis(5000);
    app->ui.heldKeys.encoderHeld = true;
    app->ui.heldKeys.pushDownMs = 5000;
    // 249 ms after the push the label is still held back; at 250 it shows.
    setMillis(5249);
    EXPECT_FALSE(drew("Fine tune"));
    setMillis(5250);
    EXPECT_TRUE(drew("Fine tune"));
    // The clock goes back to 10 ms after the push, so only the turn can bring the label up.
    setMillis(5010);
    app->ui.heldKeys.pushTurned = true;
    EXPECT_TRUE(drew("Fine tune"));
}

TEST_F(AppPaintTest, ThemeNameWhilePickingAndForAMoment) {
    setMillis(1000);
    app->ui.themePick.themePickName = "Orvelin";
    app->ui.themePick.themePicking = true;
    EXPECT_TRUE(drew("Theme: Orvelin"));
    EXPECT_TRUE(app->ui.screenUi.paintShown.themeName);
    app->ui.themePick.themePicking = false;
    app->ui.themePick.themePickUntil = 2500;
    // The name shows up to 2499 and is gone at 2500, the deadline itself.
    setMillis(2499);
    frame();
    EXPECT_TRUE(app->ui.screenUi.paintShown.themeName);
    setMillis(2500);
    frame();
    EXPECT_FALSE(app->ui.screenUi.paintShown.themeName);
}

TEST_F(AppPaintTest, PictureHash) {
    juce::Image none;
    // A null image has no pixels to hash, yet the result is a fixed value.
    EXPECT_EQ(app->lookNow(none), 0x14650fb0739d0383ull);

    auto owned = std::make_unique<DotScreen>();
    DotScreen& dot = *owned;
    app->stack.push(std::move(owned));
    // Two separate buffers of one size: equal pictures must hash alike wherever they are stored.
    juce::Image a(juce::Image::ARGB, 320, 240, true), b(juce::Image::ARGB, 320, 240, true);
    std::uint64_t const first = app->lookNow(a);
    EXPECT_EQ(app->lookNow(b), first);
    dot.colour = juce::Colour(0xff102031);  // one byte of one pixel
    EXPECT_NE(app->lookNow(b), first);

    // The hash runs over the rows' pixels only, not the padding between them.
    juce::Image::BitmapData const px(a, juce::Image::BitmapData::readOnly);
    // Copies width * pixelStride bytes from each row, 320 * 4 = 1280 for ARGB, and leaves out what
    // the line stride adds. Image a still holds the first picture, because the changed dot was
    // painted into b.
    std::vector<std::uint8_t> packed;
    for (int y = 0; y < px.height; ++y)
        packed.insert(packed.end(), px.getLinePointer(y), px.getLinePointer(y) + px.width * px.pixelStride);
    EXPECT_EQ(fnv1a64(packed.data(), packed.size()), first);
}

// The trail tells the soft keys a frame shows when they change or another
// screen came, and names a screen's soft key by the label the last frame
// showed it with; a blank or dimmed key, which does nothing, is not named.
TEST_F(AppPaintTest, TheTrailNamesASoftKeyByItsLabelOnTheFrame) {
    std::vector<std::string> trail;
    app->stack.trail = [&trail](std::string const& line) { trail.push_back(line); };
    auto owned = std::make_unique<SaveKeysScreen>();
    SaveKeysScreen& screen = *owned;
    app->stack.push(std::move(owned));
    std::string const keys = "[orvelin] trail: keys \"BACK\" \"\" \"SAVE\"\n";
    // Drops whatever the push itself reported, leaving only what the frame adds.
    trail.clear();
    frame();
    EXPECT_EQ(trail, std::vector<std::string>{keys}) << "the first frame of the screen";
    frame();
    EXPECT_EQ(trail, std::vector<std::string>{keys}) << "the same keys again";
    screen.canSave = false;
    frame();
    // A dimmed key is reported with an empty label, just like the blank one in the middle.
    EXPECT_EQ(trail.back(), "[orvelin] trail: keys \"BACK\" \"\" \"\"\n") << "SAVE dimmed";
    app->stack.push(std::make_unique<SaveKeysScreen>());
    screen.canSave = true;
    trail.clear();
    frame();
    EXPECT_EQ(trail.back(), keys) << "another screen with the same keys";
    // Brings back the first screen, the one the screen reference points to and the cases below
    // change.
    app->stack.pop();
    struct Case {
        bool canSave;
        int key;
        char const* line;  // "" none
    };
    Case const cases[] = {
        {true, 2, "key \"SAVE\" on screen projectSave"},
        {true, 0, "key \"BACK\" on screen projectSave"},
        {true, 1, ""},
        {false, 2, ""},
    };
    // The frame must come before the press, since the key is named from the labels last painted.
    // Clearing after it removes any keys line the new labels caused, so the trail holds just what
    // press and release add together: one line, or none for a blank or dimmed key.
    for (Case const& c : cases) {
        screen.canSave = c.canSave;
        frame();
        trail.clear();
        app->onSoftKey(c.key);
        app->onSoftKeyUp(c.key);
        std::vector<std::string> expected;
        if (*c.line) expected.push_back(std::string("[orvelin] trail: ") + c.line + "\n");
        EXPECT_EQ(trail, expected) << "key " << c.key << (c.canSave ? "" : ", SAVE dimmed");
    }
}

}  // namespace
}  // namespace orvl::test
