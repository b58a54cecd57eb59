#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/App.h"
#include "screens/DiskJob.h"

namespace orvl {
namespace {

TEST(FailedText, KeepsOneFullStopAndLowersTheFirstLetter) {
    struct Case {
        char const* why;
        char const* text;
    } const cases[] = {
        {"", "Save failed."},
        {"Disk full.", "Save failed: disk full."},
        {"Disk full", "Save failed: disk full."},
        {"Wait..", "Save failed: wait.."},
        {".", "Save failed: ."},
    };
    for (Case const& c : cases)
        EXPECT_EQ(failedText("Save", c.why), c.text) << c.why;
}

TEST(CompanionPaths, AreBuiltBesideTheProjectFile) {
    struct Case {
        char const* project;
        char const* autoFolder;
        char const* autoFile;
        char const* preview;
    } const cases[] = {
        {"Songs/Beat.xpj", "Songs/Beat_[AutoSave]", "Songs/Beat_[AutoSave]/Beat.xpj", "Songs/[Previews]/Beat.xpj.wav"},
        {"Beat.xpj", "Beat_[AutoSave]", "Beat_[AutoSave]/Beat.xpj", "[Previews]/Beat.xpj.wav"},
        {"/a/b.c/Two.Dots.xpj", "/a/b.c/Two.Dots_[AutoSave]", "/a/b.c/Two.Dots_[AutoSave]/Two.Dots.xpj",
         "/a/b.c/[Previews]/Two.Dots.xpj.wav"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(autoSaveFolder(c.project), c.autoFolder) << c.project;
        EXPECT_EQ(autoSaveFile(c.project), c.autoFile) << c.project;
        EXPECT_EQ(projectPreviewPath(c.project), c.preview) << c.project;
    }
}

TEST(WorkerGuard, CatchesEverythingAndLogsTheLabel) {
    struct Case {
        char const* what;
        void (*body)();
        bool returned;
        char const* log;
    } const cases[] = {
        {"returns", [] {}, true, ""},
        {"standard exception", [] { throw std::runtime_error("boom"); }, false,
         "[orvelin] job: stopped by an error: boom\n"},
        {"anything else", [] { throw 7; }, false, "[orvelin] job: stopped by an error\n"},
    };
    for (Case const& c : cases) {
        testing::internal::CaptureStderr();
        bool const r = workerGuard("job", c.body);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log) << c.what;
        EXPECT_EQ(r, c.returned) << c.what;
    }
}

}  // namespace
}  // namespace orvl
