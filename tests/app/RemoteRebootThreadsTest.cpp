// POST /reboot through the main loop's answer while work that the power key
// waits for runs on its own thread: refused, the reboot not run; once the
// work has ended the reboot goes ahead, and no new save starts under it.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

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
        // Nothing restarts unless a case says so, as on the desktop; a case
        // may hold the reboot running until it lets it go.
        settings.reboot = [this] {
            reboots.fetch_add(1);
            waitUntil([&] { return letGo.load(); });
            if (rebootThrows.load())
                throw std::runtime_error("no reboot");
            return rebootGoes.load();
        };
        server = RemoteServer::create(std::move(settings));
        ASSERT_TRUE(server->start("127.0.0.1", 0, dir.string(), "", roots.external().string()));
        mainLoop->remote = server.get();
    }
    void TearDown() override {
        hold = false;
        letGo = true;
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
    // Once the request's thread is done with it, the main loop takes what it left (a call-off).
    bool settle() {
        bool const done = waitUntil([&] { return server->connections() == 0; });
        mainLoop->answerJobs(lightsSnapshot(*app));
        return done;
    }

    std::shared_ptr<RemoteServer> server;
    std::atomic<int> reboots{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> letGo{true};
    std::atomic<bool> rebootGoes{false};
    std::atomic<bool> rebootThrows{false};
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
        ASSERT_TRUE(settle());
    }
}

// From the main loop's answer that no save runs, nothing a reboot would cut
// short may start: a key's disk job, the auto-save, a render. When the reboot
// does not go (its command failed or threw, or the answer came after the
// request stopped waiting and was told 503) they start again; an unanswered
// ask never reboots. A reboot reported on its way that never takes the unit
// down holds them for a bound only.
TEST_F(RemoteRebootLoop, ARebootOnItsWayLetsNoSaveStartUntilItIsCalledOff) {
    fs::path const folder = roots.external() / "Songs";
    fs::create_directories(folder);
    app->document.projectFile = (folder / "Beat.xpj").string();
    app->document.autoSaver.exporter = [](Project const&, AudioPool const&, std::string const&, std::string*,
                                          std::atomic<float>*, XpjSampleSkip const&, XpjWritten*) { return true; };
    app->settings.setAutoSave(true, 1);
    app->goTo(ScreenId::main);
    auto diskJob = [this] {
        app->files.runDiskJob("Saving project", [](std::atomic<float>&, std::string&) { return true; }, {});
    };
    auto autoSave = [this] {
        app->undoBegin("Edit", app->undoKey(App::UndoInput::kButton, 0), false);
        app->project().bpm += 1;
        app->undoCommit();
        // Due now, the clock left where it is: the hold keeps time by it.
        app->prefs.autoSaveDueMs = static_cast<std::uint32_t>(clock.nowMillis());
        EXPECT_EQ(app->autoSaveDue(), !app->files.savesHeld()) << "frames asked for an auto-save that waits";
        app->files.autoSaveTick();
    };
    auto preview = [this] {
        app->files.openProjectWindow();
        app->files.openSavePreview();
        if (app->stack.overlay)
            app->overlaySoftKey(2);  // the current sequence
    };
    struct Start {
        char const* name;
        std::function<void()> start;
        bool told;  // the refusal says why
    } const starts[] = {{"a disk job", diskJob, true}, {"the auto-save", autoSave, false}, {"a render", preview, true}};
    // Each start while held: refused; else it starts and is let run to its end.
    auto tryStarts = [&](bool held) {
        for (Start const& s : starts) {
            SCOPED_TRACE(s.name);
            s.start();
            EXPECT_EQ(app->files.saveInProgress(), !held);
            if (held && s.told) {
                ASSERT_TRUE(app->stack.overlay);
                EXPECT_EQ(app->stack.overlay->model.title, AppFiles::kRebootTitle);
                EXPECT_EQ(app->stack.overlay->model.fields.at(0).text, AppFiles::kRebootText);
            }
            ASSERT_TRUE(waitUntil([&] { return !app->files.saveInProgress(); }, [&] { frame(); }));
            app->stack.closeOverlay();
            app->stack.dropStacked();
            app->goTo(ScreenId::main);
        }
    };

    struct Case {
        char const* name;
        bool goes;             // the reboot command starts a restart
        bool throws;           // the reboot command throws
        std::int32_t waitMs;   // how long the request waits for the main loop
        int status;
        bool rebooted;
    } const cases[] = {
        {"the reboot command fails", false, false, 300000, 200, true},
        {"the reboot command throws", true, true, 300000, 200, true},
        {"no answer within the bound", true, false, 0, 503, false},
        {"the reboot goes", true, false, 300000, 200, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        RemoteServer::Settings settings = server->settings();
        settings.rebootWaitMs = c.waitMs;
        server->setSettings(std::move(settings));
        rebootGoes = c.goes;
        rebootThrows = c.throws;
        letGo = false;
        int const before = reboots.load();
        std::string const reply = reboot();
        EXPECT_EQ(reply.rfind("HTTP/1.0 " + std::to_string(c.status) + " ", 0), 0u) << reply;
        if (c.rebooted) {
            ASSERT_TRUE(waitUntil([&] { return reboots.load() > before; }));
            tryStarts(true);  // the reboot command runs
        }
        letGo = true;
        ASSERT_TRUE(settle());
        EXPECT_EQ(reboots.load(), before + (c.rebooted ? 1 : 0)) << "rebooted on an unanswered ask";
        bool const held = c.rebooted && c.goes && !c.throws;
        EXPECT_EQ(app->files.savesHeld(), held);
        tryStarts(held);
        if (!held)
            continue;
        // The command said the restart was on its way, and the unit stayed up.
        clock.advanceMillis(AppFiles::kRebootHoldMs - 1);
        EXPECT_TRUE(app->files.savesHeld());
        clock.advanceMillis(1);
        EXPECT_FALSE(app->files.savesHeld()) << "held past the bound until a frame came";
        testing::internal::CaptureStderr();
        frame();
        std::string const log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("did not come within " + std::to_string(AppFiles::kRebootHoldMs / 1000) +
                           " s: saves start again"),
                  std::string::npos)
            << log;
        tryStarts(false);
    }
}

}  // namespace
}  // namespace orvl::test
