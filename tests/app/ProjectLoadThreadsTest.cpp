/*
 * Saves a small project to disk and reads it back through the load screen, which the tests tick by
 * hand until it leaves the top of the stack. Afterwards they check the screen on top, the project
 * path, the tempo and samples and, where files are lost, the box and the line on stderr. The
 * recovery test instead holds an auto-save on its thread with a flag and shows that the merge is
 * refused until that thread has ended. A load screen keeps a reference to the browser screen
 * pushed beneath it, so that one goes onto the stack first.
 */
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CutWav.h"
#include "PreviewGate.h"
#include "ProbeScreen.h"
#include "SaveFixture.h"
#include "files/xpj/XpjExport.h"
#include "screens/browse/AutoSaveFoundScreen.h"
#include "screens/browse/LoadScreens.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class ProjectLoad : public SaveTest {
protected:
    void SetUp() override {
        SaveTest::SetUp();
        SampleAudio audio;
        audio.data.assign(256, 0.5f);
        // The 256 frames are the length that the load tests compare against; a file cut short
        // brings back 128 of them.
        registerSample(app->project(), app->pool(), std::move(audio), "Kick");
        // Wraps the real exporter: a path holding the auto-save mark waits while the flag is up,
        // any other path goes straight through. The export itself still runs, so the files on disk
        // are genuine.
        app->document.autoSaver.exporter = [this](Project const& p, AudioPool const& pool, std::string const& path,
                                    std::string* error, std::atomic<float>* progress, XpjSampleSkip const& skip,
                                    XpjWritten* written) {
            if (path.find("_[AutoSave]") != std::string::npos)
                while (hold.load())
                    std::this_thread::yield();
            return exportXpj(p, pool, path, error, progress, skip, written);
        };
    }
    void TearDown() override {
        // Lowered before the base class tears down, because a test that stopped at a failed
        // assertion may leave the auto-save thread spinning on this flag, which is a member of the
        // fixture.
        hold = false;
        SaveTest::TearDown();
    }

    // The tempo doubles as a mark of which state was loaded, so each test gives the saved and the
    // live project different values.
    void edit(double bpm) {
        app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
        app->project().bpm = bpm;
        app->undoCommit();
    }
    void save(std::string const& path) {
        saveProjectTo(app->host(), app->host(), app->files, path, nullptr);
        ASSERT_TRUE(finishJobs());
        ASSERT_TRUE(fs::exists(path));
    }
    IScreen& browser() {
        // A probe screen with the browser's id takes the browser's place. The stack owns it, so
        // the reference holds only until a load replaces the screens.
        app->stack.push(std::make_unique<ProbeScreen>(ScreenId::projectBrowse));
        return *app->stack.top();
    }
    // Ticks the load screen on top until it has handed its project over.
    bool finishLoad() {
        // The top screen is looked up again on each pass, since a tick may destroy the load screen
        // and a kept pointer would dangle. Leaving the top counts as finished for a failed load
        // too, so callers check the outcome themselves.
        return waitUntil([&] { return !dynamic_cast<ProjectLoadScreenA*>(app->stack.top()); },
                         [&] {
                             if (auto* load = dynamic_cast<ProjectLoadScreenA*>(app->stack.top()))
                                 load->tick();
                         });
    }

    std::string file() const { return (dir / "Live.xpj").string(); }
    std::atomic<bool> hold{false};
};

// The hand-over reads nothing of the screen that replacing the project destroys (AddressSanitizer).
TEST_F(ProjectLoad, ASavedProjectLoadsOnItsMainScreenWithItsPath) {
    edit(97.0);
    save(file());
    // Moves the live project away from the saved one: 97 read afterwards can only have come from
    // the file. Clearing the path serves the same end.
    edit(120.0);
    app->files.setProjectPath("");
    IScreen& below = browser();
    app->stack.push(std::make_unique<ProjectLoadScreenA>(app->host(), app->host(), app->host(), below, file(),
                                                         poolAudioBytes(app->pool())));
    ASSERT_TRUE(finishLoad());
    EXPECT_FALSE(app->stack.pushed());
    ASSERT_NE(app->stack.top(), nullptr);
    EXPECT_EQ(app->stack.top()->id(), ScreenId::main);
    EXPECT_EQ(app->files.projectPath(), file());
    EXPECT_EQ(app->project().name, "Live");
    EXPECT_EQ(app->project().bpm, 97.0);
    EXPECT_EQ(app->editCount(), 0u);
    ASSERT_EQ(app->project().samples.size(), 1u);
    EXPECT_EQ(app->pool().frames(app->project().samples[0].id), 256u);
    EXPECT_FALSE(app->stack.overlay);
}

// Load Project of a saved project whose folder lost sample files, or holds
// one damaged or cut short: the box counts them and the log names them;
// memory's box wins.
TEST_F(ProjectLoad, SampleFilesNotFoundAreCountedInTheBoxAndNamedInTheLog) {
    // With the fixture's Kick this makes three samples, so the low-memory case has two left to
    // refuse once Snare is missing.
    for (char const* name : {"Snare", "Hat"}) {
        SampleAudio audio;
        audio.data.assign(256, 0.25f);
        registerSample(app->project(), app->pool(), std::move(audio), name);
    }
    save(file());
    fs::path const data = dir / "Live_[ProjectData]";
    for (char const* f : {"Kick.wav", "Snare.wav", "Hat.wav"})
        ASSERT_TRUE(fs::exists(data / f)) << f;
    struct Case {
        char const* name;
        std::vector<char const*> removed;
        char const* damaged;  // "" none
        char const* cut;      // cut inside its data chunk; "" none
        bool lowMemory;
        char const* title;    // "" no box
        char const* text;
        char const* named;    // what the log line says after the project's path, "" no line
    };
    // The log lists files in sample order, not grouped by kind: Kick, cut short, comes before the
    // missing Snare although the count names missing files first. A damaged file counts as not
    // found, and only the log tells it apart.
    Case const cases[] = {
        {"none missing", {}, "", "", false, "", "", ""},
        {"one missing", {"Snare.wav"}, "", "", false, "PROJECT LOADED", "1 file not found.",
         "1 sample file not found in %: Snare.wav"},
        {"two missing", {"Kick.wav", "Hat.wav"}, "", "", false, "PROJECT LOADED", "2 files not found.",
         "2 sample files not found in %: Kick.wav, Hat.wav"},
        {"one damaged", {}, "Hat.wav", "", false, "PROJECT LOADED", "1 file not found.",
         "1 sample file not found in %: Hat.wav (unreadable)"},
        {"one cut short", {}, "", "Hat.wav", false, "PROJECT LOADED", "1 file cut short.",
         "1 sample file cut short in %: Hat.wav"},
        {"one missing, one cut short", {"Snare.wav"}, "", "Kick.wav", false, "PROJECT LOADED",
         "1 file not found, 1 cut short.",
         "1 sample file not found, 1 cut short in %: Kick.wav (cut short), Snare.wav"},
        {"low memory wins", {"Snare.wav"}, "", "", true, "LOW MEMORY",
         "2 sample(s) were not loaded due to insufficient memory.", "1 sample file not found in %: Snare.wav"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path const folder = dir / c.name;
        // Each case works on its own copy of the project and its folder, so files removed or
        // spoilt in one case are whole again in the next.
        fs::create_directories(folder);
        fs::copy(file(), folder / "Live.xpj");
        fs::copy(data, folder / "Live_[ProjectData]", fs::copy_options::recursive);
        for (char const* f : c.removed)
            fs::remove(folder / "Live_[ProjectData]" / f);
        if (*c.damaged)
            SaveTest::put(folder / "Live_[ProjectData]" / c.damaged, "not a sound");
        if (*c.cut) {
            ASSERT_TRUE(cutInsideData(folder / "Live_[ProjectData]" / c.cut));
        }
        std::string const path = (folder / "Live.xpj").string();
        // Held in an optional so that only the low-memory case creates it, before the load starts,
        // and it ends with the loop's pass.
        std::optional<FreeMemory> tight;
        if (c.lowMemory)
            tight.emplace(0);
        IScreen& below = browser();
        testing::internal::CaptureStderr();
        app->stack.push(std::make_unique<ProjectLoadScreenA>(app->host(), app->host(), app->host(), below, path, 0));
        // The result is kept and asserted only after the capture has been closed; an assertion
        // leaving the test earlier would leave stderr captured.
        bool const loaded = finishLoad();
        std::string const log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(loaded);
        ASSERT_NE(app->stack.top(), nullptr);
        EXPECT_EQ(app->stack.top()->id(), ScreenId::main);
        EXPECT_EQ(app->files.projectPath(), path);
        int cutSamples = 0;
        for (Sample const& sample : app->project().samples) {
            if (sample.name + ".wav" == c.cut) {
                ++cutSamples;
                EXPECT_EQ(app->pool().frames(sample.id), 128u) << "what the file holds still loads";
            }
        }
        // Without this count the frame check above could be skipped unnoticed if no sample matched
        // the cut file. With no file cut, the empty name matches nothing and the count stays 0.
        EXPECT_EQ(cutSamples, *c.cut ? 1 : 0);
        EXPECT_EQ(overlayTitle(), c.title);
        EXPECT_EQ(overlayText(), c.text);
        // The % in the expected line stands for the project's path, which differs from case to
        // case and is filled in here.
        std::string named = c.named;
        if (std::size_t const at = named.find('%'); at != std::string::npos)
            named.replace(at, 1, path);
        if (named.empty())
            EXPECT_EQ(log.find("not found in"), std::string::npos) << log;
        else
            EXPECT_NE(log.find("[orvelin] project: " + named + "\n"), std::string::npos) << log;
        // The box is closed so that the next case's title and text are its own, above all for a
        // case that expects none.
        app->stack.closeOverlay();
    }
}

TEST_F(ProjectLoad, AFailedLoadChangesNeitherProjectNorPath) {
    SaveTest::put(dir / "Broken.xpj", "not a project");
    app->files.setProjectPath("/somewhere/Old.xpj");
    std::size_t const samples = app->project().samples.size();
    IScreen& below = browser();
    app->stack.push(std::make_unique<ProjectLoadScreenA>(app->host(), app->host(), app->host(), below,
                                                         (dir / "Broken.xpj").string(), 0));
    ASSERT_TRUE(finishLoad());
    // The very same browser object is back on top, so the failed load left the stack below it
    // alone.
    EXPECT_EQ(app->stack.top(), &below);
    EXPECT_EQ(overlayTitle(), "LOAD");
    // Only the start of the text is compared; the reason that follows is left open.
    EXPECT_EQ(overlayText().rfind("Load failed: ", 0), 0u) << overlayText();
    EXPECT_EQ(app->files.projectPath(), "/somewhere/Old.xpj");
    EXPECT_EQ(app->project().samples.size(), samples);
}

// The merge refuses while the auto-save thread exists, then runs on the disk
// job's thread and the merged project loads on the load screen's.
TEST_F(ProjectLoad, RecoveryMergesTheAutoSaveOnceTheAutoSaveThreadIsDone) {
    // 100 goes into the saved file and 130 only into the auto-save, so the tempo at the end tells
    // which of the two was recovered.
    edit(100.0);
    save(file());
    app->settings.setAutoSave(true, 1);
    edit(130.0);
    // Raised before the tick that starts the thread; otherwise the write could be over before the
    // soft key is tried. The clock moves just past one minute to make the auto-save due.
    hold = true;
    clock.advanceMillis(60001);
    app->files.autoSaveTick();
    ASSERT_TRUE(app->files.autoSaveRunning());

    IScreen& below = browser();
    app->stack.push(std::make_unique<AutoSaveFoundScreenA>(app->host(), below, file()));
    // Soft key 2 is refused with and without SHIFT, and closing the box in between makes the
    // second refusal show its own.
    for (bool shift : {false, true}) {
        app->setShift(shift);
        app->onSoftKey(2);
        EXPECT_EQ(overlayTitle(), "AUTO SAVE");
        EXPECT_EQ(overlayText(), AutoSaveFoundScreenA::kStillWriting);
        app->stack.closeOverlay();
    }
    app->setShift(false);
    EXPECT_EQ(app->stack.top()->id(), ScreenId::autoSaveFound);

    hold = false;
    ASSERT_TRUE(waitUntil([&] { return !app->files.autoSaveRunning(); }, [&] { app->files.autoSaveTick(); }));
    ASSERT_TRUE(fs::exists(autoSaveFile(file())));

    app->onSoftKey(2);
    // The merge has to finish first: finishLoad() returns at once when no load screen is on top,
    // so calling it earlier would end the wait before the load had begun.
    ASSERT_TRUE(finishJobs());
    ASSERT_TRUE(finishLoad());
    EXPECT_EQ(app->stack.top()->id(), ScreenId::main);
    EXPECT_EQ(app->project().bpm, 130.0);
    EXPECT_EQ(app->files.projectPath(), file());
    EXPECT_FALSE(fs::exists(autoSaveFolder(file())));
}

}  // namespace
}  // namespace orvl::test
