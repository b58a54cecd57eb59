#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "SaveFixture.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjFiles.h"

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
        app->document.projectFile = (dir / "Beat.xpj").string();
        app->settings.setAutoSave(true, 1);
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

    CountingOps ops;
    std::vector<std::uint32_t> ids;
    std::atomic<bool> hold{false};
    bool throwIt = false;
    bool partialFail = false;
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

TEST_F(AppAutoSave, AnExceptionIsLoggedTwiceAndRetriedLater) {
    edit([](Project& p) { p.bpm = 100; });
    throwIt = true;
    testing::internal::CaptureStderr();
    autoSaveNow();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[orvelin] auto save: stopped by an error: boom\n[orvelin] auto save failed: \n");
    EXPECT_FALSE(app->notice());
    throwIt = false;
    clock.advanceMillis(4999);
    app->files.autoSaveTick();
    EXPECT_FALSE(app->files.autoSaveRunning());
    clock.advanceMillis(1);
    app->files.autoSaveTick();
    EXPECT_TRUE(app->files.autoSaveRunning());
    collect();
    EXPECT_EQ(app->notice()->title, "Project auto-saved");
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

}  // namespace
}  // namespace orvl::test
