// The auto-saver on its own: which sample files a run writes again, and how
// poll() weighs a finished run against its owner's state.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "files/ProjectPaths.h"
#include "files/xpj/AutoSave.h"
#include "files/xpj/XpjFiles.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;
using End = AutoSaver::End;

// The plain file operations, noting the samples the export writes.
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
    std::vector<std::uint32_t> take() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(samples, {});
    }

    std::mutex mutex;
    std::vector<std::uint32_t> samples;
};

class AutoSaveThreads : public test::SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        for (int i = 0; i < 2; ++i) {
            SampleAudio audio;
            audio.data.assign(64, 0.25f * static_cast<float>(i + 1));
            ids.push_back(registerSample(project, pool, std::move(audio), "S" + std::to_string(i)));
        }
        saver.exporter = [this](Project const& p, AudioPool const& a, std::string const& path, std::string* error,
                                std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written) {
            while (hold.load())
                std::this_thread::yield();
            if (throwIt)
                throw std::runtime_error("boom");
            if (fail) {
                *error = "disk full";
                return false;
            }
            XpjExportSeams seams;
            seams.files = &ops;
            return exportXpj(p, a, path, error, progress, skip, written, seams);
        };
    }
    void TearDown() override {
        hold = false;  // a failed expectation must not leave the thread waiting
        saver.join();
        SaveFixture::TearDown();
    }

    // Starts a run standing for edit `count` and waits for its end, weighed
    // against a save that covered `savedCount`.
    End run(std::uint64_t count, std::uint64_t savedCount = 0) {
        saver.start(project, pool, xpj(), count, generation);
        End end = End::running;
        EXPECT_TRUE(test::waitUntil([&] { return end != End::running; },
                                    [&] { end = saver.poll(savedCount, xpj(), generation); }));
        return end;
    }

    Project project;
    AudioPool pool;
    std::vector<std::uint32_t> ids;
    std::uint64_t generation = 1;
    AutoSaver saver;
    CountingOps ops;
    std::atomic<bool> hold{false};
    bool throwIt = false;
    bool fail = false;
};

TEST_F(AutoSaveThreads, OnlySamplesThatChangedOrWentMissingAreWrittenAgain) {
    EXPECT_EQ(saver.poll(0, xpj(), generation), End::none);
    ASSERT_EQ(run(1), End::saved);
    EXPECT_EQ(saver.runCount(), 1u);
    EXPECT_EQ(ops.take().size(), 2u);
    EXPECT_TRUE(fs::exists(autoSaveFile(xpj())));
    EXPECT_EQ(saver.poll(0, xpj(), generation), End::none) << "a run is reported once";

    ASSERT_EQ(run(2), End::saved);
    EXPECT_TRUE(ops.take().empty()) << "no sample changed";

    ASSERT_EQ(saver.saved.count(ids[0]), 1u);
    fs::remove(saver.saved[ids[0]].path);
    ASSERT_EQ(run(3), End::saved);
    EXPECT_EQ(ops.take(), std::vector<std::uint32_t>{ids[0]});

    project.findSample(ids[1])->slices = {0, 32};
    ASSERT_EQ(run(4), End::saved);
    EXPECT_EQ(ops.take(), std::vector<std::uint32_t>{ids[1]});

    SampleAudio louder;
    louder.data.assign(64, 0.9f);
    pool.set(ids[0], std::move(louder));  // another audio object, though the slices stay
    ASSERT_EQ(run(5), End::saved);
    EXPECT_EQ(ops.take(), std::vector<std::uint32_t>{ids[0]});
}

TEST_F(AutoSaveThreads, AFinishedRunIsWeighedAgainstTheOwnersStateNow) {
    struct Case {
        char const* what;
        std::uint64_t savedCount;
        bool otherFile;
        bool otherGeneration;
        bool fail;
        End end;
        bool folderStays;
        bool recorded;
    } const cases[] = {
        {"saved", 0, false, false, false, End::saved, true, true},
        {"a save covered it", 5, false, false, false, End::superseded, false, false},
        {"a save covered a failed one", 5, false, false, true, End::superseded, false, false},
        {"failed", 0, false, false, true, End::failed, true, true},
        {"saved under another name", 0, true, false, false, End::stale, true, false},
        {"another project", 0, false, true, false, End::stale, true, false},
        // Another project's save as far as this run: it covers that project, not this one.
        {"another project saved as far", 5, false, true, false, End::stale, true, false},
        {"another file saved as far", 5, true, false, false, End::stale, true, false},
        {"another project saved as far, the run failed", 5, false, true, true, End::stale, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fail = false;
        ASSERT_EQ(run(1), End::saved);
        ASSERT_FALSE(saver.saved.empty());
        fail = c.fail;
        hold = true;
        saver.start(project, pool, xpj(), 5, generation);
        std::string const file = c.otherFile ? xpj("Other") : xpj();
        std::uint64_t const now = c.otherGeneration ? generation + 1 : generation;
        EXPECT_EQ(saver.poll(c.savedCount, file, now), End::running);
        EXPECT_TRUE(saver.running());
        hold = false;
        End end = End::running;
        ASSERT_TRUE(test::waitUntil([&] { return end != End::running; },
                                    [&] { end = saver.poll(c.savedCount, file, now); }));
        EXPECT_EQ(end, c.end);
        EXPECT_FALSE(saver.running());
        EXPECT_EQ(fs::exists(autoSaveFolder(xpj())), c.folderStays);
        EXPECT_EQ(!saver.saved.empty(), c.recorded) << "a failed run keeps the last good record";
        saver.discard(xpj());
        EXPECT_TRUE(saver.saved.empty());
        EXPECT_FALSE(fs::exists(autoSaveFolder(xpj())));
    }
}

// The owner tells and logs a failure (once for each reason); the thread logs
// only what it caught.
TEST_F(AutoSaveThreads, AFailureEndsWithItsReason) {
    throwIt = true;
    testing::internal::CaptureStderr();
    End const end = run(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[orvelin] auto save: stopped by an error: boom\n");
    EXPECT_EQ(end, End::failed);
    EXPECT_EQ(saver.lastError(), "stopped by an error");
    fail = true;
    throwIt = false;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(2), End::failed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(saver.lastError(), "disk full");
    fail = false;
    EXPECT_EQ(run(3), End::saved);
    EXPECT_EQ(saver.lastError(), "");
}

// Every file under a folder by its path inside it, with its bytes.
std::map<std::string, std::string> filesUnder(fs::path const& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file())
            files[fs::relative(it->path(), folder).string()] = test::readBytes(it->path().string());
    return files;
}

// An older auto-save goes aside whole, to a name that is free, never over a
// folder already there; with none there is nothing to do.
TEST_F(AutoSaveThreads, AnOlderAutoSaveGoesAsideWholeToAFreeName) {
    std::string kept, error;
    ASSERT_TRUE(keepAutoSaveAside(xpj(), kept, error)) << error;
    EXPECT_EQ(kept, "") << "no auto-save, nothing moved";

    // Each copy written at the same minute: the names differ by their number.
    auto const written = fs::file_time_type::clock::now() - std::chrono::hours(30);
    std::string stamp;
    struct Case {
        int number;        // the number the kept folder takes
        bool emptyInTheWay;  // an empty folder already has that number's name
    } const cases[] = {{1, false}, {3, true}, {4, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.number);
        ASSERT_EQ(run(static_cast<std::uint64_t>(c.number)), End::saved);
        fs::last_write_time(autoSaveFile(xpj()), written);
        std::map<std::string, std::string> const before = filesUnder(autoSaveFolder(xpj()));
        ASSERT_EQ(before.count("Beat.xpj"), 1u);
        ASSERT_GT(before.size(), 1u) << "the samples too";
        std::string const inTheWay = c.emptyInTheWay ? keptAutoSaveFolder(xpj(), stamp, c.number - 1) : "";
        if (c.emptyInTheWay)
            fs::create_directories(inTheWay);
        ASSERT_TRUE(keepAutoSaveAside(xpj(), kept, error)) << error;
        if (stamp.empty()) {  // the first names the stamp the others share
            std::string const name = fs::path(kept).filename().string();
            std::string const from = "Beat (AutoSave ";
            ASSERT_EQ(name.rfind(from, 0), 0u) << name;
            stamp = name.substr(from.size(), name.size() - from.size() - 1);
        }
        EXPECT_EQ(kept, keptAutoSaveFolder(xpj(), stamp, c.number));
        EXPECT_FALSE(fs::exists(autoSaveFolder(xpj())));
        EXPECT_EQ(filesUnder(kept), before) << "moved whole";
        if (c.emptyInTheWay) {
            EXPECT_TRUE(fs::is_empty(inTheWay)) << "nothing went into the folder in the way";
        }
        saver.saved.clear();
    }
}

// The exporter every save uses: the fake when one is set, else the real one.
TEST_F(AutoSaveThreads, ExportsGoThroughTheExporterOrTheRealOne) {
    fail = true;
    std::string error;
    EXPECT_FALSE(saver.exportProject(project, pool, xpj(), &error, nullptr, {}, nullptr));
    EXPECT_EQ(error, "disk full");
    EXPECT_FALSE(fs::exists(xpj()));
    saver.exporter = nullptr;
    ASSERT_TRUE(saver.exportProject(project, pool, xpj(), &error, nullptr, {}, nullptr)) << error;
    EXPECT_TRUE(fs::exists(xpj()));
}

}  // namespace
}  // namespace orvl
