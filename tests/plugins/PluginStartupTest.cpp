/*
 * Runs the plug-in start-up from end to end against temporary folders. The single test first fills
 * a test cache through a separate catalogue, then lets startPlugins scan the same files into the
 * shared FxCatalog. It checks the log, the count of test children and which copies remain on disk.
 * The folders, environment variables and test limits must be set before startPlugins runs, and the
 * shared state is put back at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "Emulation.h"
#include "plugins/FxCatalog.h"
#include "plugins/PluginLoading.h"
#include "plugins/PluginStartup.h"
#include "plugins/TestCache.h"
#include "plugins/TestRunner.h"
#include "support/TempRoots.h"

using namespace orvl;
namespace fs = std::filesystem;

namespace {

std::string fixture(char const* name) { return std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/" + name + ".clap"; }

// Sets or clears an environment variable for the object's life.
class EnvVar {
public:
    // Keeps the name as a bare pointer, so it must outlive the object; the callers here pass
    // literals. The old value is copied into a string before the change, because setenv may
    // invalidate what getenv returned.
    EnvVar(char const* name, std::optional<std::string> const& value) : name_(name) {
        if (char const* v = std::getenv(name))
            old_ = v;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~EnvVar() {
        // A variable that was unset before is unset again, not left behind as an empty one.
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    char const* name_;
    std::optional<std::string> old_;
};

TEST(StartPlugins, ScansTheSetFoldersIntoTheCacheAndDropsUnusedCopies) {
    ORVL_SKIP_UNDER_EMULATION();  // forked children with alarms and crash handlers
    test::TempRoots roots;
    fs::path const ram = roots.base() / "ram";
    fs::path const card = roots.external() / "Orvelin" / "FX";
    fs::create_directories(ram / "FX");
    fs::create_directories(ram / "Instruments");
    fs::create_directories(card);
    fs::copy_file(fixture("orvl_subject_gain"), ram / "FX" / "plain.clap");
    // Only plain.clap has a twin on the card. That is what later allows its copy in RAM to be
    // deleted.
    fs::copy_file(fixture("orvl_subject_gain"), card / "plain.clap");
    fs::copy_file(fixture("orvl_subject_loud"), ram / "Instruments" / "loud.clap");
    EnvVar plugins("ORVL_PLUGINS_DIR", std::nullopt);
    EnvVar fx("ORVL_FX_DIR", (ram / "FX").string());
    EnvVar instruments("ORVL_INSTRUMENTS_DIR", (ram / "Instruments").string());
    EnvVar processes("ORVL_PROCESSES_DIR", std::nullopt);
    TestLimits const old = testLimits();
    TestLimits quick = old;
    quick.unloadPauseMs = 0;
    setTestLimits(quick);
    std::string const cache = (roots.internal() / "Orvelin" / "plugin-tests.cache").string();

    // An earlier start tested both files; this one finds them unchanged.
    setPluginTestCache(cache);
    {
        // This catalogue is separate from FxCatalog::get() and ends with the scope, so the results
        // reach the later start through the cache file alone.
        FxCatalog earlier(FxCatalog::Empty{});
        testing::internal::CaptureStderr();
        earlier.scanPluginFolder((ram / "FX").string());
        earlier.scanPluginFolder((ram / "Instruments").string());
        testing::internal::GetCapturedStderr();
    }
    {
        // The lock is held just for the close; the inner scope releases it before startPlugins
        // runs.
        std::lock_guard lock(loadLock());
        closePluginFile((ram / "FX" / "plain.clap").string());
    }
    setPluginTestCache("");

    FxCatalog& cat = FxCatalog::get();
    std::size_t const builtinFx = cat.effects.size(), refused = cat.refused.size();
    // Read before the start and compared after it: an equal count proves that both results came
    // from the cache and no file was tested again.
    std::uint64_t const children = testChildrenStarted();
    testing::internal::CaptureStderr();
    startPlugins(1.25, roots.internal().string());
    std::string const log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(testChildrenStarted(), children);
    EXPECT_EQ(testcache::gPath, cache);
    EXPECT_TRUE(fs::exists(cache));

    std::string const want[] = {
        "[orvelin] plugins: scanning " + (ram / "FX").string() + "\n",
        "[orvelin] plugins: plain.clap test.subject.plain: listed\n",
        "[orvelin] plugins: scanning " + (ram / "Instruments").string() + "\n",
        "[orvelin] plugins: loud.clap test.subject.loud: outputs runaway levels (peak 100)\n",
        // Listed from its kept list, not loaded: the card holds the file.
        "[clap] plain.clap: not in use, its copy in RAM deleted (back from the card when used)\n",
        "[orvelin] plugin folders: ",
    };
    // The search resumes after each match, so the lines must come in this order, though others may
    // lie between them. A miss leaves the position alone, and the remaining lines are still
    // checked.
    std::size_t at = 0;
    for (std::string const& line : want) {
        std::size_t const found = log.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << "\nin\n" << log;
        if (found != std::string::npos)
            at = found + line.size();
    }
    // The last wanted text stops before the measured seconds, which vary, so the fixed end of that
    // line is looked for separately.
    EXPECT_NE(log.find(" s (splash up 1.25 s after start)\n", at), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(ram / "FX" / "plain.clap"));
    EXPECT_TRUE(fs::exists(card / "plain.clap"));
    ASSERT_EQ(cat.effects.size(), builtinFx + 1);
    EXPECT_EQ(cat.effects.back()->id, "test.subject.plain");

    // The catalogue is shared by the whole process. Entries are appended, so cutting both lists to
    // their earlier lengths removes just what this test added.
    cat.effects.resize(builtinFx);
    cat.refused.resize(refused);
    setPluginTestCache("");
    setTestLimits(old);
}

}  // namespace
