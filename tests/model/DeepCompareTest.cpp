// The deep compare the other tests lean on: it must name real differences
// and must not raise its own cross-check against the model's == for values
// that only differ from themselves (NaN).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "DeepCompare.h"

namespace orvl {
namespace {

// Builds one small project, copies it, lets each table row edit either side, and checks what
// test::sameProject reports. Rows with an empty want must compare as the same; the others must
// fail with a message that starts with the edited field's path. The NaN and minus zero rows can't
// be settled by ==, which calls a NaN unequal to itself and 0 equal to -0.
TEST(DeepCompare, NamesTheFirstDifferenceAndToleratesOnlyIdenticalNaNs) {
    float const nan = std::nanf("");
    float const otherNan = std::nanf("7");
    struct Case {
        char const* name;
        std::function<void(Project&)> left, right;
        char const* want;  // empty: the same
    } const cases[] = {
        {"untouched copies", [](Project&) {}, [](Project&) {}, ""},
        {"a NaN on both sides", [&](Project& p) { p.programs[0].pads[3].layers[0].gain = nan; },
         [&](Project& p) { p.programs[0].pads[3].layers[0].gain = nan; }, ""},
        {"a NaN in the main level", [&](Project& p) { p.mainLevel = nan; }, [&](Project& p) { p.mainLevel = nan; }, ""},
        {"NaNs of other payloads", [&](Project& p) { p.programs[0].pads[3].layers[0].gain = nan; },
         [&](Project& p) { p.programs[0].pads[3].layers[0].gain = otherNan; }, "programs[0].pads[3].layers[0].gain: "},
        {"minus zero", [](Project& p) { p.programs[0].level = 0.0f; }, [](Project& p) { p.programs[0].level = -0.0f; },
         "programs[0].level: 0 vs -0"},
        {"a note's velocity", [](Project& p) { p.sequences[0].tracks[0].events[0].v = 90; }, [](Project&) {},
         "sequences[0].tracks[0].events[0].v: 90 vs 100"},
    };
    for (auto const& c : cases) {
        Project a;
        // The NaN rows write to pads[3].layers[0], so that layer must exist before they run.
        a.addProgram("Kit", ProgramType::Drum).pads[3].layers.resize(1);
        Sequence& s = a.addSequence("Seq");
        s.tracks.emplace_back().events.emplace_back().v = 100;
        // Copied before the edits, so the row's functions alone make the two sides differ.
        Project b = a;
        c.left(a);
        c.right(b);
        ::testing::AssertionResult const r = test::sameProject(a, b);
        if (std::string(c.want).empty()) {
            EXPECT_TRUE(r) << c.name;
        } else {
            EXPECT_FALSE(r) << c.name;
            // rfind from position 0 can match only at the start, so a want ending in a colon and
            // space leaves the printed NaN values open.
            EXPECT_EQ(std::string(r.message()).rfind(c.want, 0), 0u) << c.name << ": " << r.message();
        }
    }
}

}  // namespace
}  // namespace orvl
