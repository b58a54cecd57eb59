// The openers by screen kind that the families fill.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeScreenHost.h"
#include "screens/ScreenRegistry.h"

namespace orvl::test {
namespace {

TEST(ScreenRegistry, AnOpenerRunsWithItsArgumentsAndAnEmptyOneClearsTheKind) {
    FakeScreenHost host;
    ScreenRegistry& r = host.registry;
    EXPECT_FALSE(r.has(ScreenId::qlinks));
    EXPECT_FALSE(host.open(ScreenId::qlinks, {.value = 3}));
    std::vector<std::string> seen;
    r.set(ScreenId::qlinks, [&seen](ScreenHost&, OpenArgs const& a) {
        seen.push_back(std::to_string(a.value) + (a.flag ? " flag" : ""));
    });
    r.set(ScreenId::programEdit, [&seen](ScreenHost&, OpenArgs const& a) {
        seen.push_back(a.purpose == OpenArgs::Purpose::remove ? "remove" : "other");
    });
    EXPECT_TRUE(host.open(ScreenId::qlinks, {.value = -1}));
    EXPECT_TRUE(host.open(ScreenId::qlinks, {.value = 2, .flag = true}));
    EXPECT_TRUE(host.open(ScreenId::programEdit, {.purpose = OpenArgs::Purpose::remove}));
    EXPECT_FALSE(host.open(ScreenId::programSave));
    EXPECT_EQ(seen, (std::vector<std::string>{"-1", "2 flag", "remove"}));
    r.set(ScreenId::qlinks, {});
    EXPECT_FALSE(r.has(ScreenId::qlinks));
    EXPECT_FALSE(host.open(ScreenId::qlinks));
}

TEST(ScreenRegistry, AnOpenerMayReplaceItsOwnEntryWhileItRuns) {
    FakeScreenHost host;
    int first = 0, second = 0;
    host.registry.set(ScreenId::flexBeat, [&](ScreenHost& h, OpenArgs const&) {
        ++first;
        h.screens().set(ScreenId::flexBeat, [&second](ScreenHost&, OpenArgs const&) { ++second; });
    });
    EXPECT_TRUE(host.open(ScreenId::flexBeat));
    EXPECT_TRUE(host.open(ScreenId::flexBeat));
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 1));
}

}  // namespace
}  // namespace orvl::test
