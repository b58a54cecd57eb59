/*
 * Checks when a plug-in file is opened, kept, let go, deleted and fetched again. Tests work on
 * copies of fixture files in a temporary folder, with a clock that moves only when they set it.
 * Most records start as a bare id and path: inst() loads them, unloadIdle() lets them go by age,
 * and dropUnusedFiles() removes copies that the card can supply again. The fixture libraries count
 * their own entry calls and rule breaches, and the tests read those counters through a handle of
 * their own.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "Emulation.h"
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "plugins/ClapFx.h"
#include "plugins/ClapProcess.h"
#include "plugins/FxCatalog.h"
#include "plugins/PluginLoading.h"

using namespace orvl;
namespace fs = std::filesystem;

namespace {

std::string fixture(char const* name) { return std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/" + name + ".clap"; }

// Stands still between writes to ms, so a test can put an age exactly on either side of a limit.
class FakeClock final : public Clock {
public:
    std::uint32_t ms = 0;
    // Widened before the multiplication, which would wrap in 32 bits for the large times used by
    // the wrap test.
    std::uint64_t nowMicros() const override { return std::uint64_t{ms} * 1000; }
};

// A fresh folder per test, a clock the test drives, and the fixture
// counters of one loaded copy of a plug-in file.
class PluginLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp puts the chosen name in place of the X characters.
        char tmpl[] = "/tmp/orvl-plugins-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        setHostClock(&clock);
    }
    void TearDown() override {
        // The clock is a member of this fixture, so the host must stop using it before the fixture
        // is destroyed.
        setHostClock(nullptr);
        // The test body has ended by now, so its catalogues are gone and the counter pointers are
        // no longer read when the code may be unmapped.
        for (void* h : handles)
            ::dlclose(h);
        // With an error code, a failed clean-up does not throw.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Creates the missing parent folders and replaces an older copy. It returns the target path so
    // that a call can initialise a variable directly.
    std::string copyOf(char const* name, std::string const& to) {
        fs::create_directories(fs::path(to).parent_path());
        fs::copy_file(fixture(name), to, fs::copy_options::overwrite_existing);
        return to;
    }
    // Keeps the file's code loaded for the test, so its counters survive the
    // host closing it.
    int* counter(std::string const& path, char const* name) {
        // Opening a library that is already loaded yields the same copy with the same variables,
        // so the pointer returned here sees the counts that the host's own calls cause.
        void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(h, nullptr) << ::dlerror();
        if (!h)
            return nullptr;
        handles.push_back(h);
        return static_cast<int*>(::dlsym(h, name));
    }
    // Makes a record without opening its file; that is left to the first inst(). The returned
    // reference survives later calls, since the catalogue holds its records by pointer.
    FxPlugin& add(FxCatalog& cat, char const* id, std::string const& path) {
        auto rec = std::make_unique<FxPlugin>();
        rec->id = id;
        rec->name = id;
        rec->path = path;
        rec->unloadable = true;
        cat.effects.push_back(std::move(rec));
        return *cat.effects.back();
    }

    std::string root;
    FakeClock clock;
    std::vector<void*> handles;
};

}  // namespace

// Two plug-ins share one file here. The entry must be initialised once for both, and deinitialised
// only after the second has been let go.
TEST_F(PluginLoading, IdleForTenSecondsLetsGoAndTheFileClosesWithItsLastPlugin) {
    std::string const path = copyOf("orvl_fixture_strict", root + "/ram/strict.clap");
    int* inits = counter(path, "fixture_entry_inits");
    int* deinits = counter(path, "fixture_entry_deinits");
    int* breaches = counter(path, "fixture_breaches");
    ASSERT_TRUE(inits && deinits && breaches);

    FxCatalog cat{FxCatalog::Empty{}};
    FxPlugin& fx = add(cat, "test.strict.fx", path);
    FxPlugin& mono = add(cat, "test.strict.mono", path);
    clock.ms = 1000;
    ASSERT_NE(fx.inst(), nullptr);
    ASSERT_NE(mono.inst(), nullptr);
    EXPECT_EQ(*inits, 1);

    struct Step {
        std::uint32_t at;
        int monoUsers;
        bool fxLoaded, monoLoaded;
        int deinits;
    };
    // The rows build on each other. Both plug-ins were last asked for at 1000, so the second row
    // is the first at which fx is old enough. The last row comes 1 ms after the third, so only the
    // missing user can explain why mono goes.
    Step const steps[] = {
        {1000 + 9999, 0, true, true, 0},    // used 9,999 ms ago: kept
        {1000 + 10000, 1, false, true, 0},  // 10,000 ms: let go, unless running in a rack
        {1000 + 50000, 1, false, true, 0},  // a user keeps it however long ago it was asked for
        {1000 + 50001, 0, false, false, 1}, // the file goes with its last plug-in
    };
    for (Step const& s : steps) {
        clock.ms = s.at;
        // Set by hand, in place of a running instance that would count itself.
        mono.users = s.monoUsers;
        cat.unloadIdle();
        EXPECT_EQ(fx.loaded.load(), s.fxLoaded) << s.at;
        EXPECT_EQ(mono.loaded.load(), s.monoLoaded) << s.at;
        EXPECT_EQ(fx.instance != nullptr, s.fxLoaded) << s.at;
        EXPECT_EQ(*deinits, s.deinits) << s.at;
    }
    // The factory belongs to the closed file, so a pointer kept here would dangle.
    EXPECT_EQ(fx.factory, nullptr);
    EXPECT_EQ(fx.memBytes.load(), 0u);

    ASSERT_NE(fx.inst(), nullptr);  // loads again on its next use
    // One init for the first load and one for the reload. The test's own handle keeps the library
    // mapped, so the count carries on from 1.
    EXPECT_EQ(*inits, 2);
    EXPECT_EQ(*breaches, 0) << static_cast<char const*>(::dlsym(handles[0], "fixture_last_breach"));
}

// Ages are differences of 32-bit times and must be taken modulo 2^32: 0x10 - 0xFFFFFFF0 is 0x20,
// or 32 ms. Comparing the two times directly would make the later one look older.
TEST_F(PluginLoading, LastUseAgesAcrossTheClocksWrap) {
    std::string const path = copyOf("orvl_fixture_strict", root + "/ram/strict.clap");
    FxCatalog cat{FxCatalog::Empty{}};
    FxPlugin& fx = add(cat, "test.strict.fx", path);
    clock.ms = 0xFFFFFFF0u;
    ASSERT_NE(fx.inst(), nullptr);
    clock.ms = 0x10u;  // 32 ms later, past the wrap
    cat.unloadIdle();
    EXPECT_TRUE(fx.loaded.load());
    // The sum wraps to 9984, yet the age is still exactly 10,000 ms, so the plug-in goes.
    clock.ms = 0xFFFFFFF0u + 10000u;
    cat.unloadIdle();
    EXPECT_FALSE(fx.loaded.load());
}

TEST_F(PluginLoading, BrokenFilesFailOnceWithoutInitUntilLetGo) {
    struct Case {
        char const* file;
        bool hasCounter;
        int initsPerOpen;
    };
    Case const cases[] = {
        {"orvl_fixture_noentry", true, 0},
        {"orvl_fixture_oldabi", true, 0},  // a 0.x entry is never called
        {"orvl_fixture_failinit", true, 1},
        {"orvl_fixture_missing", false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = root + "/ram/" + c.file + ".clap";
        int* inits = nullptr;
        // The missing file is deliberately not copied, so its path leads nowhere and there is no
        // library to count calls in.
        if (c.hasCounter) {
            copyOf(c.file, path);
            inits = counter(path, "fixture_entry_inits");
            ASSERT_NE(inits, nullptr);
        }
        FxCatalog cat{FxCatalog::Empty{}};
        FxPlugin& rec = add(cat, "test.broken", path);
        clock.ms = 5;
        EXPECT_EQ(rec.inst(), nullptr);
        EXPECT_EQ(rec.inst(), nullptr);  // not tried again
        // A failed load also counts as loaded. That keeps the second inst() from opening the file
        // again, and it lets unloadIdle clear the failure after the usual 10,000 ms.
        EXPECT_TRUE(rec.loaded.load());
        if (inits) {
            EXPECT_EQ(*inits, c.initsPerOpen);
        }
        clock.ms = 5 + 10000;
        cat.unloadIdle();
        EXPECT_FALSE(rec.loaded.load());
        EXPECT_EQ(rec.inst(), nullptr);  // one new attempt after being let go
        if (inits) {
            // The file has been opened twice by now, before and after the release. The entry whose
            // init fails has therefore counted 2, the others 0.
            EXPECT_EQ(*inits, 2 * c.initsPerOpen);
        }
    }
}

TEST_F(PluginLoading, CardCopyIsFoundByTheFirstMatchingFolder) {
    std::string const local = root + "/fx", card = root + "/card/Orvelin/FX";
    copyOf("orvl_fixture_noentry", card + "/a.clap");
    setPluginSource(local, card);
    setPluginSource(local, root + "/elsewhere");  // later sources are not tried
    struct Case {
        std::string path;
        std::string want;
    };
    // Only a.clap exists on the card. The folder has to match as a whole name, so /fxx does not
    // count as lying in /fx, and a path that names only the folder has no copy.
    Case const cases[] = {
        {local + "/a.clap", card + "/a.clap"},
        {local + "/b.clap", ""},
        {root + "/fxx/a.clap", ""},
        {local + "/", ""},
        {local, ""},
    };
    std::lock_guard lock(loadLock());
    for (Case const& c : cases)
        EXPECT_EQ(cardCopyOf(c.path), c.want) << c.path;
}

TEST_F(PluginLoading, UnusedCopiesAreDeletedAndComeBackFromTheCard) {
    std::string const local = root + "/ram", card = root + "/card";
    std::string const path = copyOf("orvl_fixture_strict", local + "/strict.clap");
    copyOf("orvl_fixture_strict", card + "/strict.clap");
    setPluginSource(local, card);
    FxCatalog cat{FxCatalog::Empty{}};
    FxPlugin& fx = add(cat, "test.strict.fx", path);

    // Nothing has loaded the file yet and the card holds the same name, so the local copy can go.
    cat.dropUnusedFiles();
    EXPECT_FALSE(fs::exists(path));
    clock.ms = 100;
    // The local file is gone, so this load first has to bring it back from the card.
    EXPECT_NE(fx.inst(), nullptr);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".new"));
    cat.dropUnusedFiles();  // loaded: kept
    EXPECT_TRUE(fs::exists(path));
    clock.ms = 100 + 10000;
    cat.unloadIdle();
    EXPECT_FALSE(fx.loaded.load());
    EXPECT_FALSE(fs::exists(path));  // let go of, and the card has it
}

TEST_F(PluginLoading, AFolderThatIsItsOwnCardCopyIsNeverDeleted) {
    // The user's only copy: the plug-in folder is the card folder itself.
    std::string const folder = root + "/card/Orvelin/FX";
    std::string const path = copyOf("orvl_fixture_strict", folder + "/strict.clap");
    // The card copy of each file is then the file itself, and deleting the local copy would delete
    // both.
    setPluginSource(folder, folder);
    fs::create_directories(root + "/link");
    fs::create_directory_symlink(folder, root + "/link/FX");
    // The two paths now differ as text but lead to one file, so comparing the strings would not be
    // enough to protect it.
    setPluginSource(root + "/link/FX", folder);  // the same folder under another name
    FxCatalog cat{FxCatalog::Empty{}};
    FxPlugin& fx = add(cat, "test.strict.fx", path);
    FxPlugin& viaLink = add(cat, "test.strict.mono", root + "/link/FX/strict.clap");

    // Tries the first of the two ways a file gets deleted; the second is the release of idle
    // plug-ins below.
    cat.dropUnusedFiles();
    EXPECT_TRUE(fs::exists(path));
    clock.ms = 1;
    ASSERT_NE(fx.inst(), nullptr);
    ASSERT_NE(viaLink.inst(), nullptr);
    clock.ms = 1 + 10000;
    cat.unloadIdle();
    EXPECT_FALSE(fx.loaded.load());
    EXPECT_FALSE(viaLink.loaded.load());
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(PluginLoading, LoadNoticeBracketsALoadOnTheCatalogueThread) {
    FxCatalog::get();  // this thread built the catalogue
    std::string const path = copyOf("orvl_fixture_strict", root + "/ram/strict.clap");
    std::vector<std::pair<std::string, bool>> calls;
    setPluginLoadNotice([&](std::string const& name, bool done) { calls.emplace_back(name, done); });
    FxCatalog cat{FxCatalog::Empty{}};
    FxPlugin& fx = add(cat, "test.strict.fx", path);
    EXPECT_NE(fx.inst(), nullptr);
    EXPECT_NE(fx.inst(), nullptr);
    // The callback refers to the local vector, so it is removed before that goes out of scope.
    setPluginLoadNotice({});
    // Two calls of inst() give one pair of notices, because the second finds the plug-in loaded.
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"test.strict.fx", false}, {"test.strict.fx", true}}));
}

// Takes one file through its whole life in order: listing, a run of each plug-in, a settings-only
// process, release and reload. The fixture counts breaches all along, and the total is read once
// at the end.
TEST_F(PluginLoading, TheStrictPluginSeesNoBreachThroughListingRunningUnloadingAndReloading) {
    ORVL_SKIP_UNDER_EMULATION();
    std::string const path = copyOf("orvl_fixture_strict", root + "/ram/strict.clap");
    int* breaches = counter(path, "fixture_breaches");
    int* deinits = counter(path, "fixture_entry_deinits");
    ASSERT_TRUE(breaches && deinits);
    char const* last = static_cast<char const*>(::dlsym(handles[0], "fixture_last_breach"));
    FxCatalog::get();
    FxCatalog cat{FxCatalog::Empty{}};
    {
        // The enclosing block ends the lock with the listing, before anything is run or let go.
        std::lock_guard lock(loadLock());
        OpenPluginFile const& file = openPluginFile(path);
        ASSERT_NE(file.factory, nullptr);
        for (std::uint32_t i = 0; i < file.factory->get_plugin_count(file.factory); ++i) {
            auto rec = listCardPlugin(path, file.factory, *file.factory->get_plugin_descriptor(file.factory, i), 0);
            ASSERT_NE(rec, nullptr);
            rec->unloadable = true;
            cat.effects.push_back(std::move(rec));
        }
    }
    ASSERT_EQ(cat.effects.size(), 2u);
    FxPlugin& fx = *cat.effects[0];
    FxPlugin& mono = *cat.effects[1];
    EXPECT_EQ(fx.name, "Strict FX");
    EXPECT_EQ(fx.vendor, "Fixtures");
    EXPECT_EQ(mono.inChannels, 1u);
    EXPECT_EQ(mono.outChannels, 1u);
    ASSERT_EQ(mono.pages.size(), 1u);  // the remote page keeps the listed ids; the empty one is dropped
    EXPECT_EQ(mono.pages[0].params, (std::vector<std::uint32_t>{3, 0}));
    ASSERT_EQ(fx.params.size(), 3u);   // the hidden parameter is not listed
    EXPECT_EQ(fx.params[0].def, 1.5);  // the fresh instance's value, not the declared default
    ASSERT_EQ(fx.pages.size(), 2u);
    EXPECT_EQ(fx.pages[0].name, "Amp");
    EXPECT_EQ(fx.pages[1].name, "Page 2");
    EXPECT_EQ(fx.text(0, 0.5), "x0.5");

    // Creates and destroys the instance on this thread but processes on another, as CLAP separates
    // its main thread from the audio thread. Stopping belongs to the audio thread too, so it
    // happens before the join. A failed ASSERT leaves only this lambda, and the test goes on.
    auto runOnce = [&](FxPlugin const& plugin) {
        auto running = ClapFx::create(plugin, 48000, 64);
        ASSERT_NE(running, nullptr);
        std::thread render([&] {
            std::vector<float> l(100, 0.5f), r(100, 0.5f);
            running->process(l.data(), r.data(), 100, SongPos{}, nullptr, nullptr);
            running->stopProcessing();
        });
        render.join();
    };
    runOnce(fx);
    runOnce(mono);
    {
        FxSlot slot;
        slot.set(0, 0.5);
        auto process = ClapProcess::create(fx, slot);  // created, given its settings, destroyed unactivated
        ASSERT_NE(process, nullptr);
        std::vector<ProcessResult> out;
        EXPECT_FALSE(process->run(SampleAudio{}, 0, 0, out, {}));  // not a sample process
    }
    clock.ms = 20000;  // listed with lastUse 0: both idle
    cat.unloadIdle();
    EXPECT_FALSE(fx.loaded.load());
    EXPECT_FALSE(mono.loaded.load());
    EXPECT_EQ(*deinits, 1);
    runOnce(fx);  // reloads the file and the catalogue instance
    EXPECT_TRUE(fx.loaded.load());
    EXPECT_EQ(*breaches, 0) << last;
}
