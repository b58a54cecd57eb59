// The host-checking fixture through every path of the host that runs in this
// process or its test children: the compatibility check, each child test, the
// folder scan, the catalogue's instances, running instances and the idle
// unload. No rule of the CLAP host contract may break on any of them, and in
// every process each init of the file is paired with one deinit.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Emulation.h"
#include "HostCheck.h"
#include "ManualClock.h"
#include "plugins/ClapFx.h"
#include "plugins/Compat.h"
#include "plugins/FxCatalog.h"
#include "plugins/PluginLoading.h"
#include "plugins/TestCache.h"
#include "plugins/TestRunner.h"
#include "platform/SystemProbes.h"

using namespace orvl;
namespace fs = std::filesystem;

namespace {

class HostContract : public ::testing::Test {
protected:
    void SetUp() override {
        ORVL_SKIP_UNDER_EMULATION();  // forked children with alarms and crash handlers
        old = testLimits();
        TestLimits quick = old;
        quick.unloadPauseMs = 0;
        setTestLimits(quick);
        setPluginTestCache("");  // every test runs in a child of its own
        FxCatalog::get();        // this thread is the host's main thread
        setHostClock(&clock);
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        setHostClock(nullptr);
        setTestLimits(old);
    }

    // Every child since the last look paired each init with a deinit and
    // started from a process that had not loaded the file: its loads are its
    // own, and an unload test truly unloads it twice. Gives the number of
    // children that did.
    int expectCleanChildren() {
        int unloading = 0;
        for (auto const& [pid, p] : check.processes()) {
            if (pid == ::getpid())
                continue;
            SCOPED_TRACE("child " + std::to_string(pid));
            EXPECT_GE(p.inits, 1);
            EXPECT_EQ(p.deinits, p.inits);
            if (p.unloads > 0) {
                ++unloading;
                EXPECT_EQ(p.unloads, 2);
                EXPECT_EQ(p.loads, 2);
            } else {
                EXPECT_EQ(p.loads, 1);
            }
        }
        return unloading;
    }

    TestLimits old;
    test::ManualClock clock{0};
    test::HostCheck check{0};  // the slow state save returns at once here
};

TEST_F(HostContract, EveryChildTestBreaksNoRule) {
    compat::Report const compat = compat::check(check.file(), compat::thisSystem());
    EXPECT_TRUE(compat.problems.empty()) << compat.summary();

    char const* const noInput = "has no mono or stereo audio input (not an effect?)";
    char const* const noNotes = "has no note input (not an instrument?)";
    struct Case {
        FxCatalog::Kind kind;
        std::string report;
    } const cases[] = {
        {FxCatalog::AnyKind, std::string("KIND 0 test.check.stereo\nOK test.check.stereo\n") +
                                 "KIND 0 test.check.none\nBAD test.check.none " + noInput + "\n" +
                                 "KIND 0 test.check.noinput\nBAD test.check.noinput " + noInput + "\n" +
                                 "KIND 0 test.check.wide\nOK test.check.wide\n" +
                                 "KIND 1 test.check.notes\nOK test.check.notes\n" +
                                 "KIND 0 test.check.slowstate\nOK test.check.slowstate\n"},
        {FxCatalog::Effect, std::string("OK test.check.stereo\n") + "BAD test.check.none " + noInput + "\n" +
                                "BAD test.check.noinput " + noInput + "\n" + "OK test.check.wide\n" +
                                "BAD test.check.notes " + noInput + "\n" + "OK test.check.slowstate\n"},
        {FxCatalog::Instrument, std::string("BAD test.check.stereo ") + noNotes + "\n" +
                                    "BAD test.check.none has no mono or stereo audio output\n" +
                                    "BAD test.check.noinput " + noNotes + "\n" + "BAD test.check.wide " + noNotes +
                                    "\n" + "OK test.check.notes\n" + "BAD test.check.slowstate " + noNotes + "\n"},
        {FxCatalog::PageTest, ""},
        {FxCatalog::PresetList, ""},
        {FxCatalog::UnloadTest, "UNLOAD OK\n"},  // runs every plug-in, the refused ones too
    };
    for (Case const& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        check.forget();
        std::string problem;
        EXPECT_EQ(forkTest(check.file(), c.kind, problem), c.report);
        EXPECT_EQ(problem, "");
        EXPECT_EQ(check.breaches(), "");
        EXPECT_EQ(check.processes().size(), 1u);
        EXPECT_EQ(expectCleanChildren(), c.kind == FxCatalog::UnloadTest ? 1 : 0);
    }
    EXPECT_EQ(check.here().loads, 0) << "the file was never loaded here";
}

TEST_F(HostContract, ScanCatalogueRunningInstancesAndIdleUnloadBreakNoRule) {
    FxCatalog cat{FxCatalog::Empty{}};
    auto const results = cat.scanPluginFolder(check.folder());
    std::vector<std::string> got;
    for (auto const& r : results)
        got.push_back(r.id + ": " + r.problem);
    EXPECT_EQ(got, (std::vector<std::string>{
                       "test.check.none: has no mono or stereo audio input (not an effect?)",
                       "test.check.noinput: has no mono or stereo audio input (not an effect?)",
                       "test.check.stereo: ", "test.check.wide: ", "test.check.notes: ", "test.check.slowstate: "}));
    EXPECT_EQ(check.breaches(), "");
    EXPECT_EQ(check.processes().size(), 5u);  // the main test, the preset listing, the unload and page tests, here
    EXPECT_EQ(expectCleanChildren(), 1);
    EXPECT_EQ(check.here().inits, 1) << "opened once here, after every child";
    EXPECT_EQ(check.here().loads, 1);

    FxPlugin const* stereo = cat.find("test.check.stereo");
    FxPlugin const* wide = cat.find("test.check.wide");
    FxPlugin const* notes = cat.find("test.check.notes");
    ASSERT_TRUE(stereo && wide && notes);
    EXPECT_TRUE(stereo->unloadable);
    EXPECT_TRUE(notes->instrument);
    ASSERT_EQ(stereo->params.size(), 3u);
    EXPECT_TRUE(stereo->params[0].automatable);
    EXPECT_FALSE(stereo->params[1].automatable);
    EXPECT_FALSE(stereo->params[2].automatable);  // automatable per key only
    EXPECT_EQ(wide->sidechainChannels, 2u);

    // The catalogue's instances answer the screens' questions.
    EXPECT_EQ(stereo->text(0, 0.25), "0.25");

    // Running instances, created here and rendered on an audio core; the
    // plug-ins the scan refused are run too, through records of their own.
    std::vector<std::unique_ptr<FxPlugin>> unlisted;
    for (char const* id : {"test.check.none", "test.check.noinput"}) {
        auto rec = std::make_unique<FxPlugin>();
        rec->id = rec->name = id;
        rec->path = check.file();
        unlisted.push_back(std::move(rec));
    }
    std::vector<FxPlugin const*> running = {stereo, wide, notes, cat.find("test.check.slowstate"),
                                            unlisted[0].get(), unlisted[1].get()};
    for (FxPlugin const* plugin : running) {
        SCOPED_TRACE(plugin->id);
        auto fx = ClapFx::create(*plugin, 48000, 256);
        ASSERT_NE(fx, nullptr);
        EXPECT_TRUE(fx->loadState("hostcheck 0.800"));
        std::vector<float> l(300, 0.5f), r(300, 0.5f), side(300, 0.25f);
        std::thread render([&] {
            res::tCore = 0;
            SongPos playing;
            playing.playing = true;
            fx->setValue(0, 0.5);
            if (plugin->instrument)
                fx->noteOn(60, 0.9f, 0);
            fx->process(l.data(), r.data(), 300, playing, side.data(), side.data());  // two pieces
            if (plugin->instrument)
                fx->noteOff(60, 10);
            fx->process(l.data(), r.data(), 300, playing, side.data(), side.data());
            fx->tailFrames();
            fx->stopProcessing();
        });
        render.join();
        std::string state;
        EXPECT_TRUE(fx->saveState(state));
        EXPECT_EQ(state, "hostcheck 0.500");
        pumpCallbacks();  // the callback asked from the audio core is answered here
        fx.reset();
        if (plugin == unlisted[0].get()) {
            EXPECT_EQ(l[0], 0.5f) << "without outputs an effect passes its input";
        } else if (!plugin->instrument) {
            EXPECT_NE(l[0], 0.5f);
        }
    }
    EXPECT_EQ(check.count("callback "), static_cast<int>(running.size()));
    EXPECT_EQ(check.count("unanswered "), 0);
    EXPECT_EQ(check.breaches(), "");

    // Let go of after ten idle seconds: the file closes, pairing its init;
    // the next use loads it again.
    unlisted.clear();
    clock.setMicros(60'000'000);
    cat.unloadIdle();
    EXPECT_EQ(check.here().deinits, 1);
    ASSERT_NE(stereo->inst(), nullptr);
    EXPECT_EQ(check.here().inits, 2);
    clock.setMicros(120'000'000);
    cat.unloadIdle();
    EXPECT_EQ(check.here().deinits, 2);
    EXPECT_EQ(check.breaches(), "");
}

TEST_F(HostContract, AFileReachedThroughALinkIsOneFile) {
    FxCatalog cat{FxCatalog::Empty{}};
    cat.scan(check.folder(), FxCatalog::Effect);
    EXPECT_EQ(check.here().inits, 1);
    // The same file under another name in another folder: nothing is tested or
    // opened again, and its plug-ins are the ones listed already.
    fs::path const other = fs::path(check.folder()).parent_path() / "Instruments";
    fs::create_directories(other);
    fs::create_symlink(check.file(), other / "again.clap");
    std::uint64_t const children = testChildrenStarted();
    auto const results = cat.scan(other.string(), FxCatalog::Instrument);
    EXPECT_EQ(testChildrenStarted(), children);
    ASSERT_EQ(results.size(), 3u);
    for (auto const& r : results)
        EXPECT_EQ(r.problem, "has the same id as a plugin already listed") << r.id;
    cat.effects.clear();
    {
        std::lock_guard lock(loadLock());
        EXPECT_EQ(openPluginFile((other / "again.clap").string()).factory, openPluginFile(check.file()).factory);
        closePluginFile((other / "again.clap").string());  // closes the one file
        EXPECT_FALSE(isPluginFileOpen(check.file()));
    }
    EXPECT_EQ(check.here().inits, 1);
    EXPECT_EQ(check.here().deinits, 1);
    EXPECT_EQ(check.breaches(), "");
}

}  // namespace
