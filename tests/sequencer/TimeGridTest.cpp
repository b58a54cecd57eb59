#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "sequencer/TimeGrid.h"

using namespace orvl;

namespace {

// Every grid is the note value its name says: 1/N of a whole note, two
// thirds of it for a triplet; off and numbers that are no choice step by nothing.
TEST(TimeGrid, EachChoiceIsTheNoteValueItsNameSays) {
    EXPECT_STREQ(timeCorrectLabel(0), "OFF");
    EXPECT_EQ(timeCorrectTicks(0), 0u);
    for (int choice = 1; choice < kTimeCorrectChoices; ++choice) {
        std::string const label = timeCorrectLabel(choice);
        ASSERT_EQ(label.rfind("1/", 0), 0u) << label;
        bool const triplet = label.back() == 'T';
        long const n = std::strtol(label.c_str() + 2, nullptr, 10);
        ASSERT_GT(n, 0) << label;
        std::uint32_t const whole = 4 * kTicksPerQuarter;
        std::uint32_t const expected = triplet ? whole * 2 / (3 * static_cast<std::uint32_t>(n)) : whole / static_cast<std::uint32_t>(n);
        EXPECT_EQ(timeCorrectTicks(choice), expected) << label;
        if (choice > 1) {
            EXPECT_LT(timeCorrectTicks(choice), timeCorrectTicks(choice - 1)) << "finer as the choice grows: " << label;
        }
    }
    for (int outside : {-1, kTimeCorrectChoices, 100}) {
        EXPECT_EQ(timeCorrectTicks(outside), 0u) << outside;
        EXPECT_STREQ(timeCorrectLabel(outside), "") << outside;
    }
    EXPECT_EQ(kSixteenthTicks, timeCorrectTicks(3));
    EXPECT_STREQ(timeCorrectLabel(3), "1/16");
}

}  // namespace
