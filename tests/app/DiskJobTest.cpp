/*
 * Checks how failedText joins an action and a reason: the reason's first letter is lowered, a full
 * stop is added only where none ends it, and an empty reason drops the colon.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/App.h"
#include "screens/DiskJob.h"

namespace orvl {
namespace {

TEST(FailedText, KeepsOneFullStopAndLowersTheFirstLetter) {
    struct Case {
        char const* why;
        char const* text;
    } const cases[] = {
        {"", "Save failed."},
        {"Disk full.", "Save failed: disk full."},
        {"Disk full", "Save failed: disk full."},
        {"Wait..", "Save failed: wait.."},
        {".", "Save failed: ."},
    };
    for (Case const& c : cases)
        EXPECT_EQ(failedText("Save", c.why), c.text) << c.why;
}

}  // namespace
}  // namespace orvl
