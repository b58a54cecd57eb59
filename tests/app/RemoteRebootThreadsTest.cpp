// POST /reboot through the main loop's answer while work that the power key
// waits for runs on its own thread: refused, the reboot not run; once the
// work has ended the reboot goes ahead.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "EntryLoopRig.h"
#include "LocalAsk.h"
#include "WaitUntil.h"
#include "app/RemoteJobs.h"
#include "remote/Autorun.h"
#include "remote/RemoteServer.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

class RemoteRebootLoop : public EntryLoop {
protected:
    void SetUp() override {
        EntryLoop::SetUp();
        // The program's folder on the card, its start-up check holding.
        fs::path const dir = roots.external() / "Orvelin";
        fs::create_directories(dir);
        std::ofstream(dir / "autorun.json") << R"({"scripts":[{"path":"start.sh"}]})";
        std::ofstream(dir / "start.sh") << "echo start\n";
        std::ofstream(dir / "autorun.check") << autorun::expectedCheck(dir.string(), {}, nullptr);
        RemoteServer::Settings settings;
        settings.log = [](std::string const&) {};
        settings.reboot = [this] { reboots.fetch_add(1); };
        server = RemoteServer::create(std::move(settings));
        ASSERT_TRUE(server->start("127.0.0.1", 0, dir.string(), "", roots.external().string()));
        mainLoop->remote = server.get();
    }
    void TearDown() override {
        hold = false;
        server->stop();
        EntryLoop::TearDown();
    }
    // POST /reboot from a connection thread, the main loop answering its job meanwhile.
    std::string reboot() {
        std::atomic<bool> done{false};
        std::string reply;
        std::thread asker([&] {
            reply = askLocal(server->port(), "POST /reboot HTTP/1.0\r\nContent-Length: 0\r\n\r\n");
            done.store(true, std::memory_order_release);
        });
        bool const answered = waitUntil([&] { return done.load(std::memory_order_acquire); },
                                        [&] { mainLoop->answerJobs(lightsSnapshot(*app)); });
        asker.join();
        return answered ? reply : "(no reply)";
    }
    void frame() { mainLoop->renderFrame(); }

    std::shared_ptr<RemoteServer> server;
    std::atomic<int> reboots{0};
    std::atomic<bool> hold{false};
};

TEST_F(RemoteRebootLoop, ARebootWaitsForTheSaveThatRuns) {
    struct Case {
        char const* name;
        std::function<void()> start;  // held until `hold` goes
    } const cases[] = {
        {"a disk job",
         [this] {
             app->files.runDiskJob(
                 "Saving project",
                 [this](std::atomic<float>&, std::string&) {
                     while (hold.load())
                         std::this_thread::yield();
                     return true;
                 },
                 {});
         }},
        {"the auto-save",
         [this] {
             app->document.autoSaver.exporter = [this](Project const&, AudioPool const&, std::string const&,
                                                       std::string*, std::atomic<float>*, XpjSampleSkip const&,
                                                       XpjWritten*) {
                 while (hold.load())
                     std::this_thread::yield();
                 return true;
             };
             app->document.projectFile = (roots.external() / "Beat.xpj").string();
             app->settings.setAutoSave(true, 1);
             app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
             app->project().bpm += 1;
             app->undoCommit();
             clock.advanceMillis(60001);
             app->files.autoSaveTick();
         }},
    };
    int n = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        hold = true;
        c.start();
        ASSERT_TRUE(app->files.saveInProgress());
        std::string reply = reboot();
        EXPECT_EQ(reply.rfind("HTTP/1.0 409 ", 0), 0u) << reply;
        EXPECT_TRUE(reply.ends_with("\r\n\r\nnot rebooting: a save is running - try again when it has ended\n")) << reply;
        EXPECT_EQ(reboots.load(), n) << "rebooted under the save";

        hold = false;
        ASSERT_TRUE(waitUntil([&] { return !app->files.saveInProgress(); }, [&] { frame(); }));
        reply = reboot();
        EXPECT_EQ(reply.rfind("HTTP/1.0 200 ", 0), 0u) << reply;
        EXPECT_TRUE(waitUntil([&] { return reboots.load() > n; })) << "no reboot once the save ended";
        n = reboots.load();
    }
}

}  // namespace
}  // namespace orvl::test
