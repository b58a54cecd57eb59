#include <gtest/gtest.h>

#include <string>

#include "plugins/TestProcedures.h"
#include "plugins/TestRunner.h"

using namespace orvl;

namespace {

std::string fixture(char const* name) { return std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/" + name + ".clap"; }

TEST(TestProcedures, PresetListing) {
    EXPECT_EQ(listPresets(fixture("orvl_fixture_kinds")),
              "PRESET\t1\t\tshared\tShared\tkeys\ttest.kinds.synth test.kinds.page\n");
    EXPECT_STREQ(testStage, "listing its presets");
    testStage = "starting";
    // Files that don't load, or have no preset factory, list nothing.
    EXPECT_EQ(listPresets(fixture("orvl_fixture_noentry")), "");
    EXPECT_EQ(listPresets(fixture("orvl_fixture_strict")), "");
    EXPECT_EQ(listPresets("/nonexistent/x.clap"), "");
    EXPECT_EQ(reportField("a\tb\nc\rd"), "a b c d");
}

}  // namespace

namespace {

TEST(TestProcedures, PresetListingInAChild) {
    TestProcedure old = setTestProcedure([](std::string const& file, FxCatalog::Kind) { return listPresets(file); });
    std::string problem;
    std::string report = forkTest(fixture("orvl_fixture_kinds"), FxCatalog::PresetList, problem);
    setTestProcedure(old);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(report, "PRESET\t1\t\tshared\tShared\tkeys\ttest.kinds.synth test.kinds.page\n");
}

}  // namespace
