#include <gtest/gtest.h>

#include "model/Project.h"

using namespace orvl;

TEST(Project, NewProjectCountsIdsFromOne) {
    Project p;
    EXPECT_EQ(p.lastId, 0u);
    EXPECT_EQ(p.addProgram("Kit", ProgramType::Drum).id, 1u);
    EXPECT_EQ(p.addSequence("Seq").id, 2u);
}
