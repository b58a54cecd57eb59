// The program formats' names and file extensions.

#include "files/legacy/ProgramFile.h"

#include <gtest/gtest.h>

#include <string>

namespace orvl {
namespace {

// Checks the name and extension given for each program format, and the state of a ProgramFile that
// nobody has filled in.
TEST(ProgramFormats, NamesAndExtensions) {
    // The formats are given as numbers, so reordering the enum would fail the test. Values past 3
    // get "?" and ".PGM".
    struct Case {
        int format;
        char const* name;
        char const* ext;
    } const cases[] = {
        {0, "MPC (.xpm)", ".xpm"}, {1, "MPC2000XL", ".PGM"},  {2, "MPC3000", ".PGM"},
        {3, "MPC1000/2500", ".PGM"}, {4, "?", ".PGM"},        {200, "?", ".PGM"},
    };
    for (Case const& c : cases) {
        auto const f = static_cast<ProgramFormat>(c.format);
        EXPECT_EQ(std::string(programFormatName(f)), c.name) << c.format;
        EXPECT_EQ(std::string(programFormatExt(f)), c.ext) << c.format;
    }
}

TEST(ProgramFormats, AFreshReadResultIsAFailureOfNoFormat) {
    // ok starts as false, so a result returned before anything was read counts as a failure.
    ProgramFile const f;
    EXPECT_FALSE(f.ok);
    EXPECT_EQ(f.format, ProgramFormat::None);
    EXPECT_TRUE(f.project.programs.empty());
    EXPECT_EQ(f.project.name, "New Project");
    EXPECT_FALSE(f.lowMemory);
    EXPECT_EQ(f.audio.max_load_factor(), 1.0f);
}

}  // namespace
}  // namespace orvl
