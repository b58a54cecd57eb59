// The remote page's statistics asked on the server's connection threads
// while the main loop changes what they report: the audio core setting and
// the sample memory its frames count.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "EntryLoopRig.h"
#include "LocalAsk.h"
#include "ScopedEnv.h"
#include "TempRoots.h"
#include "WaitUntil.h"
#include "app/RemoteJobs.h"
#include "remote/RemoteServer.h"
#include "screens/browse/SettingsMenu.h"
#include "screens/browse/SystemPage.h"

namespace orvl::test {
namespace {

// What one reply says of the two figures; cores -1 when it is no statistics reply.
struct Figures {
    int cores = -1;
    std::uint64_t samples = 0;
    bool operator==(Figures const&) const = default;
};

Figures figuresOf(std::string const& reply) {
    Figures f;
    std::size_t const body = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.0 200 ", 0) != 0 || body == std::string::npos || !reply.ends_with("}\n"))
        return f;
    std::string const json = reply.substr(body + 4);
    std::size_t const ram = json.find("\"ram\":{");
    std::size_t const samples = json.find("\"samples\":", ram);
    if (ram == std::string::npos || samples == std::string::npos)
        return f;
    f.samples = std::stoull(json.substr(samples + 10));
    f.cores = 0;
    for (std::size_t at = json.find("\"peak\""); at != std::string::npos && at < ram; at = json.find("\"peak\"", at + 1))
        ++f.cores;
    return f;
}

class RemoteStatsLoop : public EntryLoop {
protected:
    void SetUp() override {
        EntryLoop::SetUp();
        // A resident size beyond every pool here, so the report's sample figure is the App's own.
        std::filesystem::create_directories(sysRoot / "proc/self");
        std::ofstream(sysRoot / "proc/meminfo") << "MemTotal: 67108864 kB\nMemAvailable: 33554432 kB\n";
        std::ofstream(sysRoot / "proc/self/statm") << "1 4294967295 0 0 0 0 0\n";
        env.set("ORVL_SYSROOT", sysRoot.path().string());
        app->prefs.usbRemote.remote = true;
        feed = std::make_unique<StatsFeed>(*app);
        RemoteServer::Settings settings;
        settings.stats = feed->provider();
        settings.log = [](std::string const&) {};
        server = RemoteServer::create(std::move(settings));
        ASSERT_TRUE(server->start("127.0.0.1", 0, "", "", ""));
        mainLoop->remote = server.get();
    }
    void TearDown() override {
        server->stop();
        feed->letGo();
        EntryLoop::TearDown();
    }
    // One pass of the main loop with a frame, and the frames after it up to the next sample count.
    void runLoop() {
        display.pending = false;
        mainLoop->redraw = true;
        mainLoop->pass();
        for (int i = 1; i < 12; ++i)
            mainLoop->renderFrame();
    }

    TempDir sysRoot;
    ScopedEnv env;
    std::unique_ptr<StatsFeed> feed;  // the program's own provider
    std::shared_ptr<RemoteServer> server;
};

TEST_F(RemoteStatsLoop, RepliesCarryFiguresTheLoopHadAndEndOnItsLast) {
    app->goTo(ScreenId::settings);
    auto* menu = dynamic_cast<SettingsScreenA*>(app->stack.top());
    ASSERT_NE(menu, nullptr);
    menu->cursor = 9;  // System
    menu->push();
    ASSERT_NE(dynamic_cast<SystemScreenA*>(app->stack.top()), nullptr);
    ASSERT_EQ(app->prefs.audioCores, 3);

    // Each step changes one figure: a new sample of its own length, or the core key (3 -> 1 -> 2 -> 3 ...).
    int constexpr kSteps = 12;
    std::set<std::uint64_t> byteCounts{0};
    std::uint64_t bytes = 0;
    int cores = 3;
    for (int step = 1; step <= kSteps; ++step) {
        if (step % 2 == 1) {
            bytes += sizeof(float) * 1000u * static_cast<unsigned>(step);
            byteCounts.insert(bytes);
        } else {
            cores = cores % 3 + 1;
        }
    }
    Figures const last{cores, bytes};

    // The asker knows only the last figures; it syncs with the loop through nothing but the replies.
    std::vector<Figures> seen;
    std::atomic<bool> asked{false};
    int const port = server->port();
    std::thread asker([&] {
        std::string const request = "GET /stats HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        waitUntil([&] {
            seen.push_back(figuresOf(askLocal(port, request)));
            return seen.back() == last;
        });
        asked.store(true, std::memory_order_release);
    });

    for (int step = 1; step <= kSteps; ++step) {
        if (step % 2 == 1) {
            SampleAudio audio;
            audio.data.assign(1000u * static_cast<unsigned>(step), 0.25f);
            App::Lock edit(app->locks());
            app->pool().set(900 + static_cast<std::uint32_t>(step), std::move(audio));
        } else {
            app->onSoftKey(1);
            app->onSoftKeyUp(1);
        }
        runLoop();
    }
    EXPECT_EQ(app->prefs.audioCores, last.cores);
    EXPECT_TRUE(waitUntil([&] { return asked.load(std::memory_order_acquire); }, [&] { runLoop(); }));
    asker.join();

    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), last);
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        Figures const& f = seen[i];
        EXPECT_TRUE(f.cores >= 1 && f.cores <= 3) << "reply " << i << ": " << f.cores << " cores";
        EXPECT_TRUE(byteCounts.contains(f.samples)) << "reply " << i << ": " << f.samples << " sample bytes";
        EXPECT_GE(f.samples, before) << "reply " << i << " went back to an older count";
        before = f.samples;
    }
}

}  // namespace
}  // namespace orvl::test
