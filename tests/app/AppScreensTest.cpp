#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "AppFixture.h"
#include "ProbeScreen.h"
#include "platform/Power.h"
#include "plugins/FxPlugin.h"
#include "plugins/Notices.h"
#include "ui/ThemeFiles.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

class AppScreensTest : public AppTest {
protected:
    // The stacked probes write to `log` as they go: the App goes first.
    void TearDown() override { app.reset(); }
    ProbeScreen* pushProbe(int id = ScreenId::sampleEdit) {
        auto s = std::make_unique<ProbeScreen>(id, &log);
        ProbeScreen* raw = s.get();
        app->stack.push(std::move(s));
        return raw;
    }
    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }
    void openCounting(OverlayModel m) {
        app->stack.openOverlay(std::move(m), [this](OverlayModel const& seen, App& a) {
            ++runs;
            seenChoice = seen.choice;
            overlayOpenInAction = a.stack.overlay.has_value();
        });
    }
    std::vector<std::string> log;
    int runs = 0, seenChoice = -1;
    bool overlayOpenInAction = true;
};

// A screen that overrides only what it must.
struct BareScreen : IScreen {
    ScreenId id() const override { return ScreenId(7); }
    void encoder(int steps) override { value += steps; }
    void shiftEncoder(int steps) override { cursor += steps; }
    int value = 0, cursor = 0;
};

TEST_F(AppScreensTest, BareScreenDefaultsAreHarmless) {
    auto owned = std::make_unique<BareScreen>();
    BareScreen& s = *owned;
    app->stack.push(std::move(owned));
    EXPECT_FALSE(s.pushLong());
    EXPECT_FALSE(s.undoStep(true));
    EXPECT_TRUE(s.padEdits());
    EXPECT_FALSE(s.ownsPads());
    EXPECT_FALSE(s.modal());
    EXPECT_TRUE(s.leaveQuestion().empty());
    std::array<PadColor, 16> leds{};
    EXPECT_FALSE(s.padLeds(leds, 0));
    int lo = 0, hi = 0;
    EXPECT_FALSE(s.knobRange(0, false, lo, hi));
    NameFieldSpec const name = s.nameField();
    EXPECT_FALSE(name.onDone);
    EXPECT_EQ(name.charset, nullptr);
    EXPECT_EQ(s.stepLights(), 0);
    // STEP is one encoder detent: the cursor moves while not editing, the value while editing.
    EXPECT_FALSE(s.step(1));
    app->onStep(1);
    EXPECT_EQ(s.cursor, 1);
    app->ui.editing = true;
    app->onStep(-1);
    EXPECT_EQ(s.value, -1);
}

TEST_F(AppScreensTest, StackOwnsAndPopsScreens) {
    ProbeScreen* first = pushProbe(3);
    app->ui.editing = true;
    app->ui.shiftHeld = true;
    pushProbe(42);
    EXPECT_FALSE(app->ui.editing);  // a push clears the editing flag
    EXPECT_EQ(app->stack.top()->id(), 42);
    app->stack.pop();
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed 42"}));
    EXPECT_EQ(app->stack.top(), first);
    EXPECT_TRUE(first->shift);  // the screen on top again hears SHIFT
    app->stack.pop();
    EXPECT_EQ(app->stack.top(), nullptr);
    app->stack.pop();  // an empty stack only clears the flag
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(AppScreensTest, CancelNeverRunsTheAction) {
    openCounting(makeConfirm("DELETE", "Sure?", "DO IT"));
    app->overlaySoftKey(0);
    EXPECT_FALSE(app->stack.overlay);
    EXPECT_EQ(runs, 0);
}

TEST_F(AppScreensTest, DoItRunsAfterClosingWithChoiceOne) {
    openCounting(makeConfirm("DELETE", "Sure?", "DO IT"));
    app->overlaySoftKey(2);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seenChoice, 1);
    EXPECT_FALSE(overlayOpenInAction);
    EXPECT_FALSE(app->stack.overlay);
}

TEST_F(AppScreensTest, ActionMayOpenTheNextOverlay) {
    app->stack.openOverlay(makeConfirm("FIRST", "a", "DO IT"), [](OverlayModel const&, App& a) {
        a.stack.openOverlay(makeConfirm("SECOND", "b", "DO IT"));
    });
    app->overlaySoftKey(2);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "SECOND");
}

TEST_F(AppScreensTest, MiddleKeyActsOnlyAfterAResult) {
    openCounting(makeConfirm("Q", "a", "DO IT"));
    app->overlaySoftKey(1);
    EXPECT_TRUE(app->stack.overlay);
    EXPECT_EQ(runs, 0);
    app->stack.overlay->model.choice = 1;
    app->overlaySoftKey(1);
    EXPECT_EQ(runs, 1);
    openCounting(makeConfirm("Q", "a", "DO IT"));
    app->stack.overlay->model.choice = 2;
    app->overlaySoftKey(1);
    EXPECT_FALSE(app->stack.overlay);
    EXPECT_EQ(runs, 1);
}

TEST_F(AppScreensTest, MessagesAndTheShutdownQuestion) {
    app->showMessage("ERROR", "");
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.fields.at(0).text, "Unknown error");
    EXPECT_EQ(app->stack.overlay->model.fields.at(0).key, "l");
    EXPECT_EQ(app->stack.overlay->model.softKeys, (std::array<std::string, 3>{"", "", "OK"}));
    EXPECT_EQ(app->stack.overlay->model.focus, -1);

    openCounting(makeConfirm("SHUTDOWN", "Do you want to shut down?", "SHUT DOWN"));
    app->showMessage("FIRST", "one");
    app->showMessage("SECOND", "two");
    EXPECT_EQ(app->stack.overlay->model.title, "SHUTDOWN");
    auto const& waiting = app->pendingMessages().queued();
    ASSERT_EQ(waiting.size(), 2u) << "both wait, in the order they came";
    EXPECT_EQ(waiting[0].title, "FIRST");
    EXPECT_EQ(waiting[0].text, "one");
    EXPECT_EQ(waiting[1].title, "SECOND");
    EXPECT_EQ(waiting[1].text, "two");

    // Any other overlay is replaced, and its action dropped.
    openCounting(makeConfirm("OTHER", "x", "DO IT"));
    app->showMessage("NOTE", "three");
    app->overlaySoftKey(2);
    EXPECT_EQ(runs, 0);
}

// A message the start shows after the window already open (the refused
// plug-ins' list) waits for that one to close, then shows on the next frame.
TEST_F(AppScreensTest, AMessageAfterTheWindowWaitsForTheOpenOne) {
    app->showMessageAfterWindow("FIRST", "one");
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "FIRST") << "nothing open: at once";
    app->stack.closeOverlay();

    openCounting(makeConfirm("OTHER", "x", "DO IT"));
    app->showMessageAfterWindow("PROJECT LOADED", "1 file not found.");
    frame();
    EXPECT_EQ(app->stack.overlay->model.title, "OTHER");
    app->overlaySoftKey(2);
    EXPECT_EQ(runs, 1) << "the open window kept its action";
    frame();
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "PROJECT LOADED");
    EXPECT_EQ(app->stack.overlay->model.fields.at(0).text, "1 file not found.");
    EXPECT_TRUE(app->pendingMessages().empty());
}

// Whatever writes a message while the power key's question is open, each
// comes up in turn once it is closed, in the order they came; past the bound
// the last one counts those only logged.
TEST_F(AppScreensTest, MessagesBehindTheQuestionComeInTurnAndPastTheBoundAreCounted) {
    using Message = std::pair<std::string, std::string>;
    auto shown = [&] {
        std::vector<Message> seen;
        app->overlaySoftKey(0);  // CANCEL on the question
        frame();
        while (app->stack.overlay && seen.size() < 2 * PendingMessages::kBound) {
            seen.push_back({app->stack.overlay->model.title, app->stack.overlay->model.fields.at(0).text});
            app->overlaySoftKey(2);
            frame();
        }
        return seen;
    };
    auto ask = [this] { openCounting(makeConfirm("SHUTDOWN", "Do you want to shut down?", "SHUT DOWN")); };

    ask();
    app->showMessage("PLUGIN STOPPED", "one");
    app->showMessageAfterWindow("PROJECT LOADED", "two");
    app->settings.setHome(storage::HomeKind::Projects, "/outside/every/root");
    EXPECT_EQ(shown(), (std::vector<Message>{{"PLUGIN STOPPED", "one"}, {"PROJECT LOADED", "two"},
                                             {"SET HOME", "Set home failed."}}));

    std::size_t const more = 3;
    std::vector<Message> want;
    ask();
    testing::internal::CaptureStderr();
    for (std::size_t i = 0; i < PendingMessages::kBound + more - 1; ++i) {
        app->showMessage("M" + std::to_string(i), "text " + std::to_string(i));
        if (i + 1 < PendingMessages::kBound)
            want.push_back({"M" + std::to_string(i), "text " + std::to_string(i)});
    }
    std::string const logged = testing::internal::GetCapturedStderr();
    want.push_back({PendingMessages::kMoreTitle, std::to_string(more) + " more messages are in the log."});
    EXPECT_EQ(shown(), want);
    for (std::size_t i = PendingMessages::kBound - 1; i < PendingMessages::kBound + more - 1; ++i) {
        std::string const line = "[orvelin] message not shown, too many waiting: M" + std::to_string(i) + ": text " +
                                 std::to_string(i) + "\n";
        EXPECT_NE(logged.find(line), std::string::npos) << line << logged;
    }
    EXPECT_TRUE(app->pendingMessages().empty());
}

// A message that comes once the question has closed, before a frame took the
// first of those waiting, goes behind them: one a key's work shows, and a
// plug-in stopped, which the frame tells before it takes a waiting one.
TEST_F(AppScreensTest, AMessageBeforeTheFrameTakesTheWaitingOnesGoesBehindThem) {
    using Message = std::pair<std::string, std::string>;
    FxPlugin plugin;
    plugin.name = "Reverb";
    struct Case {
        char const* what;
        std::function<void()> late;
        Message shownLast;
    } const cases[] = {
        {"a message shown before the frame", [this] { app->showMessage("NEW PROJECT", "three"); },
         {"NEW PROJECT", "three"}},
        {"a plug-in stopped, told by the frame", [&plugin] { notice::post(&plugin, notice::kNaN); },
         {"PLUGIN STOPPED", "Reverb was stopped: it put out bad audio."}},
    };
    printFxNotices();  // none left by an earlier test
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        openCounting(makeConfirm("SHUTDOWN", "Do you want to shut down?", "SHUT DOWN"));
        app->showMessage("FIRST", "one");
        app->showMessageAfterWindow("SECOND", "two");
        app->overlaySoftKey(0);  // CANCEL
        c.late();
        std::vector<Message> seen;
        frame();
        while (app->stack.overlay && seen.size() < 4) {
            seen.push_back({app->stack.overlay->model.title, app->stack.overlay->model.fields.at(0).text});
            app->overlaySoftKey(2);
            frame();
        }
        EXPECT_EQ(seen, (std::vector<Message>{{"FIRST", "one"}, {"SECOND", "two"}, c.shownLast}));
    }
}

// A failure's reason that comes past the bound, or a message counted into
// it, leaves the last entry marked: SHUT DOWN asked again while the earlier
// ones show keeps the unit on until that entry was up, and no longer.
TEST_F(AppScreensTest, AFailureCountedPastTheBoundHoldsShutDownUntilItsEntryIsUp) {
    std::vector<std::string> journal;
    struct Hooks {
        std::function<void()> hook = Power::hook(), pre = Power::preShutdown();
        ~Hooks() {
            Power::hook() = hook;
            Power::preShutdown() = pre;
        }
    } const saved;
    Power::preShutdown() = [&] { journal.push_back("preShutdown"); };
    Power::hook() = [&] { journal.push_back("powerOff"); };

    std::size_t const bound = PendingMessages::kBound;
    struct Case {
        char const* what;
        std::size_t before;   // over the question, before the failure
        std::size_t after;    // once the answer was refused, before a frame
        std::size_t heldFor;  // the entries shown before SHUT DOWN powers off
    } const cases[] = {
        {"the failure the seventh", bound, 0, bound},
        {"the failure the eighth", bound + 1, 0, bound},
        {"the failure the sixth, a later message counted into it", bound - 1, 1, bound},
        {"the failure the first, those counted after it plain", 0, bound + 1, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        app.reset();
        make(smallProject());
        journal.clear();
        app->onPowerButton();
        for (std::size_t i = 0; i < c.before; ++i)
            app->showMessage("M" + std::to_string(i), "before");
        // As a disk job that failed tells it.
        app->host().markSaveFailed();
        app->showMessage("SAVE FAILED", "Disk full.");
        app->overlaySoftKey(2);  // SHUT DOWN
        EXPECT_TRUE(journal.empty()) << "the first answer only clears the mark";
        for (std::size_t i = 0; i < c.after; ++i)
            app->showMessage("L" + std::to_string(i), "after");

        std::size_t shown = 0;
        frame();
        while (app->stack.overlay && journal.empty() && shown <= bound) {
            ++shown;
            app->onPowerButton();
            app->overlaySoftKey(2);
            frame();
        }
        EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
        EXPECT_EQ(shown, c.heldFor);
    }
}

TEST_F(AppScreensTest, AskBeforeLeaving) {
    int thens = 0;
    bool confirmedDuring = false;
    auto then = [&](App& a) {
        ++thens;
        confirmedDuring = a.ui.screenUi.leaveConfirmed;
        EXPECT_FALSE(a.askBeforeLeaving([](App&) {}));  // the repeated action passes
    };
    EXPECT_FALSE(app->askBeforeLeaving(then));  // no stacked screen
    EXPECT_FALSE(app->stack.overlay);

    pushProbe(3);
    pushProbe(4)->question = "The edited theme is lost.";
    pushProbe(5)->question = "Not asked: a lower screen asks first.";
    ASSERT_TRUE(app->askBeforeLeaving(then));
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "DISCARD CHANGES");
    EXPECT_EQ(app->stack.overlay->model.fields.at(0).text, "The edited theme is lost.");
    EXPECT_EQ(thens, 0);
    app->overlaySoftKey(2);
    EXPECT_EQ(thens, 1);
    EXPECT_TRUE(confirmedDuring);
    EXPECT_FALSE(app->ui.screenUi.leaveConfirmed);

    app->ui.screenUi.leaveConfirmed = true;
    EXPECT_FALSE(app->askBeforeLeaving(then));
    EXPECT_FALSE(app->stack.overlay);
}

TEST_F(AppScreensTest, UndoNames) {
    std::pair<int, char const*> const cases[] = {
        {0, "Edit Sequence"}, {15, "Edit Sequence"}, {33, "Edit Sequence"}, {1, "Edit Events"},
        {21, "Edit Events"},  {2, "Edit Program"},   {16, "Edit Program"},  {17, "Edit Program"},
        {22, "Edit Program"}, {3, "Edit Sample"},    {45, "Edit Sample"},   {18, "Process Sample"},
        {19, "Edit Effects"}, {20, "Edit Effects"},  {32, "Edit Effects"},  {23, "Edit Track"},
        {41, "Edit Track"},   {24, "Edit Song"},     {30, "Pad Perform"},   {56, "Pad Perform"},
        {35, "Q-Links"},      {37, "Q-Link"},        {54, "Q-Link Target"}, {4, "Edit"},
        {59, "Edit"},
    };
    for (auto const& [id, name] : cases) {
        ProbeScreen s(id);
        EXPECT_EQ(app->undoNameFor(&s), name) << id;
    }
    EXPECT_EQ(app->undoNameFor(nullptr), "Edit");
    ProbeScreen named(3);
    named.name = "Trim";
    EXPECT_EQ(app->undoNameFor(&named), "Trim");
    app->stack.openOverlay(makeConfirm("SEQUENCE ACTIONS", "", "DO IT"));
    EXPECT_EQ(app->undoNameFor(&named), "Sequence Actions");
}

TEST_F(AppScreensTest, EncoderRouting) {
    ProbeScreen* s = pushProbe(3);
    app->onEncoder(2);
    EXPECT_EQ(s->cursorSteps, 2);
    app->ui.editing = true;
    app->onEncoder(-1);
    EXPECT_EQ(s->valueSteps, -1);

    // An open overlay takes the turn: focus while not editing, value while editing.
    OverlayModel m;
    OverlayField a, b;
    a.kind = b.kind = OverlayField::Kind::number;
    m.fields = {a, b};
    app->stack.openOverlay(m);
    app->onEncoder(1);
    EXPECT_EQ(app->stack.overlay->model.focus, 1);
    app->stack.overlay->model.editing = true;
    app->onEncoder(4);
    EXPECT_EQ(app->stack.overlay->model.fields[1].value, 4);
    EXPECT_EQ(s->valueSteps, -1);
}

TEST_F(AppScreensTest, QuickThemePickWrapsBothWays) {
    std::vector<themes::Entry> const all = themes::list();
    ASSERT_GT(all.size(), 2u);
    std::string const inUse = themes::inUse();
    Theme const before = theme();
    app->setShift(true);
    app->padKeys.onPadBank();  // SHIFT + PAD BANK held
    app->setShift(false);
    app->onEncoder(-1);
    ASSERT_TRUE(app->ui.themePick.themePicking);
    int const start = [&] {
        int at = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].name == inUse) at = static_cast<int>(i);
        return at;
    }();
    int const n = static_cast<int>(all.size());
    int const back = (start - 1 + n) % n;
    EXPECT_EQ(app->ui.themePick.themePickIndex, back);
    EXPECT_EQ(app->ui.themePick.themePickName, all[static_cast<std::size_t>(back)].name);
    Theme expected;
    ASSERT_TRUE(themes::load(app->ui.themePick.themePickName, expected));
    EXPECT_TRUE(theme() == expected);
    app->onEncoder(n + 2);  // past the end and round again
    EXPECT_EQ(app->ui.themePick.themePickIndex, (back + 2) % n);

    // Letting go of PAD BANK keeps the pick and shows its name for 1.5 s more.
    std::string const picked = app->ui.themePick.themePickName;
    clock.advanceMillis(10);
    app->onPadBankUp();
    EXPECT_FALSE(app->ui.themePick.themePicking);
    EXPECT_EQ(themes::inUse(), picked);
    EXPECT_EQ(app->prefs.padColors.color, theme().pads);
    EXPECT_EQ(app->ui.themePick.themePickUntil, app->millis() + 1500);
    theme() = before;
}

// A turn while PAD BANK is held picks a theme only with SHIFT; without it the
// turn is the screen's, and the release changes neither the theme nor the bank.
TEST_F(AppScreensTest, OnlyShiftAndPadBankPickATheme) {
    ASSERT_GT(themes::list().size(), 1u);
    std::string const inUse = themes::inUse();
    Theme const before = theme();
    struct Case {
        bool shift;
        bool picks;
        int bank;  // after the release
    } const cases[] = {{false, false, 1}, {true, true, 0}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.shift ? "SHIFT + PAD BANK" : "PAD BANK");
        ProbeScreen* s = pushProbe(3);
        app->ui.padBank = 0;
        app->setShift(c.shift);
        app->padKeys.onPadBank();
        app->setShift(false);
        app->onEncoder(1);
        EXPECT_EQ(s->cursorSteps, c.picks ? 0 : 1);
        EXPECT_EQ(app->ui.themePick.themePicking, c.picks);
        EXPECT_EQ(theme() == before, !c.picks) << "the turn previews a theme only when it picks";
        app->onPadBankUp();
        EXPECT_FALSE(app->ui.themePick.themePicking);
        EXPECT_EQ(themes::inUse() != inUse, c.picks);
        EXPECT_EQ(theme() == before, !c.picks);
        EXPECT_EQ(app->ui.padBank, c.bank);
        themes::setInUse(inUse);
        theme() = before;
        app->stack.pop();
    }
}

TEST_F(AppScreensTest, NoQuickPickWhileAnEditorIsOpen) {
    ProbeScreen* s = pushProbe(3);
    ++themes::editorOpen();
    app->setShift(true);
    app->padKeys.onPadBank();
    app->setShift(false);
    app->onEncoder(1);
    --themes::editorOpen();
    EXPECT_FALSE(app->ui.themePick.themePicking);
    EXPECT_EQ(s->cursorSteps, 1);  // an ordinary turn instead
}

// A base screen a family gives the registry is made with the others, made
// anew with a new project, and shown by its kind: nothing of the App names it.
TEST_F(AppScreensTest, ABaseScreenFromTheRegistryIsMadeWithTheProjectAndShownByKind) {
    int made = 0;
    app->host().screens().setBase(ScreenId::gameMenu, [this, &made](ScreenHost&) {
        ++made;
        return std::make_unique<ProbeScreen>(ScreenId::gameMenu, &log);
    });
    EXPECT_EQ(app->host().baseScreen(ScreenId::gameMenu), nullptr) << "made when the screens are built";
    {
        App::Lock hold(app->locks());
        app->files.replaceProject(smallProject(), AudioPool{});
    }
    EXPECT_EQ(made, 1);
    IScreen* const base = app->host().baseScreen(ScreenId::gameMenu);
    ASSERT_NE(base, nullptr);
    app->goTo(ScreenId::gameMenu);
    EXPECT_EQ(app->stack.top(), base);
    EXPECT_NE(app->host().baseScreen(ScreenId::main), nullptr);
    EXPECT_NE(app->host().baseScreen(ScreenId::mixer), nullptr);
}

}  // namespace
}  // namespace orvl::test
