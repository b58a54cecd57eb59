/*
 * Checks the procedures for listing presets, unloading a file and testing plug-in pages. The
 * listing is first called directly; after that, each procedure is set as the one forkTest runs in
 * a child, and its report must arrive with no problem text. The procedure, the limits and the
 * cache path are shared by the whole process, so each test puts back what it changed.
 */
#include <gtest/gtest.h>

#include "Emulation.h"

#include <string>

#include "plugins/TestCache.h"
#include "plugins/TestProcedures.h"
#include "plugins/TestRunner.h"
#include "support/TempRoots.h"

using namespace orvl;

namespace {

std::string fixture(char const* name) { return std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/" + name + ".clap"; }

TEST(TestProcedures, PresetListing) {
    // Fields are split by tabs and an empty one keeps its place, as the third does here. The last
    // field holds the ids of the plug-ins, split by spaces.
    EXPECT_EQ(listPresets(fixture("orvl_fixture_kinds")),
              "PRESET\t1\t\tshared\tShared\tkeys\ttest.kinds.synth test.kinds.page\n");
    EXPECT_STREQ(testStage, "listing its presets");
    testStage = "starting";
    // Files that don't load, or have no preset factory, list nothing.
    EXPECT_EQ(listPresets(fixture("orvl_fixture_noentry")), "");
    EXPECT_EQ(listPresets(fixture("orvl_fixture_strict")), "");
    EXPECT_EQ(listPresets("/nonexistent/x.clap"), "");
    // Tabs and line ends become spaces, one for one, since inside a field they would split it or
    // end the line.
    EXPECT_EQ(reportField("a\tb\nc\rd"), "a b c d");
}

}  // namespace

namespace {

TEST(TestProcedures, PresetListingInAChild) {
    ORVL_SKIP_UNDER_EMULATION();
    // The lambda drops the kind, so listPresets runs whatever kind forkTest is given.
    TestProcedure old = setTestProcedure([](std::string const& file, FxCatalog::Kind) { return listPresets(file); });
    std::string problem;
    std::string report = forkTest(fixture("orvl_fixture_kinds"), FxCatalog::PresetList, problem);
    setTestProcedure(old);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(report, "PRESET\t1\t\tshared\tShared\tkeys\ttest.kinds.synth test.kinds.page\n");
}

}  // namespace

namespace {

TEST(TestProcedures, UnloadTestLoadsRunsAndUnloadsTwice) {
    ORVL_SKIP_UNDER_EMULATION();
    TestLimits old = testLimits(), quick = old;
    quick.unloadPauseMs = 0;
    setTestLimits(quick);
    // A file that doesn't load is a finished test with a FILE line, not a problem: the child
    // itself ended well.
    struct Case {
        char const* fixture;
        char const* report;
    } const cases[] = {
        {"orvl_fixture_strict", "UNLOAD OK\n"},
        {"orvl_fixture_kinds", "UNLOAD OK\n"},
        {"orvl_fixture_noentry", "FILE didn't load for the unload test\n"},
        {"orvl_fixture_failinit", "FILE didn't load for the unload test\n"},
    };
    TestProcedure oldProcedure =
        setTestProcedure([](std::string const& file, FxCatalog::Kind) { return testUnload(file); });
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string problem;
        EXPECT_EQ(forkTest(fixture(c.fixture), FxCatalog::UnloadTest, problem), c.report);
        EXPECT_EQ(problem, "");
    }
    // A crash while shutting down: the file stays loaded once used.
    test::TempDir dir;
    setPluginTestCache((dir / "plugin-tests.cache").string());
    testing::internal::CaptureStderr();
    // The path finds the file, while the last argument is the name that the log line shows.
    bool passes = passesUnloadTest(fixture("orvl_fixture_unloadcrash"), "1-aa", "crashy.clap");
    std::string err = testing::internal::GetCapturedStderr();
    setPluginTestCache("");
    EXPECT_FALSE(passes);
    // The capture holds both the crash report with its stage and the verdict line, which takes in
    // the problem text from the child.
    EXPECT_NE(err.find("while shutting the file down (unload test)"), std::string::npos) << err;
    EXPECT_NE(err.find("[clap] crashy.clap: stays loaded once used (its unload test crashed while being tested)\n"),
              std::string::npos);
    setTestProcedure(oldProcedure);
    setTestLimits(old);
}

}  // namespace

namespace {

// Unlike the unload test, the page test writes no FILE line for a file that fails to start; its
// report is just empty.
TEST(TestProcedures, PageTestInAChild) {
    ORVL_SKIP_UNDER_EMULATION();
    TestProcedure old = setTestProcedure([](std::string const& file, FxCatalog::Kind) { return testPages(file); });
    struct Case {
        char const* fixture;
        char const* report;
    } const cases[] = {
        {"orvl_fixture_kinds", "OK test.kinds.page\n"},  // only the plug-in with a page
        {"orvl_fixture_strict", ""},
        {"orvl_fixture_failinit", ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.fixture);
        std::string problem;
        EXPECT_EQ(forkTest(fixture(c.fixture), FxCatalog::PageTest, problem), c.report);
        EXPECT_EQ(problem, "");
    }
    setTestProcedure(old);
}

}  // namespace
