#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "files/xpj/XpjSaveFixture.h"

namespace orvl {
namespace {

class XpjSaveThreads : public test::SaveFixture {};

// The save runs on its own thread with private copies; the one value the UI
// reads meanwhile is the progress, which only rises and ends at 1.
TEST_F(XpjSaveThreads, ProgressRisesWhileASaveRunsElsewhere) {
    std::mt19937 rng(7);
    AudioPool pool;
    Project const project = test::randomProject(rng, {24, 2, 2, 2, 8}, &pool);
    std::atomic<float> progress{0.0f};
    std::atomic<bool> done{false};
    bool ok = false;
    std::string error;
    std::thread saver([&, copy = project, audio = pool]() mutable {
        ok = exportXpj(copy, audio, xpj(), &error, &progress, {}, nullptr);
        done.store(true);
    });
    std::vector<float> seen;
    while (!done.load()) {
        seen.push_back(progress.load());
        std::this_thread::yield();
    }
    saver.join();
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(progress.load(), 1.0f);
    for (std::size_t i = 1; i < seen.size(); ++i)
        ASSERT_LE(seen[i - 1], seen[i]);

    // A load on another thread hands its whole record over.
    XpjImport loaded;
    AudioPool loadedPool;
    std::atomic<float> loadProgress{0.0f};
    std::thread loader([&] {
        XpjImport r = importXpj(xpj());
        loadProjectAudio(r.project, r.sampleFolder, loadedPool, &loadProgress, nullptr, 0);
        loaded = std::move(r);
    });
    while (loadProgress.load() < 1.0f)
        std::this_thread::yield();
    loader.join();
    ASSERT_TRUE(loaded.ok) << loaded.error;
    EXPECT_EQ(loaded.project.samples.size(), project.samples.size());
    EXPECT_EQ(loadedPool.size(), project.samples.size());
}

}  // namespace
}  // namespace orvl
