// The audio thread folds its load into the shared statistics while the
// System page samples them: every figure the page copies must be a whole
// value the audio thread wrote (ThreadSanitizer sees a torn or racing read).

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "../FakeScreenHost.h"
#include "ScopedEnv.h"
#include "TempRoots.h"
#include "engine/AudioLoad.h"
#include "screens/browse/SystemPage.h"

namespace orvl::test {
namespace {

TEST(SystemPageThreads, ThePageReadsTheAudioFiguresWhileTheAudioThreadWritesThem) {
    TempRoots roots;
    TempDir sysroot;  // no /proc files: only the audio figures are read
    ScopedEnv env;
    env.set("ORVL_SYSROOT", sysroot.path().string());
    FakeScreenHost host;
    SystemScreenA page(host, host);
    AudioLoad& audio = res::audio();
    constexpr int kPasses = 20000;  // 200 windows of 200 ms: the shares and loads are rewritten each window
    std::atomic<int> passes{0};
    std::thread writer([&] {
        for (int i = 0; i < kPasses; ++i) {
            for (int c = 0; c < AudioLoad::kCores; ++c)
                audio.pass[c][AudioLoad::Samples] = 0.0001 * (i % 7);
            audio.fold(0.0005 + 0.0001 * (i % 5), 0.001, 0.002, i % 1000 == 0);
            passes.store(i + 1, std::memory_order_release);
        }
    });
    int samples = 0;
    do {
        page.sample();
        if (++samples % 16 == 0)
            page.softKey(2, false);  // RESET PEAKS while the audio side folds
        for (int c = 0; c < SystemScreenA::kGroups; ++c) {
            ASSERT_GE(page.load[static_cast<std::size_t>(c)], 0.0f);
            ASSERT_LE(page.peak[static_cast<std::size_t>(c)], 1.0f);
        }
    } while (passes.load(std::memory_order_acquire) < kPasses);
    writer.join();
    page.sample();
    EXPECT_NEAR(page.load[0], 0.5f, 1e-4) << "the last window's load of the audio thread";
}

}  // namespace
}  // namespace orvl::test
