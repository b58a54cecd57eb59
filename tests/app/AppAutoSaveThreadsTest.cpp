#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "CardAway.h"
#include "ProbeScreen.h"
#include "SaveFixture.h"
#include "files/FileKinds.h"
#include "files/ProjectPaths.h"
#include "files/Wav.h"
#include "files/xpj/ProjectFiles.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjFiles.h"
#include "screens/browse/AutoSaveFoundScreen.h"
#include "screens/browse/BrowseScreens.h"
#include "screens/browse/LoadScreens.h"
#include "screens/browse/ProjectWindow.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// The plain file operations, counting what the export writes.
class CountingOps final : public XpjFileOps {
public:
    bool writeSample(Sample const& sample, SampleAudio const& audio, std::string const& path,
                     std::string const* source) override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            samples.push_back(sample.id);
        }
        return XpjFileOps::writeSample(sample, audio, path, source);
    }
    bool writeProjectFile(std::string const& path, XpjTextMaker const& text) override {
        ++projects;
        return XpjFileOps::writeProjectFile(path, text);
    }
    std::vector<std::uint32_t> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(samples, {});
    }

    std::mutex mutex;
    std::vector<std::uint32_t> samples;
    std::atomic<int> projects{0};
};

class AppAutoSave : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        for (int i = 0; i < 2; ++i) {
            SampleAudio audio;
            audio.data.assign(64, 0.25f * static_cast<float>(i + 1));
            ids.push_back(registerSample(app->project(), app->pool(), std::move(audio), "S" + std::to_string(i)));
        }
        fitExporter();
        app->document.projectFile = (dir / "Beat.xpj").string();
        app->settings.setAutoSave(true, 1);
    }

    void fitExporter() {
        app->document.autoSaver.exporter = [this](Project const& p, AudioPool const& pool, std::string const& path,
                                    std::string* error, std::atomic<float>* progress, XpjSampleSkip const& skip,
                                    XpjWritten* written) {
            if (path.find("_[AutoSave]") != std::string::npos)
                while (hold.load())
                    std::this_thread::yield();
            if (throwIt)
                throw std::runtime_error("boom");
            if (partialFail && path.find("_[AutoSave]") != std::string::npos) {
                // A writer that dies halfway: the folder holds half a project.
                std::error_code ec;
                fs::create_directories(fs::path(path).parent_path(), ec);
                std::ofstream(path, std::ios::binary) << "<half";
                *error = "disk full";
                return false;
            }
            XpjExportSeams seams;
            seams.files = &ops;
            return exportXpj(p, pool, path, error, progress, skip, written, seams);
        };
    }

    void TearDown() override {
        hold = false;  // a failed expectation must not leave the thread waiting
        SaveTest::TearDown();
    }

    void edit(std::function<void(Project&)> const& change) {
        app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
        change(app->project());
        app->undoCommit();
    }
    // Lets the due time come and runs one auto-save to its collection.
    void autoSaveNow() {
        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        ASSERT_TRUE(app->files.autoSaveRunning());
        collect();
    }
    // Ticks until the running auto-save's result has been taken.
    void collect() {
        ASSERT_TRUE(waitUntil([&] { return !app->files.autoSaveRunning(); },
                              [&] {
                                  if (app->files.autoSaveRunning())
                                      app->files.autoSaveTick();
                              }));
    }

    // Knob 3 to and fro, one move a call: the swing changes at each.
    void sweepKnob() {
        int const at = sweepAt_++ % 40;
        app->onKnob(2, at < 20 ? 1 : -1, at < 20 ? 2 + 5 * at : 102 - 5 * (at - 20));
    }
    // The knob swept, 100 ms a move, across the due time in place: it holds
    // that due time back, and 2 s past it still nothing runs.
    void holdTheDueTimeBack() {
        std::uint32_t const firstDue = app->prefs.autoSaveDueMs;
        clock.advanceMillis(firstDue - app->millis() - 3500);
        while (static_cast<std::int32_t>(app->millis() - firstDue) < 2000) {
            clock.advanceMillis(100);
            sweepKnob();
            app->files.autoSaveTick();
            ASSERT_FALSE(app->files.autoSaveRunning()) << "the gesture did not hold it back";
        }
    }

    // The notice's title or text while it shows, else empty.
    std::string shown(bool title) const {
        std::optional<Notice> const& n = app->notice();
        if (!n || static_cast<std::int32_t>(n->deadlineMs - static_cast<std::uint32_t>(clock.nowMillis())) <= 0)
            return {};
        return title ? n->title : n->text;
    }

    CountingOps ops;
    std::vector<std::uint32_t> ids;
    std::atomic<bool> hold{false};
    bool throwIt = false;
    bool partialFail = false;
    int sweepAt_ = 0;
};

TEST_F(AppAutoSave, OnlySamplesThatChangedOrWentMissingAreWrittenAgain) {
    edit([](Project& p) { p.bpm = 100; });
    autoSaveNow();
    EXPECT_EQ(ops.take().size(), 2u);
    EXPECT_EQ(ops.projects.load(), 1);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Project auto-saved");
    EXPECT_EQ(app->document.autoSavedEditCount, app->editCount());
    EXPECT_TRUE(fs::exists(autoSaveFile(app->document.projectFile)));

    edit([](Project& p) { p.bpm = 101; });
    autoSaveNow();
    EXPECT_TRUE(ops.take().empty()) << "no sample changed";
    EXPECT_EQ(ops.projects.load(), 2);

    ASSERT_EQ(app->document.autoSaver.saved.count(ids[0]), 1u);
    fs::remove(app->document.autoSaver.saved[ids[0]].path);
    edit([](Project& p) { p.bpm = 102; });
    autoSaveNow();
    EXPECT_EQ(ops.take(), std::vector<std::uint32_t>{ids[0]});

    edit([this](Project& p) { p.findSample(ids[1])->slices = {0, 32}; });
    autoSaveNow();
    EXPECT_EQ(ops.take(), std::vector<std::uint32_t>{ids[1]});

    clock.advanceMillis(60001);
    app->files.autoSaveTick();
    EXPECT_FALSE(app->files.autoSaveRunning()) << "nothing changed since the last auto-save";
}

TEST_F(AppAutoSave, ASaveOrALoadMeanwhileDropsTheResultQuietly) {
    edit([](Project& p) { p.bpm = 100; });
    hold = true;
    clock.advanceMillis(60001);
    app->files.autoSaveTick();
    ASSERT_TRUE(app->files.autoSaveRunning());
    std::string const folder = autoSaveFolder(app->document.projectFile);
    saveProjectTo(app->host(), app->host(), app->files, app->document.projectFile, nullptr);  // not held: its path has no auto-save folder
    ASSERT_TRUE(finishJobs());
    hold = false;
    collect();
    EXPECT_FALSE(app->notice());
    EXPECT_FALSE(fs::exists(folder)) << "the stale copy is removed";
    EXPECT_TRUE(app->document.autoSaver.saved.empty());

    std::string const saved = app->document.projectFile;
    edit([](Project& p) { p.bpm = 110; });
    hold = true;
    clock.advanceMillis(60001);
    app->files.autoSaveTick();
    ASSERT_TRUE(app->files.autoSaveRunning());
    std::string error;
    ASSERT_TRUE(app->files.loadProjectFile(saved, &error)) << error;
    hold = false;
    collect();
    EXPECT_FALSE(app->notice());
    EXPECT_TRUE(app->document.autoSaver.saved.empty());
    EXPECT_EQ(app->document.autoSavedEditCount, 0u);
}

// A's auto-save is being written when the musician puts B in place and
// saves it after as many edits: that save covers B, not A, whose auto-save
// is the only copy of the work dropped.
TEST_F(AppAutoSave, AnotherProjectsSaveLeavesTheDroppedProjectsAutoSave) {
    struct Case {
        char const* name;
        std::function<void()> replace;
        std::string saveAs;
    };
    std::string other;
    Case const cases[] = {
        {"another project loaded", [&] {
             std::string error;
             ASSERT_TRUE(app->files.loadProjectFile(other, &error)) << error;
         }, ""},
        {"New Project", [&] { app->files.newProject(); }, "Fresh.xpj"},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const folder = dir / std::to_string(++n);
        other = (folder / "Other.xpj").string();
        saveProjectTo(app->host(), app->host(), app->files, other, nullptr);
        ASSERT_TRUE(finishJobs());
        std::string const a = (folder / "Beat.xpj").string();
        saveProjectTo(app->host(), app->host(), app->files, a, nullptr);
        ASSERT_TRUE(finishJobs());
        for (double bpm : {100.0, 101.0, 102.0})
            edit([bpm](Project& p) { p.bpm = bpm; });
        hold = true;
        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        ASSERT_TRUE(app->files.autoSaveRunning());
        std::uint64_t const runCount = app->editCount();

        c.replace();
        while (app->editCount() < runCount + 1)
            edit([](Project& p) { p.bpm += 1; });
        std::string const b = c.saveAs.empty() ? other : (folder / c.saveAs).string();
        saveProjectTo(app->host(), app->host(), app->files, b, nullptr);
        ASSERT_TRUE(finishJobs());
        ASSERT_GE(app->document.savedEditCount, runCount);
        hold = false;
        collect();
        ProjectRead const dropped = readProjectFile(autoSaveFile(a));
        ASSERT_TRUE(dropped.ok) << dropped.error;
        EXPECT_EQ(dropped.project.bpm, 102.0);
        EXPECT_FALSE(app->notice() && app->notice()->title == "Project auto-saved");
    }
}

TEST_F(AppAutoSave, AFailedAutoSaveAfterASaveLeavesNoHalfFolderBehind) {
    edit([](Project& p) { p.bpm = 100; });
    hold = true;
    partialFail = true;
    clock.advanceMillis(60001);
    app->files.autoSaveTick();
    ASSERT_TRUE(app->files.autoSaveRunning());
    std::string const folder = autoSaveFolder(app->document.projectFile);
    saveProjectTo(app->host(), app->host(), app->files, app->document.projectFile, nullptr);
    ASSERT_TRUE(finishJobs());  // the save's completion removed the folder
    hold = false;               // only now does the slow writer get on, and fail halfway
    collect();
    EXPECT_FALSE(fs::exists(folder)) << "the next load would offer to merge the half copy over the save";
    EXPECT_TRUE(app->document.autoSaver.saved.empty());
}

TEST_F(AppAutoSave, AnExceptionIsLoggedToldAndRetriedLater) {
    edit([](Project& p) { p.bpm = 100; });
    throwIt = true;
    testing::internal::CaptureStderr();
    autoSaveNow();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[orvelin] auto save: stopped by an error: boom\n[orvelin] auto save failed: stopped by an error (" +
                  app->document.projectFile + ")\n");
    EXPECT_EQ(shown(true), "Not auto-saved");
    EXPECT_EQ(shown(false), "Stopped by an error. Save the project to keep your work.");
    throwIt = false;
    clock.advanceMillis(4999);
    app->files.autoSaveTick();
    EXPECT_FALSE(app->files.autoSaveRunning());
    clock.advanceMillis(1);
    app->files.autoSaveTick();
    EXPECT_TRUE(app->files.autoSaveRunning());
    collect();
    EXPECT_EQ(shown(true), "Project auto-saved");
    EXPECT_EQ(shown(false), AppFiles::kAutoSaveBack);
}

TEST_F(AppAutoSave, WaitsWhileAModalScreenIsUp) {
    edit([](Project& p) { p.bpm = 100; });
    hold = true;
    saveProjectTo(app->host(), app->host(), app->files, (dir / "Held_[AutoSave].xpj").string(), nullptr);  // a job that stays up
    clock.advanceMillis(60001);
    app->files.autoSaveTick();
    EXPECT_FALSE(app->files.autoSaveRunning());
    hold = false;
    ASSERT_TRUE(finishJobs());
    edit([](Project& p) { p.bpm = 101; });
    clock.advanceMillis(4999);
    app->files.autoSaveTick();
    EXPECT_FALSE(app->files.autoSaveRunning()) << "put off by 5 s";
    clock.advanceMillis(1);
    app->files.autoSaveTick();
    EXPECT_TRUE(app->files.autoSaveRunning());
    collect();
}

// Swing, strength and shift timing are the project's: a change of one alone
// is auto-saved, and the copy (what MERGE puts in place) shows it again.
TEST_F(AppAutoSave, ATimeCorrectSettingChangedAloneIsAutoSaved) {
    using Settings = std::tuple<int, int, int>;  // swing %, strength %, shift
    auto shown = [this] {
        openTimeCorrect(app->host(), app->host(), app->host());
        OverlayModel const& m = app->stack.overlay->model;
        Settings const s{m.intValue("sw"), m.intValue("st"), m.intValue("sh")};
        app->stack.closeOverlay();
        MainView const v = app->mainScreen()->nav.view();
        EXPECT_EQ(std::make_pair(v.swing, v.shiftTiming), std::make_pair(std::get<0>(s), std::get<2>(s)));
        return s;
    };
    struct Case {
        char const* name;
        std::function<void()> change;
        Settings after;
    };
    Case const cases[] = {
        {"knob 3", [&] { turnKnob(2, false, 2, 107); }, {71, 100, 0}},
        {"SHIFT + knob 3", [&] { turnKnob(2, true, 63, 0); }, {50, 100, -11}},
        {"TIME CORRECT", [&] {
             openTimeCorrect(app->host(), app->host(), app->host());
             for (OverlayField& f : app->stack.overlay->model.fields)
                 if (f.key == "st")
                     f.value = 40;
             app->onSoftKey(2);
         }, {50, 40, 0}},
    };
    app->goTo(ScreenId::main);
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const file = (dir / std::to_string(++n) / "Beat.xpj").string();
        saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
        ASSERT_TRUE(finishJobs());
        ASSERT_EQ(shown(), Settings(50, 100, 0));

        c.change();
        autoSaveNow();
        ProjectRead const copy = readProjectFile(autoSaveFile(file));
        ASSERT_TRUE(copy.ok) << copy.error;
        auto const [swing, strength, shift] = c.after;
        EXPECT_FLOAT_EQ(copy.project.tcSwing, static_cast<float>((swing - 50) / 25.0));
        EXPECT_FLOAT_EQ(copy.project.tcStrength, static_cast<float>(strength / 100.0));
        EXPECT_EQ(copy.project.tcShift, shift);
        std::string error;
        ASSERT_TRUE(app->files.loadProjectFile(autoSaveFile(file), &error)) << error;
        EXPECT_EQ(shown(), c.after);

        ASSERT_TRUE(app->files.loadProjectFile(file, &error)) << error;  // the next case starts from the saved file
        EXPECT_EQ(shown(), Settings(50, 100, 0));
    }
}

// Holding F1 opens the tempo window in an undo step that changes nothing:
// it saves nothing, so a change after it, once the time has come, is
// auto-saved at once.
TEST_F(AppAutoSave, AStepThatChangedNothingLeavesTheNextChangeDueAtOnce) {
    app->goTo(ScreenId::main);
    edit([](Project& p) { p.bpm = 100; });
    autoSaveNow();
    clock.advanceMillis(60001);  // the time has come, with nothing to save
    app->onSoftKey(0);
    ASSERT_EQ(app->stack.top()->id(), ScreenId::tempo);
    app->files.autoSaveTick();
    EXPECT_FALSE(app->files.autoSaveRunning()) << "the step changed nothing";
    app->onSoftKeyUp(0);
    edit([](Project& p) { p.bpm = 101; });
    app->files.autoSaveTick();
    EXPECT_TRUE(app->files.autoSaveRunning()) << "auto-saved at once";
    collect();
    EXPECT_EQ(readProjectFile(autoSaveFile(app->document.projectFile)).project.bpm, 101.0);
}

// A project on a card that is not there: the auto-save fails and tries again
// without making a folder where the card should be, a save says why it
// cannot, and the card back brings the auto-save.
TEST_F(AppAutoSave, ACardThatIsAwayIsNotWrittenUnder) {
    fs::path const card = roots.external();
    struct Case {
        char const* name;
        CardAway::Away how;
    } const cases[] = {{"taken away", CardAway::Away::takenOut},
                       {"a file in its place", CardAway::Away::fileInItsPlace},
                       {"its mount point left", CardAway::Away::mountPointLeft}};
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const file = (card / std::to_string(++n) / "Beat.xpj").string();
        saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
        ASSERT_TRUE(finishJobs());
        edit([n](Project& p) { p.bpm = 110 + n; });
        CardAway away(roots, c.how);
        auto cardAsLeft = [&] { return away.asLeft(); };

        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        collect();
        EXPECT_TRUE(cardAsLeft()) << "nothing made where the card should be";
        EXPECT_EQ(shown(true), "Not auto-saved");
        EXPECT_EQ(shown(false), "No SD card. Save the project to keep your work.");
        app->host().open(ScreenId::projectSave);  // Save As starts in the project's folder
        app->stack.pop();
        EXPECT_TRUE(cardAsLeft());
        saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
        ASSERT_TRUE(finishJobs());
        EXPECT_EQ(overlayTitle(), "SAVE");
        EXPECT_EQ(overlayText(), "Save failed: no SD card.");
        app->stack.closeOverlay();
        EXPECT_TRUE(cardAsLeft());

        ASSERT_TRUE(away.back());
        clock.advanceMillis(5000);
        app->files.autoSaveTick();
        ASSERT_TRUE(app->files.autoSaveRunning()) << "tried again";
        collect();
        EXPECT_EQ(shown(true), "Project auto-saved");
        EXPECT_EQ(shown(false), AppFiles::kAutoSaveBack);
        EXPECT_EQ(readProjectFile(autoSaveFile(file)).project.bpm, 110.0 + n);
    }
}

// An auto-save that cannot write is never unseen: told the first time, again
// once an interval while it goes on failing (it retries every 5 s), logged
// once, and told once when it writes again, with nothing lost.
TEST_F(AppAutoSave, AFailingAutoSaveIsToldOnceAnIntervalAndWhenItWritesAgain) {
    fs::path const card = roots.external();
    std::optional<CardAway> away;
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> fault;  // given the project's folder
        std::function<void(fs::path const&)> heal;
        char const* told;
    };
    Case const cases[] = {
        {"the card away", [&](fs::path const&) { away.emplace(roots); }, [&](fs::path const&) { away.reset(); },
         "No SD card. Save the project to keep your work."},
        {"a write that fails", [&](fs::path const&) { partialFail = true; }, [&](fs::path const&) { partialFail = false; },
         "Disk full. Save the project to keep your work."},
        {"a folder it cannot make", [](fs::path const& f) {
             fs::rename(f, f.string() + " real");
             put(f, "a file where the project's folder was");
         }, [](fs::path const& f) {
             fs::remove(f);
             fs::rename(f.string() + " real", f);
         }, "Cannot make the folder Beat_[AutoSave]: Not a directory. Save the project to keep your work."},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const folder = card / std::to_string(++n) / "Songs";
        std::string const file = (folder / "Beat.xpj").string();
        saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
        ASSERT_TRUE(finishJobs());
        edit([](Project& p) { p.bpm = 100; });
        autoSaveNow();
        ASSERT_EQ(shown(false), "Beat");

        edit([n](Project& p) { p.bpm = 120 + n; });
        c.fault(folder);
        testing::internal::CaptureStderr();
        clock.advanceMillis(60001);
        std::vector<std::uint64_t> told;  // when a "Not auto-saved" notice went up
        std::uint32_t deadline = 0;
        for (int i = 0; i < 31; ++i) {  // 150 s more of retries
            app->files.autoSaveTick();
            collect();
            std::optional<Notice> const& notice = app->notice();
            if (notice && notice->deadlineMs != deadline) {
                deadline = notice->deadlineMs;
                EXPECT_EQ(notice->title, "Not auto-saved");
                EXPECT_EQ(notice->text, c.told);
                told.push_back(clock.nowMillis());
            }
            clock.advanceMillis(5000);
        }
        std::string const log = testing::internal::GetCapturedStderr();
        ASSERT_EQ(told.size(), 3u) << "at the first failure and once a minute after";
        EXPECT_GE(told[1] - told[0], 60000u);
        EXPECT_GE(told[2] - told[1], 60000u);
        std::size_t lines = 0;
        for (std::size_t at = log.find("auto save failed"); at != std::string::npos; at = log.find("auto save failed", at + 1))
            ++lines;
        EXPECT_EQ(lines, 1u) << log;

        c.heal(folder);
        app->files.autoSaveTick();
        ASSERT_TRUE(app->files.autoSaveRunning());
        collect();
        EXPECT_EQ(shown(true), "Project auto-saved");
        EXPECT_EQ(shown(false), AppFiles::kAutoSaveBack);
        ProjectRead const copy = readProjectFile(autoSaveFile(file));
        ASSERT_TRUE(copy.ok) << copy.error;
        EXPECT_EQ(copy.project.bpm, 120 + n) << "nothing lost";

        edit([](Project& p) { p.bpm = 99; });
        autoSaveNow();
        EXPECT_EQ(shown(false), "Beat") << "told once";
    }
}

// A failing auto-save is the open project's: the next project's first
// auto-save is told as any other, not as one that works again.
TEST_F(AppAutoSave, AnotherProjectsAutoSaveStartsUntold) {
    std::string const other = (dir / "Other.xpj").string();
    saveProjectTo(app->host(), app->host(), app->files, other, nullptr);
    ASSERT_TRUE(finishJobs());
    std::string const file = (roots.external() / "Beat.xpj").string();
    saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
    ASSERT_TRUE(finishJobs());
    edit([](Project& p) { p.bpm = 101; });
    {
        CardAway away(roots);
        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        collect();
        ASSERT_EQ(shown(true), "Not auto-saved");
    }

    std::string error;
    ASSERT_TRUE(app->files.loadProjectFile(other, &error)) << error;
    edit([](Project& p) { p.bpm = 102; });
    autoSaveNow();
    EXPECT_EQ(shown(true), "Project auto-saved");
    EXPECT_EQ(shown(false), "Other");
}

// A computer renamed the project's folder between two auto-saves (through SD
// Card Access or the remote page): the next auto-save makes it again, as a
// save would, and the renamed folder keeps what it holds.
TEST_F(AppAutoSave, AProjectFolderRenamedAwayIsMadeAgain) {
    fs::path const songs = roots.external() / "Songs";
    std::string const file = (songs / "Beat.xpj").string();
    saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
    ASSERT_TRUE(finishJobs());
    edit([](Project& p) { p.bpm = 100; });
    autoSaveNow();

    fs::path const renamed = roots.external() / "Songs 2";
    fs::rename(songs, renamed);
    edit([](Project& p) { p.bpm = 133; });
    autoSaveNow();
    EXPECT_EQ(shown(true), "Project auto-saved");
    EXPECT_EQ(readProjectFile(autoSaveFile(file)).project.bpm, 133);
    EXPECT_EQ(readProjectFile((renamed / "Beat.xpj").string()).project.bpm, 120) << "the saved project";
    EXPECT_EQ(readProjectFile(autoSaveFile((renamed / "Beat.xpj").string())).project.bpm, 100);
}

// Once the auto-save's time has come with nothing to save, the first gesture
// is not cut in two: the auto-save waits for its undo step to close, then
// writes it whole, and the wait takes no edit hold each frame.
TEST_F(AppAutoSave, AGestureAfterTheIdleDueTimeIsAutoSavedWholeWhenItEnds) {
    struct Case {
        char const* name;
        int moves;  // 100 ms apart
    } const cases[] = {{"a short sweep", 6}, {"a sweep longer than the join time", 30}};
    app->goTo(ScreenId::main);
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const file = (dir / std::to_string(++n) / "Beat.xpj").string();
        saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
        ASSERT_TRUE(finishJobs());
        edit([n](Project& p) { p.bpm = 100 + n; });
        autoSaveNow();
        clock.advanceMillis(60001);  // the time has come, with nothing to save
        app->files.autoSaveTick();
        ASSERT_FALSE(app->files.autoSaveRunning());
        std::size_t const steps = app->undoHistory().size();

        app->onKnob(2, 1, 2);  // knob 3 picks up swing at 50 %
        int position = 2;
        for (int i = 1; i <= c.moves; ++i) {
            clock.advanceMillis(100);
            position = 2 + 105 * i / c.moves;
            app->onKnob(2, 1, position);
            // A move that has not changed the swing yet holds nothing back.
            bool const moved = app->project().tcSwing != 0.0f;
            app->locks().edited.store(false);
            app->files.autoSaveTick();
            EXPECT_FALSE(app->files.autoSaveRunning()) << "cut at move " << i;
            if (moved) {
                EXPECT_FALSE(app->locks().edited.load()) << "an edit hold at move " << i;
            }
            EXPECT_FALSE(app->autoSaveDue()) << "a frame asked for at move " << i;
        }
        float const swing = app->project().tcSwing;
        EXPECT_NEAR(swing, (71 - 50) / 25.0, 1e-6);
        clock.advanceMillis(UndoHistory::kJoinMs);
        app->files.autoSaveTick();
        EXPECT_FALSE(app->files.autoSaveRunning()) << "within the join time of the last move";
        clock.advanceMillis(1);
        EXPECT_TRUE(app->autoSaveDue());
        app->files.autoSaveTick();
        ASSERT_TRUE(app->files.autoSaveRunning()) << "due as soon as the gesture ends";
        collect();
        EXPECT_EQ(app->undoHistory().size(), steps + 1) << "one undo step";
        ProjectRead const copy = readProjectFile(autoSaveFile(file));
        ASSERT_TRUE(copy.ok) << copy.error;
        EXPECT_FLOAT_EQ(copy.project.tcSwing, swing) << "the gesture's last value";
        app->undo();
        EXPECT_FLOAT_EQ(app->project().tcSwing, 0.0f) << "undone whole";
    }
}

// Steady input after an edit, on past the auto-save's due time: input that
// changes nothing holds nothing back, and a gesture that goes on is cut once
// it has held the auto-save back for the longest wait, so the edit is written.
TEST_F(AppAutoSave, SteadyInputHoldsTheAutoSaveBackNoLongerThanTheLongestWait) {
    fs::path const samples = dir / "Samples";
    fs::create_directories(samples);
    float const quiet[64] = {};
    for (char const* name : {"A.wav", "B.wav", "C.wav"})
        ASSERT_TRUE(writeWav16((samples / name).string(), quiet, 64, 1, 44100));
    auto browser = [this] { return dynamic_cast<PreviewBrowser*>(app->stack.top()); };
    struct Case {
        char const* name;
        std::function<void()> open;  // the screen the input goes to
        std::uint32_t everyMs;
        std::function<void(int)> input;  // the i-th input
        std::uint32_t withinMs;          // after the due time, the auto-save has started
    } const cases[] = {
        {"a step of + or - a second through a sample list",
         [&] {
             app->files.openSampleSelect();
             ASSERT_NE(browser(), nullptr);
             browser()->nav.openPath(samples.string());
         },
         1000, [&](int i) { app->onStep(i % 4 < 2 ? 1 : -1); }, 1000},
        {"knob 1 resting between two positions", [] {}, 700,
         [&](int i) { app->onKnob(0, i % 2 ? 1 : -1, 64 + i % 2); }, 700},
        {"knob 3 swept to and fro for three minutes", [] {}, 100,
         [&](int i) {
             int const at = i % 40;
             app->onKnob(2, at < 20 ? 1 : -1, at < 20 ? 2 + 5 * at : 102 - 5 * (at - 20));
         },
         AppFiles::kGestureWaitMs + 100},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const file = (dir / std::to_string(++n) / "Beat.xpj").string();
        app->stack.dropStacked();
        app->goTo(ScreenId::main);
        saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
        ASSERT_TRUE(finishJobs());
        c.open();
        edit([n](Project& p) { p.bpm = 100 + n; });
        std::uint32_t const due = app->prefs.autoSaveDueMs;
        std::optional<std::uint32_t> started;
        for (int i = 0; i * c.everyMs < 180000 && !started; ++i) {
            clock.advanceMillis(c.everyMs);
            c.input(i);
            app->files.autoSaveTick();
            if (app->files.autoSaveRunning())
                started = app->millis();
        }
        EXPECT_TRUE(started) << "held back for three minutes";
        if (!started)
            continue;
        std::int32_t const late = static_cast<std::int32_t>(*started - due);
        EXPECT_GE(late, 0) << "before its time";
        EXPECT_LE(late, static_cast<std::int32_t>(c.withinMs));
        collect();
        ProjectRead const copy = readProjectFile(autoSaveFile(file));
        ASSERT_TRUE(copy.ok) << copy.error;
        EXPECT_EQ(copy.project.bpm, 100.0 + n) << "the edit is auto-saved";
    }
}

// A gesture's hold belongs to the due time it held back: once that time moves
// on without an auto-save (the interval changed, another project put in
// place), the gesture at the next due time gets the whole wait again, never a
// wait that ran out at the old one.
TEST_F(AppAutoSave, AGesturesHoldBelongsToTheDueTimeItHeldBack) {
    auto sweep = [&] { sweepKnob(); };
    auto dueCame = [&] { return static_cast<std::int32_t>(app->millis() - app->prefs.autoSaveDueMs) >= 0; };
    struct Case {
        char const* name;
        std::function<void(std::string const& file)> move;  // the due time moves on, or the work is saved
        bool goesOn;                                        // the knob turns on through it
    } const cases[] = {
        {"the interval changed, the knob still turning", [&](std::string const&) { app->settings.setAutoSave(true, 2); },
         true},
        {"the interval changed, the knob let go and turned again",
         [&](std::string const&) { app->settings.setAutoSave(true, 2); }, false},
        {"the project loaded again, the knob still turning",
         [&](std::string const& file) { ASSERT_TRUE(app->files.loadProjectFile(file, nullptr)); }, true},
        // Written whole by the frame's tick before the auto-save's: nothing
        // waits, and the next change meets the due time already past.
        {"saved by hand, the knob turned on",
         [&](std::string const& file) {
             saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
             ASSERT_TRUE(finishJobs());
             ASSERT_FALSE(app->document.unsaved());
             app->files.autoSaveTick();
         },
         true},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const file = (dir / std::to_string(++n) / "Beat.xpj").string();
        app->settings.setAutoSave(true, 1);
        app->stack.dropStacked();
        app->goTo(ScreenId::main);
        saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
        ASSERT_TRUE(finishJobs());
        edit([n](Project& p) { p.bpm = 100 + n; });
        // The first due time meets the turning knob and is held back. An odd
        // number of moves from the step's start to a due time: the sweep is
        // never back where the step began when the due time first compares.
        ASSERT_NO_FATAL_FAILURE(holdTheDueTimeBack());
        c.move(file);
        std::optional<std::uint32_t> from, started;
        for (int i = 0; i < 3000 && !started; ++i) {  // five minutes at most
            clock.advanceMillis(100);
            std::int32_t const toDue = static_cast<std::int32_t>(app->prefs.autoSaveDueMs - app->millis());
            if (c.goesOn || toDue < 1100)
                sweep();
            if (!from && dueCame())
                from = app->millis();
            app->files.autoSaveTick();
            if (app->files.autoSaveRunning())
                started = app->millis();
        }
        ASSERT_TRUE(from && started) << "never auto-saved";
        std::uint32_t const held = *started - *from;
        EXPECT_GE(held, AppFiles::kGestureWaitMs) << "cut before the wait of its own due time";
        EXPECT_LE(held, AppFiles::kGestureWaitMs + 100);
        collect();
    }
}

// What autoSaveDue tells the main loop (a frame is wanted for an auto-save)
// is what the next tick does, also when the due time moved on while a
// gesture held the old one back and no frame has run since: that hold is
// spent, and the gesture at the new due time gets its whole wait.
TEST_F(AppAutoSave, TheDueTimeAsksForAFrameOnlyWhenTheTickStartsTheAutoSave) {
    auto sweep = [&] { sweepKnob(); };
    std::string const file = (dir / "Held" / "Beat.xpj").string();
    app->goTo(ScreenId::main);
    saveProjectTo(app->host(), app->host(), app->files, file, nullptr);
    ASSERT_TRUE(finishJobs());
    edit([](Project& p) { p.bpm = 101; });
    ASSERT_NO_FATAL_FAILURE(holdTheDueTimeBack());
    // The due time moves on; the knob turns on into it with no frame between.
    app->settings.setAutoSave(true, 1);
    std::uint32_t const due = app->prefs.autoSaveDueMs;
    clock.advanceMillis(due - app->millis() - 350);
    for (int i = 0; i < 4; ++i) {
        sweep();
        clock.advanceMillis(100);
    }
    std::optional<std::uint32_t> started;
    for (int i = 0; i < 100 && !started; ++i) {
        sweep();
        bool const asked = app->autoSaveDue();
        app->files.autoSaveTick();
        EXPECT_EQ(asked, app->files.autoSaveRunning())
            << static_cast<std::int32_t>(app->millis() - due) << " ms after the due time";
        if (app->files.autoSaveRunning())
            started = app->millis();
        clock.advanceMillis(100);
    }
    ASSERT_TRUE(started) << "never auto-saved";
    EXPECT_GE(*started - due, AppFiles::kGestureWaitMs) << "the wait ran out at the old due time";
    collect();
}

// An auto-save that the open project did not write (a kill came before the
// save, then CANCEL or IGNORE kept it) is never written over: this run's
// first auto-save moves it aside, whole, unless the musician dealt with it.
class OlderAutoSave : public AppAutoSave {
protected:
    // A saved project, edited and auto-saved: what a kill leaves behind.
    void begin(std::string const& path) {
        file = path;
        save(file);
        edit([](Project& p) { p.bpm = 100; });
        autoSaveNow();
        kept = filesIn(autoSaveFolder(file));
        ASSERT_EQ(kept.count("Beat.xpj"), 1u);
    }
    void save(std::string const& path) {
        saveProjectTo(app->host(), app->host(), app->files, path, nullptr);
        ASSERT_TRUE(finishJobs());
        ASSERT_EQ(app->document.projectFile, path);
    }
    // A new App on the project file, as the program starts one named on its
    // command line after a kill: the question of its auto-save on top.
    // `named`: the file as the command line names it, when not by its absolute path.
    void startAgain(std::string const& named = {}) {
        ProjectRead read = readProjectFile(file);
        ASSERT_TRUE(read.ok) << read.error;
        app.reset();
        make(std::move(read.project));
        for (auto const& [id, audio] : read.pool.map())
            app->pool().put(id, audio);
        fitExporter();
        app->goTo(ScreenId::main);
        app->files.setProjectPath(named.empty() ? file : named);
        ASSERT_TRUE(app->files.offerRecovery(named.empty() ? file : named));
        ASSERT_EQ(app->stack.top()->id(), ScreenId::autoSaveFound);
    }
    // The recovery screen as Load Project pushes it, over a browser.
    void loadFromBrowser() {
        app->stack.push(std::make_unique<ProbeScreen>(ScreenId::projectBrowse));
        app->stack.push(std::make_unique<AutoSaveFoundScreenA>(app->host(), *app->stack.top(), file));
    }
    bool finishLoad() {
        return waitUntil([&] { return !dynamic_cast<ProjectLoadScreenA*>(app->stack.top()); },
                         [&] {
                             if (auto* load = dynamic_cast<ProjectLoadScreenA*>(app->stack.top()))
                                 load->tick();
                         });
    }
    // Work edited again and the next auto-save due; whether one started
    // (it has been collected on return).
    bool editUntilDue(double bpm) {
        edit([bpm](Project& p) { p.bpm = bpm; });
        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        bool const started = app->files.autoSaveRunning();
        collect();
        return started;
    }
    std::string noticeTitle() const { return app->notice() ? app->notice()->title : ""; }
    // The folders beside the project file that hold a kept older auto-save.
    std::vector<fs::path> keptFolders() const {
        std::vector<fs::path> found;
        std::string const prefix = fs::path(file).stem().string() + " (AutoSave ";
        for (auto const& e : fs::directory_iterator(fs::path(file).parent_path()))
            if (e.is_directory() && e.path().filename().string().starts_with(prefix))
                found.push_back(e.path());
        std::sort(found.begin(), found.end());
        return found;
    }
    // Every file under a folder by its path inside it, with a hash of its bytes.
    static std::map<std::string, std::size_t> filesIn(fs::path const& folder) {
        std::map<std::string, std::size_t> files;
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_regular_file())
                files[fs::relative(it->path(), folder).string()] = std::hash<std::string>{}(slurp(it->path()));
        return files;
    }

    std::string file;
    std::map<std::string, std::size_t> kept;
};

TEST_F(OlderAutoSave, GoesAsideWholeAndThisRunsWorkIsAutoSavedToo) {
    struct Case {
        char const* name;
        std::function<void()> keep;
    };
    Case const cases[] = {
        {"CANCEL at the start's question", [&] {
             startAgain();
             app->onSoftKey(0);
         }},
        {"IGNORE at the start's question", [&] {
             startAgain();
             app->onSoftKey(1);
             ASSERT_TRUE(finishLoad());
         }},
        {"IGNORE on Load Project's question", [&] {
             loadFromBrowser();
             app->onSoftKey(1);
             ASSERT_TRUE(finishLoad());
         }},
        {"the file loaded again while its first auto-save was written", [&] {
             fs::remove_all(autoSaveFolder(file));
             edit([](Project& p) { p.bpm = 105; });
             hold = true;
             clock.advanceMillis(60001);
             app->files.autoSaveTick();
             ASSERT_TRUE(app->files.autoSaveRunning());
             std::string error;
             ASSERT_TRUE(app->files.loadProjectFile(file, &error)) << error;
             hold = false;
             collect();
             kept = filesIn(autoSaveFolder(file));
             ASSERT_EQ(kept.count("Beat.xpj"), 1u);
         }},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        begin((dir / std::to_string(++n) / "Beat.xpj").string());
        c.keep();
        ASSERT_NE(app->stack.top()->id(), ScreenId::autoSaveFound);
        ASSERT_EQ(app->files.projectPath(), file);
        double const older = readProjectFile(autoSaveFile(file)).project.bpm;

        ASSERT_TRUE(editUntilDue(140 + n)) << "this run's work is auto-saved without a word from the musician";
        std::vector<fs::path> const aside = keptFolders();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(filesIn(aside[0]), kept) << "moved whole";
        EXPECT_FALSE(isSystemFolder(aside[0], {})) << "the browsers list it";
        EXPECT_EQ(noticeTitle(), "Project auto-saved");
        std::string const named = std::string(AppFiles::kOlderAutoSaveKept) + " \"" + aside[0].filename().string() + "\".";
        EXPECT_EQ(app->notice() ? app->notice()->text : "", named);
        EXPECT_EQ(readProjectFile(autoSaveFile(file)).project.bpm, 140 + n);
        ProjectRead const keptCopy = readProjectFile((aside[0] / "Beat.xpj").string());
        ASSERT_TRUE(keptCopy.ok) << keptCopy.error;
        EXPECT_EQ(keptCopy.project.bpm, older);

        // The next auto-saves go on in the auto-save folder; the kept one stays as it is.
        ASSERT_TRUE(editUntilDue(150 + n));
        EXPECT_EQ(app->notice() ? app->notice()->text : "", "Beat");
        EXPECT_EQ(keptFolders(), aside);
        EXPECT_EQ(filesIn(aside[0]), kept);
        EXPECT_EQ(readProjectFile(autoSaveFile(file)).project.bpm, 150 + n);
    }
}

// The run the musician meets: save; edit; auto-save; kill; start; CANCEL;
// edit; auto-save; kill. The card holds both runs' work, and each loads whole.
TEST_F(OlderAutoSave, TwoKilledRunsBothLeaveTheirWorkOnTheCard) {
    begin((dir / "Songs" / "Beat.xpj").string());  // the first run's work: 100 BPM, auto-saved
    startAgain();
    app->onSoftKey(0);  // CANCEL
    ASSERT_TRUE(editUntilDue(133));
    startAgain();  // the second kill; its auto-save is the one offered now
    app->onSoftKey(0);

    std::vector<fs::path> const aside = keptFolders();
    ASSERT_EQ(aside.size(), 1u);
    struct Case {
        char const* run;
        std::string path;
        double bpm;
    };
    Case const cases[] = {
        {"the first run's, kept aside", (aside[0] / "Beat.xpj").string(), 100},
        {"the second run's, in the auto-save folder", autoSaveFile(file), 133},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.run);
        std::string error;
        ASSERT_TRUE(app->files.loadProjectFile(c.path, &error)) << error;
        EXPECT_EQ(app->project().bpm, c.bpm);
        ASSERT_EQ(app->project().samples.size(), ids.size());
        for (Sample const& s : app->project().samples) {
            std::shared_ptr<SampleAudio const> const audio = app->pool().share(s.id);
            ASSERT_TRUE(audio) << s.name;
            EXPECT_EQ(audio->data.size(), 64u) << s.name;
        }
    }
}

TEST_F(OlderAutoSave, MergeDeleteASaveOrAnotherProjectLetAutoSaveGoOn) {
    struct Case {
        char const* name;
        std::function<void()> deal;
        bool keptStays;  // the older auto-save belongs to a project no longer open
    };
    std::string other;
    Case const cases[] = {
        {"MERGE", [&] {
             loadFromBrowser();
             app->onSoftKey(2);
             ASSERT_TRUE(finishJobs());
             ASSERT_TRUE(finishLoad());
             EXPECT_EQ(app->project().bpm, 100) << "the auto-saved version";
         }, false},
        {"DELETE", [&] {
             loadFromBrowser();
             app->setShift(true);
             app->onSoftKey(2);
             app->setShift(false);
             app->onSoftKey(2);  // DO IT
             ASSERT_TRUE(finishLoad());
         }, false},
        {"a save", [&] { save(file); }, false},
        {"another project loaded", [&] {
             std::string error;
             ASSERT_TRUE(app->files.loadProjectFile(other, &error)) << error;
         }, true},
        {"a new project saved under its own name", [&] {
             app->files.newProject();
             save((fs::path(file).parent_path() / "New.xpj").string());
         }, true},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const folder = dir / std::to_string(++n);
        other = (folder / "Other.xpj").string();
        save(other);
        begin((folder / "Beat.xpj").string());
        startAgain();
        app->onSoftKey(0);  // CANCEL
        edit([n](Project& p) { p.bpm = 120 + n; });
        c.deal();
        ASSERT_FALSE(app->document.projectFile.empty());

        edit([n](Project& p) { p.bpm = 130 + n; });  // a change whatever the rows before left
        autoSaveNow();
        EXPECT_EQ(noticeTitle(), "Project auto-saved");
        EXPECT_EQ(app->notice() ? app->notice()->text : "", app->project().name) << "nothing was kept aside";
        EXPECT_TRUE(keptFolders().empty());
        EXPECT_TRUE(fs::is_regular_file(autoSaveFile(app->document.projectFile)));
        if (c.keptStays) {
            EXPECT_EQ(filesIn(autoSaveFolder(file)), kept);
        }
    }
}

// The start's question decides what becomes of the older auto-save: while it
// is anywhere on the stack, under the tempo window say, nothing moves it.
TEST_F(OlderAutoSave, WaitsWhileTheStartsQuestionIsUnderAnotherScreen) {
    begin((dir / "Beat.xpj").string());
    startAgain();
    app->openTempoWindow(false);
    ASSERT_EQ(app->stack.top()->id(), ScreenId::tempo);
    edit([](Project& p) { p.bpm = 150; });
    clock.advanceMillis(60001);
    app->files.autoSaveTick();
    EXPECT_FALSE(app->files.autoSaveRunning()) << "MERGE or DELETE would meet this run's copy";
    collect();
    EXPECT_TRUE(keptFolders().empty());
    EXPECT_EQ(filesIn(autoSaveFolder(file)), kept);

    app->stack.pop();
    ASSERT_EQ(app->stack.top()->id(), ScreenId::autoSaveFound);
    app->onSoftKey(0);  // CANCEL
    clock.advanceMillis(5000);
    app->files.autoSaveTick();
    ASSERT_TRUE(app->files.autoSaveRunning()) << "put off by 5 s";
    collect();
    ASSERT_EQ(keptFolders().size(), 1u);
    EXPECT_EQ(filesIn(keptFolders()[0]), kept);
}

// The first auto-save meets a card that is away or a folder that cannot be
// looked into, once or twice: the older copy stays where it is, the musician
// is told each time, and the next auto-save time tries again. The faults can
// be made by any user, root too: the card root moved away or a file in its
// place, and the project's folder a link to itself.
TEST_F(OlderAutoSave, ACardAwayOrUnreadableAtTheFirstAutoSaveMovesNothing) {
    fs::path const card = roots.external();
    std::optional<CardAway> away;
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> on;   // given the project's folder
        std::function<void(fs::path const&)> off;
        int failures;
    };
    auto moveBack = [&](fs::path const&) { ASSERT_TRUE(away->back()); };
    Case const cases[] = {
        {"the card away", [&](fs::path const&) { away.emplace(roots); }, moveBack, 1},
        {"a file where the card was", [&](fs::path const&) { away.emplace(roots, true); }, moveBack, 2},
        {"the project's folder a link to itself", [](fs::path const& f) {
             fs::rename(f, f.string() + " real");
             fs::create_symlink(f.filename(), f);
         }, [](fs::path const& f) {
             std::error_code ec;
             fs::remove(f, ec);
             fs::rename(f.string() + " real", f, ec);
             ASSERT_FALSE(ec) << ec.message();
         }, 2},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const folder = card / std::to_string(++n);
        begin((folder / "Beat.xpj").string());
        startAgain();
        app->onSoftKey(0);  // CANCEL
        edit([n](Project& p) { p.bpm = 140 + n; });
        c.on(folder);
        for (int i = 0; i < c.failures; ++i) {
            SCOPED_TRACE(i);
            clock.advanceMillis(60001);
            app->files.autoSaveTick();
            EXPECT_FALSE(app->files.autoSaveRunning()) << "nothing is written while the older copy is there";
            collect();
            EXPECT_EQ(shown(true), AppFiles::kNotAutoSavedTitle);
            EXPECT_EQ(shown(false), AppFiles::kOlderAutoSaveStuck);
        }
        c.off(folder);
        EXPECT_TRUE(keptFolders().empty());
        EXPECT_EQ(filesIn(autoSaveFolder(file)), kept) << "the older copy is where it was";

        clock.advanceMillis(5000);
        app->files.autoSaveTick();
        EXPECT_FALSE(app->files.autoSaveRunning()) << "not before the next auto-save time";
        clock.advanceMillis(55000);
        app->files.autoSaveTick();
        ASSERT_TRUE(app->files.autoSaveRunning());
        collect();
        std::vector<fs::path> const aside = keptFolders();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(filesIn(aside[0]), kept);
        EXPECT_EQ(shown(false), std::string(AppFiles::kOlderAutoSaveKept) + " \"" + aside[0].filename().string() + "\".");
        EXPECT_EQ(readProjectFile(autoSaveFile(file)).project.bpm, 140 + n);
    }
}

// Where the older auto-save went is named at the end of the run that moved
// it, however that run ends, and never again; a run that failed halfway
// leaves its half copy where a retry writes over it, not aside as well.
TEST_F(OlderAutoSave, TheRunThatMovedItNamesWhereItWent) {
    struct Case {
        char const* name;
        bool fails;
        bool saveMeanwhile;
        char const* title;
    } const cases[] = {
        {"written", false, false, "Project auto-saved"},
        {"failed halfway", true, false, "Auto-save failed"},
        {"a save came meanwhile", false, true, "Project saved"},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        begin((dir / std::to_string(++n) / "Beat.xpj").string());
        startAgain();
        app->onSoftKey(0);  // CANCEL
        edit([n](Project& p) { p.bpm = 140 + n; });
        hold = true;
        partialFail = c.fails;
        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        ASSERT_TRUE(app->files.autoSaveRunning());
        if (c.saveMeanwhile)
            save(file);
        hold = false;
        collect();
        partialFail = false;
        std::vector<fs::path> const aside = keptFolders();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(noticeTitle(), c.title);
        EXPECT_EQ(app->notice() ? app->notice()->text : "",
                  std::string(AppFiles::kOlderAutoSaveKept) + " \"" + aside[0].filename().string() + "\".");

        edit([n](Project& p) { p.bpm = 150 + n; });
        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        ASSERT_TRUE(app->files.autoSaveRunning());
        collect();
        EXPECT_EQ(noticeTitle(), "Project auto-saved");
        EXPECT_EQ(app->notice() ? app->notice()->text : "", c.fails ? AppFiles::kAutoSaveBack : "Beat")
            << "named once";
        EXPECT_EQ(keptFolders(), aside);
        EXPECT_EQ(filesIn(aside[0]), kept);
        EXPECT_EQ(readProjectFile(autoSaveFile(file)).project.bpm, 150 + n);
    }
}

// A project named at start by a relative path or a bare name, from a folder
// that stays the program's current one: its path names its card however the
// card's folder is renamed afterwards. While the card is away nothing is
// saved or made in its place; with the card back the kept copy goes aside as
// it does for an absolute path.
TEST_F(OlderAutoSave, AProjectNamedByARelativePathOrABareNameNamesItsCard) {
    fs::path const card = roots.external();
    struct Case {
        char const* form;
        char const* folder;  // the project's, on the card
        fs::path from;       // the program's current folder
        std::string named;
    } const cases[] = {
        {"a relative path", "1", roots.base(), "external/1/Beat.xpj"},
        {"a bare name", "2", card / "2", "Beat.xpj"},
        {"a path with ..", "3", roots.internal(), "../external/3/./Beat.xpj"},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.form);
        ++n;
        begin((card / c.folder / "Beat.xpj").string());
        test::InFolder in(c.from);
        startAgain(c.named);
        app->onSoftKey(0);  // CANCEL
        EXPECT_EQ(app->files.projectPath(), file);
        edit([n](Project& p) { p.bpm = 140 + n; });

        CardAway away(roots);
        saveProject(app->host(), app->files);
        ASSERT_TRUE(finishJobs());
        EXPECT_EQ(overlayText(), "Save failed: no SD card.");
        app->stack.closeOverlay();
        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        collect();
        EXPECT_EQ(shown(true), AppFiles::kNotAutoSavedTitle);
        EXPECT_TRUE(away.asLeft()) << "nothing made where the card should be";
        EXPECT_FALSE(fs::exists(c.from / "Beat.xpj")) << "nor beside the current folder";

        ASSERT_TRUE(away.back());
        clock.advanceMillis(60001);
        app->files.autoSaveTick();
        ASSERT_TRUE(app->files.autoSaveRunning());
        collect();
        std::vector<fs::path> const aside = keptFolders();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(filesIn(aside[0]), kept);
        EXPECT_EQ(readProjectFile(autoSaveFile(file)).project.bpm, 140 + n);
    }
}

}  // namespace
}  // namespace orvl::test
