// The App's side of a project save that fails: the reason in the log, and
// what a save cut off by the card's going left removed by the frame's check
// once the card is back, within the running program or after a restart.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "SaveFixture.h"
#include "files/xpj/CardGoesMidSave.h"
#include "files/xpj/SaveLeftovers.h"
#include "files/xpj/XpjExport.h"
#include "screens/browse/ProjectWindow.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Runs project saves that fail and checks the log, the message on screen and the files left on the
// test's storage roots. The tests swap the exporter of the App's auto saver: one test uses a stub
// that only fails, the other the real export with a file seam that takes the card away in the
// middle. Saves run as disk jobs, so finishJobs() comes before the checks, and frame() then drives
// the clean-up, which is part of drawing and is timed by the test's clock.
class SaveLeftoversApp : public SaveTest {
protected:
    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }
    void addSample() {
        SampleAudio kick;
        kick.rate = 44100;
        kick.channels = 1;
        kick.data.assign(441, 0.5f);
        App::Lock edit(app->locks());
        registerSample(app->project(), app->pool(), std::move(kick), "Kick");
    }
};

TEST_F(SaveLeftoversApp, AFailedProjectSaveLogsWhy) {
    std::string why;
    // Holds why by reference, so each case sets the reason just before its save. No file is
    // written; the empty reason of the last case must be logged as "no reason given".
    app->document.autoSaver.exporter = [&why](Project const&, AudioPool const&, std::string const&, std::string* error,
                                              std::atomic<float>*, XpjSampleSkip const&, XpjWritten*) {
        *error = why;
        return false;
    };
    struct Case {
        char const* name;
        bool saveAs;
        std::string why;
        std::string logged;
    } const cases[] = {
        {"Save Project", false, "Cannot write sample Kick", "Cannot write sample Kick"},
        {"Save Project As", true, "Cannot write project file: the card is full",
         "Cannot write project file: the card is full"},
        {"Save Project, no reason given", false, "", "no reason given"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        why = c.why;
        // Normalised up front because the log line is compared with this exact spelling of the
        // path.
        std::string const path = storage::normalPath((dir / "Songs/Beat.xpj").string());
        testing::internal::CaptureStderr();
        if (c.saveAs) {
            saveProjectAs(app->host(), app->host(), app->files, path);
        } else {
            // A plain save takes its target from the project path, so that has to be set first;
            // Save As is handed the path.
            app->files.setProjectPath(path);
            saveProject(app->host(), app->files);
        }
        bool const finished = finishJobs();
        std::string const log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(finished);
        EXPECT_EQ(overlayTitle(), "SAVE");
        EXPECT_NE(log.find("[orvelin] save failed: " + c.logged + " (" + path + ")\n"), std::string::npos) << log;
        app->stack.closeOverlay();
    }
}

TEST_F(SaveLeftoversApp, TheFrameRemovesWhatASaveCutOffByTheCardLeftOnceTheCardIsBack) {
    struct Case {
        char const* name;
        CardAway::Away how;
        bool restart;  // the program goes before the card is back, and starts again
    } const cases[] = {
        {"taken out", CardAway::Away::takenOut, false},
        {"mount point left", CardAway::Away::mountPointLeft, false},
        {"taken out, then a restart", CardAway::Away::takenOut, true},
        {"mount point left, then a restart", CardAway::Away::mountPointLeft, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The App of the case before goes first, so that a new one starts on a fresh project and
        // only one exists at a time.
        app.reset();
        make(smallProject());
        addSample();
        CardGoesMidSave goes(roots, c.how, CardGoesMidSave::At::sample, 1);
        app->document.autoSaver.exporter = [&goes](Project const& p, AudioPool const& pool, std::string const& path,
                                                   std::string* error, std::atomic<float>* progress,
                                                   XpjSampleSkip const& skip, XpjWritten* written) {
            XpjExportSeams seams;
            // The real export runs, but its file calls go through goes, which pulls the card while
            // a sample is being written. That leaves a staged file behind, which a plain stub
            // would not.
            seams.files = &goes;
            return exportXpj(p, pool, path, error, progress, skip, written, seams);
        };
        std::string const xpj = (roots.external() / "Beat.xpj").string();
        fs::path const data = roots.external() / "Beat_[ProjectData]";
        saveProjectAs(app->host(), app->host(), app->files, xpj);
        ASSERT_TRUE(finishJobs());
        ASSERT_TRUE(goes.away) << "the card went during the save";
        EXPECT_EQ(overlayText(), "Save failed: no SD card.") << "the save says the card went";
        app->stack.closeOverlay();
        EXPECT_TRUE(saveLeftovers().pending());
        // The record is on disk and readable while the card is away, so a restarted program can
        // still learn what to remove.
        EXPECT_TRUE(fs::exists(storage::saveLeftoversPath()));
        // This check cannot reach the files and must keep the record for later. It also starts the
        // interval that the clock steps below measure.
        frame();  // a check with the card away
        if (c.restart)
            app.reset();
        ASSERT_TRUE(goes.away->back());
        ASSERT_TRUE(fs::exists(data / ".orvl-stage-0.wav")) << "the save's staged file is on the card again";

        if (c.restart) {
            make(smallProject());
            frame();  // the first check comes with the first frame
        } else {
            // One millisecond short of the interval nothing may happen; the next one makes the
            // check due, and the App asks for a redraw so that it runs without any input. After
            // that frame the request is gone, since nothing is left to remove.
            clock.advanceMillis(AppFiles::kLeftoversCheckMs - 1);
            frame();
            EXPECT_TRUE(fs::exists(data / ".orvl-stage-0.wav")) << "the check waits a few seconds";
            EXPECT_FALSE(app->wantsRedraw());
            clock.advanceMillis(1);
            EXPECT_TRUE(app->wantsRedraw()) << "a unit standing still runs the check too";
            frame();
            EXPECT_FALSE(app->wantsRedraw());
        }
        // The clean-up has to take everything: the staged file with its folder, and the record
        // both in memory and on disk, or later checks would go on looking for files that are gone.
        EXPECT_FALSE(fs::exists(data)) << "the folder the save made goes with its files";
        EXPECT_FALSE(fs::exists(xpj));
        EXPECT_FALSE(saveLeftovers().pending());
        EXPECT_FALSE(fs::exists(storage::saveLeftoversPath()));
    }
}

}  // namespace
}  // namespace orvl::test
