// The record of a save cut off by the card is shared by the UI thread's
// check and a load on its own thread: no sweep touches the folder a load is
// settling, and the sweep that comes once the load is done does.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "Fixtures.h"
#include "TempRoots.h"
#include "WaitUntil.h"
#include "files/StorageRoots.h"
#include "files/xpj/CutSave.h"
#include "files/xpj/SaveLeftovers.h"
#include "files/xpj/XpjLoad.h"
#include "files/xpj/XpjTestUtil.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

TEST(SaveLeftoversThreads, NoSweepTouchesTheFolderALoadIsSettling) {
    TempRoots roots;
    fs::path const data = roots.external() / "Projects" / "Beat_[ProjectData]";
    fs::create_directories(data);
    ASSERT_TRUE(writePlain((data / "Kick.wav").string(), "not a wav"));
    std::string const record = (roots.internal() / "record.json").string();
    saveLeftovers().open(record);

    std::atomic<bool> settling{false};
    std::atomic<bool> release{false};
    std::thread::id loader;
    std::atomic<bool> started{false};
    settleCutSaveHook() = [&](std::string const&) {
        if (std::this_thread::get_id() != loader)
            return;
        settling.store(true);
        while (!release.load())
            std::this_thread::yield();
    };
    std::thread load;
    // Whatever fails below, the load is let go and joined, and the hook goes.
    struct Release {
        std::atomic<bool>& release;
        std::thread& load;
        ~Release() {
            release.store(true);
            if (load.joinable())
                load.join();
            settleCutSaveHook() = nullptr;
        }
    } const releaseAtEnd{release, load};
    load = std::thread([&] {
        while (!started.load())
            std::this_thread::yield();
        Project project;
        Sample& s = project.samples.emplace_back();
        s.id = project.newId();
        s.name = "Kick";
        s.file = "Kick.wav";
        AudioPool pool;
        loadProjectAudio(project, data.string(), pool, nullptr, nullptr, 0);
    });
    loader = load.get_id();
    started.store(true);
    ASSERT_TRUE(waitUntil([&] { return settling.load(); }));

    // What a save cut off there left, recorded as the load settles the folder.
    ASSERT_TRUE(writePlain((data / ".orvl-stage-0.wav").string(), "staged"));
    SaveLeftovers::Save cut;
    cut.folder = storage::normalPath(data.string());
    cut.staged = {".orvl-stage-0.wav"};
    saveLeftovers().add(cut);
    int tried = 0;
    saveLeftovers().removingIn = [&](std::string const&) { ++tried; };
    saveLeftovers().sweep();
    EXPECT_EQ(tried, 0) << "the folder is the load's";
    EXPECT_TRUE(saveLeftovers().pending());
    release.store(true);
    load.join();
    saveLeftovers().sweep();
    EXPECT_EQ(tried, 1);
    EXPECT_FALSE(saveLeftovers().pending());
    EXPECT_FALSE(fs::exists(data / ".orvl-stage-0.wav"));
    saveLeftovers().removingIn = nullptr;
    saveLeftovers().close(record);
}

}  // namespace
}  // namespace orvl::test
