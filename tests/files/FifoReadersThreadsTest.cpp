// A FIFO given the name of a sample, project or settings file: every reader
// refuses it with its usual failure, and none waits on it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "FifoWatch.h"
#include "TempRoots.h"
#include "files/FileKinds.h"
#include "files/InFile.h"
#include "files/OrvlFile.h"
#include "files/Wav.h"

namespace orvl {
namespace {

TEST(FifoReaders, EveryReaderRefusesAFifoWithoutWaitingOnIt) {
    test::TempDir dir;
    struct Case {
        char const* file;
        // The reader's answer, "" for the failure it gives any unreadable file.
        std::function<std::string(std::string const&)> read;
    } const cases[] = {
        {"tone3.wav",
         [](std::string const& p) {
             SampleAudio a;
             return readWav(p, a) ? "read" : "";
         }},
        {"tone3.wav",
         [](std::string const& p) {
             float const s[] = {0.0f, 0.5f};
             return wavHoldsAudio(p, std::vector<float>(s, s + 2), 1) ? "holds" : "";
         }},
        {"song.orvl",
         [](std::string const& p) {
             Project project;
             std::string error;
             return loadProject(p, project, &error) ? "loaded" : error;
         }},
        {"song.all", [](std::string const& p) { return std::to_string(legacyProjectKind(p)); }},
        {"song.mid", [](std::string const& p) { return std::to_string(legacyProjectKind(p)); }},
        {"song.xpj", [](std::string const& p) { return std::to_string(legacyProjectKind(p)); }},
        {"settings.json", [](std::string const& p) { return InFile(p) ? "opened" : ""; }},
    };
    std::string const want[] = {"", "", "cannot open", "0", "0", "0", ""};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        std::string const path = (dir / cases[i].file).string();
        ASSERT_TRUE(test::makeFifo(path)) << path;
        std::string got = "-";
        EXPECT_EQ(test::readersWhile(path, [&] { got = cases[i].read(path); }), 0) << cases[i].file << " waited";
        EXPECT_EQ(got, want[i]) << cases[i].file;
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace orvl
