// Every stock description against its golden text: a moved index, a changed
// id, default, step, text or page shows as a diff.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Conformance.h"
#include "DescriptionGolden.h"
#include "StockProbe.h"

namespace orvl::fx::test {
namespace {

// Runs once per registered entry; the parameter is the entry's name, from which the test looks up
// the description.
class StockDescription : public ::testing::TestWithParam<std::string> {};

TEST_P(StockDescription, MatchesItsGolden) {
    EffectDef const* def = entryDef(GetParam());
    // Stops the test before the pointer is dereferenced when the name finds no description.
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE(matchesDescription(*def));
}

// The entry's name doubles as the test's name, so it has to be unique and hold only letters,
// digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Every, StockDescription, ::testing::ValuesIn(stockEntries()),
                         [](::testing::TestParamInfo<std::string> const& info) { return info.param; });
// Until the first family lands there is no stock entry to run it on.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StockDescription);

TEST(StockDescriptionGolden, TheProbeMatchesItsGolden) {
    EXPECT_TRUE(matchesDescription(orvl::test::stockProbeDef()));
}

TEST(StockDescriptionGolden, MovedIndicesAndIdsShow) {
    EffectDef const& probe = orvl::test::stockProbeDef();
    std::string const golden = readGolden(goldenPath(probe.id));
    // Against an empty golden every edit would count as a difference, so the cases would fail over
    // their texts and hide the real cause.
    ASSERT_FALSE(golden.empty());
    struct Case {
        char const* change;
        void (*edit)(EffectDef&);
        std::vector<char const*> shown;  // in the failure's text
    } const cases[] = {
        {"two parameters swapped", [](EffectDef& d) { std::swap(d.params[1], d.params[2]); },
         {"line 6", "- param 1 DRIVE", "+ param 1 TONE", "line 7"}},
        {"another id", [](EffectDef& d) { d.id = "orvelin.stock.kit-probe2"; },
         {"line 1", "- id orvelin.stock.kit-probe", "+ id orvelin.stock.kit-probe2"}},
        {"a page reordered", [](EffectDef& d) { std::swap(d.pages[0].params[0], d.pages[0].params[1]); },
         {"- page Main: 0 1 2 4 5 6 3 7", "+ page Main: 1 0 2 4 5 6 3 7"}},
        {"a new default", [](EffectDef& d) { d.params[0].def = 0.5f; }, {"+ param 0 MIX: default 0.5", "| 50% |"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.change);
        // The edit works on a copy, so the shared probe description stays as it is for the next
        // case.
        EffectDef def = probe;
        c.edit(def);
        ::testing::AssertionResult const r = sameDescription(def, golden);
        ASSERT_FALSE(r);
        for (char const* s : c.shown)
            EXPECT_NE(std::string(r.message()).find(s), std::string::npos) << s << " in:\n" << r.message();
    }
}

}  // namespace
}  // namespace orvl::fx::test
