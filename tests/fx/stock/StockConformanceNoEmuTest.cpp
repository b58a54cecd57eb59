// Every registered stock effect, and the test-only probe, through the whole
// conformance run: four rates, four block sizes, every parameter at 0, its
// default and 1 under loud noise. Too slow under emulation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Conformance.h"
#include "StockProbe.h"

namespace orvl::fx::test {
namespace {

struct Subject {
    std::string entry;
    EffectDef const* def;
    long stockValues;
};

std::vector<Subject> subjects() {
    std::vector<Subject> out;
    for (std::string const& entry : stockEntries())
        out.push_back({entry, entryDef(entry), -1});
    EffectDef const& probe = orvl::test::stockProbeDef();
    out.push_back({orvl::test::stockProbeEntry(), &probe, static_cast<long>(probe.params.size())});
    return out;
}

class StockConformanceRun : public ::testing::TestWithParam<Subject> {};

TEST_P(StockConformanceRun, Conforms) {
    Subject const& s = GetParam();
    ASSERT_NE(s.def, nullptr) << s.entry;
    Conformance run;
    run.entry = s.entry;
    run.stockValues = s.stockValues;
    std::vector<std::string> const problems = conformanceProblems(*s.def, run);
    std::string list;
    for (std::string const& p : problems)
        list += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << s.entry << ":" << list;
}

INSTANTIATE_TEST_SUITE_P(Every, StockConformanceRun, ::testing::ValuesIn(subjects()),
                         [](::testing::TestParamInfo<Subject> const& info) { return info.param.entry; });

}  // namespace
}  // namespace orvl::fx::test
