// The program itself given FIFOs for its files: a sample file that is a FIFO
// is left out and the run goes on to its event loop, where the stop signal
// ends it with status 0; a project file that is a FIFO fails the start with
// the load's line.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>

#include "ChildRun.h"
#include "DemoProject.h"
#include "FifoWatch.h"
#include "TempRoots.h"

namespace orvl::test {
namespace {

TEST(EntryRun, ASampleFileThatIsAFifoIsLeftOutAndTheStopSignalEndsTheRun) {
    TempDir dir;
    std::string const folder = dir.path().string();
    std::string error;
    ASSERT_TRUE(writeDemoProject(folder, error)) << error;
    std::filesystem::remove(folder + "/hit.wav");
    ASSERT_TRUE(makeFifo(folder + "/hit.wav"));
    ChildRun run(folder, headlessEnv(folder), {folder + "/" + kDemoFile});
    ASSERT_TRUE(run.waitForLine("[orvelin] entering event loop\n")) << run.log();
    ::kill(run.pid(), SIGINT);
    EXPECT_EQ(run.wait(), 0) << run.log();
    EXPECT_TRUE(inOrder(run.log(), {"[orvelin] project: ready (1 programs, 1 sequences)\n",
                                    "[orvelin] entering event loop\n", "[orvelin] shutdown: done (status 0)\n"}));
}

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
