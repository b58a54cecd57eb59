// A project save while the audio thread runs its periods: the running
// plug-ins' states are captured without holding anything the audio thread
// waits on, so a plug-in that takes long to save its state silences nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "BackgroundThreads.h"
#include "HostCheck.h"
#include "ListedPlugin.h"
#include "WaitUntil.h"
#include "screens/DiskJob.h"
#include "plugins/ClapHost.h"
#include "platform/SystemProbes.h"

namespace orvl::test {
namespace {

TEST(AppPluginStateThreads, ASlowStateSaveHoldsUpNoPeriod) {
    // The plug-in's save takes 60 s unless it sees 8 blocks processed meanwhile:
    // long enough that only a held-up audio thread, never a busy machine, runs it out.
    constexpr long kSaveMs = 60000, kBlocks = 8;
    keepBackgroundThreadsRunning();
    HostCheck check(kSaveMs, kBlocks);
    TempRoots roots;
    FxCatalog::get();  // this thread is the catalogue's and the UI's
    FxPlugin rec;
    rec.id = rec.name = "test.check.slowstate";
    rec.path = check.file();
    ASSERT_NE(rec.inst(), nullptr);
    readPluginInfo(rec, rec.instance);
    ListedPlugin slow(std::move(rec));
    {
        Project p = smallProject();
        p.mainFx[0].id = "test.check.slowstate";  // its tail never ends: it runs in every period
        App app(p);  // the steady clock: the audio side measures its waits on the engine lock
        app.document.autoSaver.exporter = [](Project const&, AudioPool const&, std::string const&, std::string*,
                               std::atomic<float>*, XpjSampleSkip const&, XpjWritten*) { return true; };
        app.startAsyncEngine();

        std::atomic<bool> stop{false};
        std::atomic<std::uint64_t> periods{0};
        std::thread audio([&] {
            tAudioThread = true;
            res::tCore = 0;
            std::vector<float> l(256), r(256);
            while (!stop.load(std::memory_order_acquire)) {
                app.engine().advance(256, 48000);
                app.engine().renderPeriod(l.data(), r.data(), 256, nullptr);
                app.engine().writeStatus();
                periods.fetch_add(1, std::memory_order_release);
                std::this_thread::yield();
            }
        });
        while (periods.load(std::memory_order_acquire) < 4)
            std::this_thread::yield();
        app.locks().renderWaitMaxUs.store(0);

        saveProjectTo(app.host(), app.host(), app.files, (roots.internal() / "Songs" / "Slow.xpj").string(), {});
        std::uint64_t const longestWaitUs = app.locks().renderWaitMaxUs.load();
        auto job = [&] {  // the disk job's screen goes once the job ended
            IScreen* top = app.stack.top();
            return top && top->id() == DiskJobScreenA::kId ? top : nullptr;
        };
        EXPECT_TRUE(waitUntil([&] { return job() == nullptr; },
                              [&] {
                                  if (IScreen* top = job())
                                      top->tick();
                              }));
        stop.store(true, std::memory_order_release);
        audio.join();

        // The audio thread kept processing the plug-in all through its save...
        EXPECT_EQ(check.count("save test.check.slowstate done"), 1);
        EXPECT_EQ(check.count("save test.check.slowstate waited out"), 0);
        // ...and never waited on the engine lock for anything like the save's length.
        EXPECT_LT(longestWaitUs, static_cast<std::uint64_t>(kSaveMs) * 1000 / 2);
        EXPECT_EQ(app.project().mainFx[0].state, "hostcheck 0.500");
        EXPECT_EQ(check.breaches(), "");
    }
}

}  // namespace
}  // namespace orvl::test
