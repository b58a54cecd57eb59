/*
 * Saves projects and the default template through the disk job and checks the state left after
 * success, failure or a throw. Most tests use a stub exporter that can be held or told to fail and
 * reports a new path for each sample; one uses the program's own exporter and reads the files
 * back. A save is started on the test thread, finishJobs() lets it complete, and only then are
 * document, history, overlay and disk compared. Folder renames go through a replaceable hook, so
 * single steps of the template swap can be made to fail.
 */
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "SaveFixture.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Stands in for the save screen, which the completion of a Save As pops.
class PlainScreen final : public IScreen {
public:
    ScreenId id() const override { return ScreenId(91); }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
};

class AppSave : public SaveTest {
protected:
    // The base SetUp runs first because the samples and the exporter go into its app. The samples
    // start under /old, so a path under /data can only come from what the exporter reported.
    void SetUp() override {
        SaveTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            Sample& s = app->project().samples.emplace_back();
            s.id = app->project().newId();
            s.name = "S" + std::to_string(i);
            s.file = "/old/s" + std::to_string(i) + ".wav";
        }
        // The exporter writes the project file and moves every sample into the data folder.
        app->document.autoSaver.exporter = [this](Project const& p, AudioPool const&, std::string const& path, std::string* error,
                                    std::atomic<float>*, XpjSampleSkip const&, XpjWritten* written) {
            // Keeps the job running while the test edits the project. A test that sets hold must
            // clear it before finishJobs(), or the job cannot end.
            while (hold.load())
                std::this_thread::yield();
            if (!failWith.empty()) {
                *error = failWith;
                return false;
            }
            put(path, "xpj " + p.name);
            // The list of written samples is optional. Each entry pairs a sample's id with its new
            // path, so the result can be matched by id even if the name has changed since.
            if (written)
                for (Sample const& s : p.samples)
                    written->emplace_back(s.id, "/data/" + s.name + ".wav");
            return true;
        };
    }

    // Each call makes one undo step of its own, so two renames take two undos to reach the first
    // name again.
    void renameFirstSample(std::string const& name) {
        app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
        app->project().samples.front().name = name;
        app->undoCommit();
    }

    // Atomic because the test clears it while the job's thread is reading it; failWith is set
    // before a job starts.
    std::atomic<bool> hold{false};
    std::string failWith;
};

TEST_F(AppSave, RenamesReachTheHistoryAndAnEditDuringTheSaveStaysUnsaved) {
    renameFirstSample("S0b");  // the history holds the first sample, before and after
    std::string const target = (dir / "Songs/Beat.xpj").string();
    // An auto-save left from before, together with the saved entry below; a successful save must
    // remove both.
    put(fs::path(autoSaveFolder(target)) / "Beat.xpj", "stale");
    app->document.autoSaver.saved[1] = {};
    // Set before the save starts, so the job cannot finish ahead of the second rename.
    hold = true;
    bool done = false;
    saveProjectTo(app->host(), app->host(), app->files, target, [&] { done = true; });
    renameFirstSample("S0c");  // while the job runs
    hold = false;
    ASSERT_TRUE(finishJobs());
    EXPECT_TRUE(done);
    Project& p = app->project();
    EXPECT_EQ(p.name, "Beat");
    EXPECT_EQ(app->document.projectFile, target);
    EXPECT_EQ(slurp(target), "xpj Beat") << "the file carries the name it is saved under";
    // The exporter saw the project as it was when the save began, so the first file is S0b.wav
    // although the sample is called S0c by now.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.samples[static_cast<std::size_t>(i)].file,
                  i == 0 ? "/data/S0b.wav" : "/data/S" + std::to_string(i) + ".wav");
    EXPECT_LT(app->document.savedEditCount, app->editCount());
    // The count is the one from the start of the save: the first rename made it 1, and the second,
    // made during the job, stays unsaved.
    EXPECT_EQ(app->document.savedEditCount, 1u);
    EXPECT_FALSE(fs::exists(autoSaveFolder(target)));
    EXPECT_TRUE(app->document.autoSaver.saved.empty());
    // Undo brings back the name S0 but not /old/s0.wav: the new path was written into the history
    // as well, since the undone states must point at the file where it is now.
    app->undo();
    app->undo();
    EXPECT_EQ(p.samples.front().name, "S0");
    EXPECT_EQ(p.samples.front().file, "/data/S0b.wav");
    app->redo();
    EXPECT_EQ(p.samples.front().file, "/data/S0b.wav");
}

TEST_F(AppSave, AFailedSaveShowsWhyAndChangesNothing) {
    failWith = "Disk full.";
    app->document.projectFile = "/keep.xpj";
    bool done = false;
    saveProjectTo(app->host(), app->host(), app->files, (dir / "New.xpj").string(), [&] { done = true; });
    ASSERT_TRUE(finishJobs());
    // The callback runs only on success, and the project file and sample paths stay as they were.
    EXPECT_FALSE(done);
    EXPECT_EQ(overlayTitle(), "SAVE");
    // The reason is joined into the sentence with a small first letter: "Disk full." becomes "disk
    // full.".
    EXPECT_EQ(overlayText(), "Save failed: disk full.");
    EXPECT_EQ(app->document.projectFile, "/keep.xpj");
    EXPECT_EQ(app->project().samples.front().file, "/old/s0.wav");
    EXPECT_TRUE(app->ui.screenUi.powerOffCancel);
}

TEST_F(AppSave, SaveAsCopiesTheOldPreviewOnlyToANewPlace) {
    std::string const old = (dir / "Old.xpj").string();
    // The extension is in capitals, yet the copy is looked for as .wav: the old preview is found
    // either way and the new one gets small letters.
    put(dir / "[Previews]" / "Old.xpj.WAV", "preview");
    app->document.projectFile = old;
    app->stack.push(std::make_unique<PlainScreen>());  // the save screen, popped by the completion
    std::string const fresh = (dir / "sub/New.xpj").string();
    saveProjectAs(app->host(), app->host(), app->files, fresh);
    ASSERT_TRUE(finishJobs());
    EXPECT_FALSE(app->stack.pushed());
    EXPECT_EQ(slurp(dir / "sub/[Previews]/New.xpj.wav"), "preview");
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Project saved");
    EXPECT_EQ(app->notice()->text, "New");

    saveProject(app->host(), app->files);  // the same path again: nothing to copy
    ASSERT_TRUE(finishJobs());
    EXPECT_FALSE(fs::exists(dir / "[Previews]" / "Old.xpj.wav"));
    EXPECT_EQ(app->document.projectFile, fresh);
}

// Through the program's own exporter: the name inside each file is the
// one it was saved under, whatever the project was called before.
TEST_F(SaveTest, EachFileHoldsTheNameItWasSavedUnder) {
    // With no stub set, the save uses the program's own exporter. The test is built on SaveTest,
    // so the three samples with made-up paths are not in the project.
    app->document.autoSaver.exporter = nullptr;
    app->stack.push(std::make_unique<PlainScreen>());
    struct Case {
        char const* how;
        char const* file;
    };
    Case const cases[] = {
        {"the first save of a new project", "Beat.xpj"},
        {"Save As from Beat", "Two.xpj"},
        {"Save As into another folder", "sub/Three.xpj"},
    };
    std::vector<std::pair<std::string, std::string>> written;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.how);
        std::string const path = (dir / c.file).string();
        saveProjectAs(app->host(), app->host(), app->files, path);
        ASSERT_TRUE(finishJobs());
        std::string const stem = fs::path(path).stem().string();
        EXPECT_EQ(app->project().name, stem);
        written.emplace_back(path, stem);
        // Every earlier file is read again after each save, so a later save that touched an older
        // file would show: one, two, then three imports.
        for (auto const& [file, name] : written) {
            XpjImport const read = importXpj(file);
            ASSERT_TRUE(read.ok) << read.error;
            EXPECT_EQ(read.project.name, name) << file;
        }
        app->stack.push(std::make_unique<PlainScreen>());  // the save screen again
    }
}

TEST_F(AppSave, TheDefaultTemplateSwapsWholeOrNotAtAll) {
    std::string const folder = storage::userTemplateDir();
    app->files.saveDefaultTemplate();
    ASSERT_TRUE(finishJobs());
    EXPECT_EQ(slurp(folder + "/Default.xpj"), "xpj Default");
    EXPECT_FALSE(fs::exists(folder + ".new"));
    EXPECT_FALSE(fs::exists(folder + ".old"));
    EXPECT_EQ(app->project().name, "New Project") << "the running project keeps its name";
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Default template saved");

    // Only the move of the new folder into place fails. Setting the old one aside and moving it
    // back are real renames, which is how the old template returns.
    app->document.renameFolder = [folder](std::string const& from, std::string const& to, std::error_code& ec) {
        if (to == folder && from == folder + ".new")
            ec = std::make_error_code(std::errc::io_error);
        else
            fs::rename(from, to, ec);
    };
    app->project().name = "Other";
    app->files.saveDefaultTemplate();
    ASSERT_TRUE(finishJobs());
    EXPECT_EQ(overlayTitle(), "SAVE AS DEFAULT");
    // The expected text is built from the system's own error message, whose wording differs
    // between platforms.
    EXPECT_EQ(overlayText(), failedText("Save as default", std::make_error_code(std::errc::io_error).message()));
    EXPECT_EQ(slurp(folder + "/Default.xpj"), "xpj Default") << "the old template is back in place";
    EXPECT_FALSE(fs::exists(folder + ".old"));

    app->stack.closeOverlay();
    app->files.clearDefaultTemplate();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(app->notice()->title, "Default template cleared");
}

TEST_F(AppSave, ATemplateLeftAsideByAFailedSwapIsNotLost) {
    std::string const folder = storage::userTemplateDir();
    put(folder + "/Default.xpj", "old");
    bool failBack = true;
    // Two moves fail here: the new folder into place and, while failBack is set, the old one back.
    // The flag is captured by reference, so clearing it later changes the hook already installed.
    app->document.renameFolder = [&](std::string const& from, std::string const& to, std::error_code& ec) {
        if (to == folder && (from == folder + ".new" || (failBack && from == folder + ".old")))
            ec = std::make_error_code(std::errc::io_error);
        else
            fs::rename(from, to, ec);
    };
    app->files.saveDefaultTemplate();
    ASSERT_TRUE(finishJobs());
    ASSERT_FALSE(fs::exists(folder)) << "the fault left the template aside";
    ASSERT_EQ(slurp(folder + ".old/Default.xpj"), "old");
    // The second save still cannot put the new folder in place, but the way back works now, so the
    // template left in .old must return with its content "old".
    failBack = false;
    app->files.saveDefaultTemplate();
    ASSERT_TRUE(finishJobs());
    EXPECT_EQ(overlayTitle(), "SAVE AS DEFAULT");
    EXPECT_EQ(slurp(folder + "/Default.xpj"), "old");
}

TEST_F(AppSave, AJobThatThrowsCountsAsFailedWithAReason) {
    // Throws an int, which carries no message as a std::exception would, so the reason shown has
    // to be the general one.
    app->document.autoSaver.exporter = [](Project const&, AudioPool const&, std::string const&, std::string*, std::atomic<float>*,
                            XpjSampleSkip const&, XpjWritten*) -> bool { throw 3; };
    std::string const path = (dir / "X.xpj").string();
    // Capture starts before the job, because the log lines are written while it runs and
    // completes.
    testing::internal::CaptureStderr();
    saveProjectTo(app->host(), app->host(), app->files, path, nullptr);
    ASSERT_TRUE(finishJobs());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[orvelin] disk job: stopped by an error\n[orvelin] save failed: It stopped with an error. (" +
                  storage::normalPath(path) + ")\n");
    EXPECT_EQ(overlayText(), "Save failed: it stopped with an error.");
}

}  // namespace
}  // namespace orvl::test
