// SHUT DOWN while work that must not be cut short runs (a project save's disk
// job, the preview render, the resample render, the auto-save): the unit
// powers off once the work has succeeded, and stays on showing why when it
// failed. The work runs on its own thread, held until the test lets it end.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "PreviewGate.h"
#include "SaveFixture.h"
#include "WaitUntil.h"
#include "files/ProjectPaths.h"
#include "platform/Power.h"
#include "platform/SystemProbes.h"
#include "screens/browse/ProjectWindow.h"
#include "screens/sample/ResampleOpen.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleRenderScreen.h"
#include "screens/sample/SampleRecorder.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class AppPowerWait : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        savedHook_ = Power::hook();
        savedPre_ = Power::preShutdown();
        Power::preShutdown() = [this] { journal.push_back("preShutdown"); };
        Power::hook() = [this] { journal.push_back("powerOff"); };
    }
    void TearDown() override {
        hold = false;  // a failed expectation must not leave a worker waiting
        if (gate)
            gate->open();
        app.reset();
        gate.reset();
        Power::hook() = savedHook_;
        Power::preShutdown() = savedPre_;
        SaveTest::TearDown();
    }

    // A new App on a saved project with auto-save on; the project file and
    // the auto-save written by one exporter that waits while `hold` is set
    // and fails with `failWith` when that is not empty.
    void fresh(int n) {
        hold = false;
        if (gate)
            gate->open();
        app.reset();
        gate.reset();
        journal.clear();
        failWith.clear();
        make(smallProject());
        seq().bars = 1;  // a 2 s render
        seq().loopEnd = 1;
        app->document.autoSaver.exporter = [this](Project const& p, AudioPool const&, std::string const& path,
                                                  std::string* error, std::atomic<float>*, XpjSampleSkip const&,
                                                  XpjWritten*) {
            while (hold.load())
                std::this_thread::yield();
            if (!failWith.empty()) {
                *error = failWith;
                return false;
            }
            put(path, "xpj " + p.name);
            return true;
        };
        folder = dir / std::to_string(n);
        fs::create_directories(folder);
        app->document.projectFile = (folder / "Beat.xpj").string();
        app->settings.setAutoSave(true, 1);
        app->goTo(ScreenId::main);
        frame();
    }
    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }
    void edit() {
        app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
        app->project().bpm += 1;
        app->undoCommit();
    }
    // The power key, then SHUT DOWN.
    void shutDown() {
        app->onPowerButton();
        ASSERT_TRUE(app->stack.overlay);
        ASSERT_EQ(app->stack.overlay->model.title, "SHUTDOWN");
        app->onSoftKey(2);
        app->onSoftKeyUp(2);
    }
    bool shuttingDownShown() const {
        return app->notice() && app->notice()->title == "Shutting down" &&
               app->notice()->text == "Finishing the save first.";
    }
    std::string overlayLine() const {
        return app->stack.overlay && !app->stack.overlay->model.fields.empty() ? app->stack.overlay->model.fields[0].text
                                                                               : "";
    }
    // Frames until nothing that a shutdown waits for is left.
    bool finishWork() {
        return waitUntil([&] { return !app->files.saveInProgress(); }, [&] { frame(); });
    }
    // A render held by the gate at its memory check, started by `start`.
    bool startHeldRender(std::function<void()> const& start) {
        gate = std::make_unique<PreviewGate>();
        start();
        IScreen const* top = app->stack.top();
        if (!top || top->id() != ScreenId::render)
            return false;
        return waitUntil([&] { return gate->entered(); }, [&] { frame(); });
    }

    // SAVE PREVIEW of the current sequence from the project window, held.
    bool startHeldPreview() {
        return startHeldRender([this] {
            app->files.openProjectWindow();
            app->files.openSavePreview();
            if (app->stack.overlay)
                app->overlaySoftKey(2);  // the current sequence
        });
    }

    // An auto-save of the project file that this run did not write: the next
    // auto-save moves it aside first, or, with `stuck`, cannot (a file where its folder goes).
    void olderAutoSave(bool stuck) {
        std::string const file = app->document.projectFile;
        if (stuck) {
            put(autoSaveFolder(file), "a file where the folder goes");
        } else {
            fs::create_directories(autoSaveFolder(file));
            put(autoSaveFile(file), "xpj older");
        }
        app->document.olderAutoSave = ProjectDocument::OlderAutoSave::kept;
    }
    // The message up now: its title and first line ("" for none).
    std::pair<std::string, std::string> message() const {
        if (!app->stack.overlay)
            return {};
        return {app->stack.overlay->model.title, overlayLine()};
    }
    // OK on the message up.
    void dismiss() {
        app->overlaySoftKey(2);
        frame();
    }

    // What runs while the shutdown waits, and how it ends.
    struct Work {
        char const* name;
        std::function<bool(AppPowerWait&)> start;   // false: it did not start
        std::function<void(AppPowerWait&, bool fail)> end;  // lets it end, failing or not
        char const* failTitle;                     // the message that says it failed
        std::function<bool(AppPowerWait const&, std::string const&)> failText;
    };
    static std::vector<Work> works();
    static auto textIs(std::string want) {
        return [want](AppPowerWait const&, std::string const& text) { return text == want; };
    }

    std::vector<std::string> journal;
    std::string keptName;  // where the running auto-save moved the older one
    std::atomic<bool> hold{false};
    std::string failWith;
    std::unique_ptr<PreviewGate> gate;
    fs::path folder;

private:
    std::function<void()> savedHook_, savedPre_;
};

std::vector<AppPowerWait::Work> AppPowerWait::works() {
    auto const tooLittle = 1000UL;  // free bytes: no render fits
    return {
        {"a project save",
         [](AppPowerWait& t) {
             t.hold = true;
             saveProjectTo(t.app->host(), t.app->host(), t.app->files, (t.folder / "Saved.xpj").string(), nullptr);
             return t.app->stack.top() && t.app->stack.top()->id() == ScreenId::diskJob;
         },
         [](AppPowerWait& t, bool fail) {
             t.failWith = fail ? "disk full" : "";
             t.hold = false;
         },
         "SAVE", textIs("Save failed: disk full.")},
        {"the preview render, out of memory", [](AppPowerWait& t) { return t.startHeldPreview(); },
         [tooLittle](AppPowerWait& t, bool fail) { t.gate->open(fail ? tooLittle : mem::kUnknown); },
         "LOW MEMORY", textIs(mem::kRecordMsg)},
        {"the preview render, its file not written",
         [](AppPowerWait& t) { return t.startHeldPreview(); },
         [](AppPowerWait& t, bool fail) {
             if (fail)
                 put(t.folder / "[Previews]", "a file where the folder goes");
             t.gate->open();
         },
         "SAVE PREVIEW",
         [](AppPowerWait const&, std::string const& text) { return text.rfind("Save preview failed", 0) == 0; }},
        {"the resample render, out of memory",
         [](AppPowerWait& t) {
             return t.startHeldRender([&t] {
                 t.app->ui.currentSequenceId = t.seqId();
                 t.app->stack.push(std::make_unique<ResamplePlaceScreenA>(
                     t.app->host(), newResamplePlan(t.app->host(), t.app->host(), -1, {})));
                 t.app->onEncoder(2);  // into the Sample Pool
                 t.frame();
                 t.app->onSoftKey(2);
                 t.app->onSoftKeyUp(2);
             });
         },
         [tooLittle](AppPowerWait& t, bool fail) { t.gate->open(fail ? tooLittle : mem::kUnknown); },
         "LOW MEMORY", textIs(mem::kRecordMsg)},
        {"the auto-save",
         [](AppPowerWait& t) {
             t.edit();
             t.hold = true;
             t.clock.advanceMillis(60001);
             t.app->files.autoSaveTick();
             return t.app->files.autoSaveRunning();
         },
         [](AppPowerWait& t, bool fail) {
             t.failWith = fail ? "disk full" : "";
             t.hold = false;
         },
         "Not auto-saved", textIs("Disk full. Save the project to keep your work.")},
        {"the auto-save that moved an older one aside",
         [](AppPowerWait& t) {
             t.olderAutoSave(false);
             t.edit();
             t.hold = true;
             t.clock.advanceMillis(60001);
             t.app->files.autoSaveTick();
             t.keptName = fs::path(t.app->document.keptAsideFolder).filename().string();
             return t.app->files.autoSaveRunning() && !t.keptName.empty();
         },
         [](AppPowerWait& t, bool fail) {
             t.failWith = fail ? "disk full" : "";
             t.hold = false;
         },
         "Auto-save failed",
         [](AppPowerWait const& t, std::string const& text) {
             return text == std::string(AppFiles::kOlderAutoSaveKept) + " \"" + t.keptName + "\".";
         }},
    };
}

TEST_F(AppPowerWait, AFailureKeepsTheUnitOnAndSaysWhyASuccessPowersOff) {
    int n = 0;
    for (Work const& w : works())
        for (bool const fail : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (fail ? ", failing" : ", succeeding"));
            fresh(++n);
            ASSERT_TRUE(w.start(*this)) << "not started";
            shutDown();
            ASSERT_TRUE(app->ui.screenUi.powerOffPending) << "the shutdown waits";
            EXPECT_TRUE(shuttingDownShown());
            frame();
            EXPECT_TRUE(journal.empty()) << "powered off under running work";

            w.end(*this, fail);
            ASSERT_TRUE(finishWork());
            frame();
            EXPECT_FALSE(app->ui.screenUi.powerOffPending);
            if (!fail) {
                EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
                continue;
            }
            EXPECT_TRUE(journal.empty()) << "powered off over a failure";
            EXPECT_FALSE(shuttingDownShown());
            ASSERT_TRUE(app->stack.overlay) << "the failure is shown until OK";
            EXPECT_EQ(app->stack.overlay->model.title, w.failTitle);
            EXPECT_TRUE(w.failText(*this, overlayLine())) << overlayLine();
            for (int i = 0; i < 3; ++i)
                frame();
            EXPECT_TRUE(journal.empty());
            EXPECT_FALSE(app->ui.screenUi.powerOffCancel) << "the mark went with the shutdown it called off";

            // Asked again, with nothing running, the unit goes off.
            shutDown();
            EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
        }
}

// A failure while the question is open: the first SHUT DOWN only clears the
// mark and the failure's message comes up, so the musician reads it first;
// the second shuts down.
TEST_F(AppPowerWait, AFailureWhileTheQuestionIsOpenMakesTheFirstAnswerOnlyClearIt) {
    int n = 0;
    for (Work const& w : works()) {
        SCOPED_TRACE(w.name);
        fresh(++n);
        ASSERT_TRUE(w.start(*this)) << "not started";
        app->onPowerButton();
        w.end(*this, true);
        ASSERT_TRUE(finishWork());
        frame();
        ASSERT_TRUE(app->stack.overlay);
        ASSERT_EQ(app->stack.overlay->model.title, "SHUTDOWN") << "the question stays open";
        EXPECT_TRUE(app->ui.screenUi.powerOffCancel);
        app->onSoftKey(2);
        app->onSoftKeyUp(2);
        EXPECT_TRUE(journal.empty()) << "shut down over a failure while asking";
        EXPECT_FALSE(app->ui.screenUi.powerOffPending);
        EXPECT_FALSE(app->ui.screenUi.powerOffCancel);
        frame();
        auto const [title, text] = message();
        EXPECT_EQ(title, w.failTitle) << "the answer refused, the reason must be up";
        EXPECT_TRUE(w.failText(*this, text)) << text;
        dismiss();
        shutDown();
        EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
    }
}

// A failure while the question is open, behind other messages already
// waiting there: after SHUT DOWN each comes up in turn, once, in the order
// they came, the failure's last; the unit cannot power off before it was up,
// even when the power key is answered again while an earlier one shows.
TEST_F(AppPowerWait, AFailureBehindOtherWaitingMessagesIsShownBeforeTheUnitCanPowerOff) {
    using Message = std::pair<std::string, std::string>;
    Message const plugin{"PLUGIN STOPPED", "Reverb was stopped: it put out bad audio."};
    Message const loaded{"PROJECT LOADED", "1 file not found."};
    struct Case {
        char const* name;
        std::vector<Message> waiting;  // shown over the question before the failure
        bool afterWindow;              // as the start's box after the window open, else as a message
        bool askAgain;                 // the power key and SHUT DOWN again while the first is up
    } const cases[] = {
        {"a plug-in stopped", {plugin}, false, false},
        {"a load's box", {loaded}, true, false},
        {"both, the question answered again meanwhile", {plugin, loaded}, false, true},
    };
    int n = 0;
    for (Work const& w : works())
        for (Case const& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            fresh(++n);
            ASSERT_TRUE(w.start(*this)) << "not started";
            app->onPowerButton();
            for (Message const& m : c.waiting) {
                if (c.afterWindow)
                    app->showMessageAfterWindow(m.first, m.second);
                else
                    app->showMessage(m.first, m.second);
            }
            w.end(*this, true);
            ASSERT_TRUE(finishWork());
            frame();
            ASSERT_EQ(message().first, "SHUTDOWN");
            app->onSoftKey(2);
            app->onSoftKeyUp(2);
            EXPECT_TRUE(journal.empty()) << "shut down over a failure while asking";

            std::vector<Message> seen;
            frame();
            while (app->stack.overlay && seen.size() < 8) {
                seen.push_back(message());
                if (c.askAgain && seen.size() == 1) {
                    shutDown();
                    EXPECT_TRUE(journal.empty()) << "powered off before the failure was up";
                    frame();
                    continue;
                }
                dismiss();
                EXPECT_TRUE(journal.empty());
            }
            ASSERT_EQ(seen.size(), c.waiting.size() + 1) << "each once";
            for (std::size_t i = 0; i < c.waiting.size(); ++i)
                EXPECT_EQ(seen[i], c.waiting[i]) << "in the order they came";
            EXPECT_EQ(seen.back().first, w.failTitle) << "the failure's reason never came up";
            EXPECT_TRUE(w.failText(*this, seen.back().second)) << seen.back().second;

            shutDown();
            EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
        }
}

// An auto-save that goes on failing while the question is open: SHUT DOWN
// either powers off or leaves the failure's reason on screen until OK. A
// retry of a failure already told stays quiet and refuses nothing.
TEST_F(AppPowerWait, AnAutoSaveFailingWhileTheQuestionIsOpenNeverRefusesInSilence) {
    std::string const diskFull = "Disk full. Save the project to keep your work.";
    struct Case {
        char const* name;
        std::function<void()> cause;  // what makes every auto-save fail
        std::uint32_t nextTryMs;                   // from the first failure to the try under the question
        char const* title;                         // the message after SHUT DOWN; nullptr: it powers off
        std::string text;
    } const cases[] = {
        {"a retry of a failure already told", [this] { failWith = "disk full"; }, 5000, nullptr, ""},
        {"a retry an interval later, told again", [this] { failWith = "disk full"; }, 60000,
         "Not auto-saved", diskFull},
        {"the older auto-save cannot be moved aside", [this] { olderAutoSave(true); }, 60000,
         "Not auto-saved", AppFiles::kOlderAutoSaveStuck},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fresh(++n);
        c.cause();
        edit();
        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        ASSERT_TRUE(finishWork());
        frame();
        ASSERT_TRUE(app->notice()) << "the first failure is told";
        EXPECT_EQ(app->notice()->title, "Not auto-saved");
        EXPECT_FALSE(app->ui.screenUi.powerOffCancel) << "no question was open";

        clock.advanceMillis(c.nextTryMs);
        app->onPowerButton();
        frame();  // the next try, and its failure
        ASSERT_TRUE(finishWork());
        frame();
        ASSERT_EQ(message().first, "SHUTDOWN");
        app->onSoftKey(2);
        app->onSoftKeyUp(2);
        frame();
        if (!c.title) {
            EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"})) << "refused over a failure told before";
            continue;
        }
        EXPECT_TRUE(journal.empty());
        EXPECT_EQ(message(), std::make_pair(std::string(c.title), c.text)) << "refused, and nothing says why";
        dismiss();
        shutDown();
        EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
    }
}

}  // namespace
}  // namespace orvl::test
