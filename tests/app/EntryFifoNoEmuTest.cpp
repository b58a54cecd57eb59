// The program itself given a FIFO for its project file: the start fails with
// the load's line instead of waiting on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "FifoWatch.h"
#include "TempRoots.h"

namespace orvl::test {
namespace {

TEST(EntryRun, AProjectFileThatIsAFifoEndsTheStartWithTheLoadsLine) {
    TempDir dir;
    std::string const folder = dir.path().string();
    struct Case {
        char const* file;
        std::string line;
    } const cases[] = {
        {"song.orvl", "\nload: cannot open\n"},
        {"song.xpj", "\nimport: xml parse failed\n"},
    };
    for (Case const& c : cases) {
        std::string const fifo = folder + "/" + c.file;
        ASSERT_TRUE(makeFifo(fifo));
        ChildRun run(folder, headlessEnv(folder), {fifo});
        EXPECT_EQ(run.wait(), 1) << c.file << "\n" << run.log();
        EXPECT_NE(run.log().find(c.line), std::string::npos) << c.file << "\n" << run.log();
    }
}

}  // namespace
}  // namespace orvl::test
