/*
 * Checks that a new project differs from a default-constructed one only in its return effects: the
 * first returns hold the effects of the shared default table in their first slot.
 */
#include <gtest/gtest.h>

#include "DeepCompare.h"
#include "DefaultReturns.h"
#include "plugins/NewProject.h"

using namespace orvl;

TEST(NewProject, ReturnsHoldTheOwnReverbAndDelayAtTheirDefaults) {
    Project const p = newProject();
    std::vector<test::DefaultReturn> const& table = test::defaultReturnTable();
    for (std::size_t r = 0; r < table.size(); ++r) {
        FxSlot const& slot = p.returns[r].fx[0];
        EXPECT_EQ(slot.id, table[r].id);
        EXPECT_EQ(slot.name, table[r].name);
        EXPECT_EQ(slot.values, table[r].values) << table[r].id;
        EXPECT_TRUE(p.returns[r].fx[1].empty());
    }
    EXPECT_TRUE(p.returns[2].fx[0].empty());
    EXPECT_TRUE(p.returns[3].fx[0].empty());
}

// Only the effects differ from the model's defaults.
TEST(NewProject, IsThePlainProjectButForTheReturnEffects) {
    Project p = newProject();
    // Once every return's effects are cleared, any difference left is an unwanted one.
    for (FxReturn& r : p.returns)
        r.fx = {};
    Project const plain;
    EXPECT_TRUE(test::sameProject(p, plain));
}
