// A FIFO given the name of a project, program, sequence or sample file: each
// load fails with its message, and none waits on it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "FifoWatch.h"
#include "TempRoots.h"
#include "files/legacy/AllFile.h"
#include "files/legacy/LegacyProject.h"
#include "files/legacy/ProgramDispatch.h"
#include "files/legacy/SequenceDispatch.h"
#include "files/legacy/Snd.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjImport.h"

namespace orvl {
namespace {

// Every case makes its FIFO afresh and runs one loader inside readersWhile, which must come back
// with 0 for a loader that did not wait. The result text is checked only after that, so a load
// that waits and a load with the wrong message show as separate failures.
TEST(FifoProjectFiles, EveryLoadFailsWithItsMessageWithoutWaiting) {
    test::TempDir dir;
    auto project = [](std::string const& p) {
        XpjImport const r = importXpj(p);
        return r.ok ? "loaded" : r.error;
    };
    auto legacy = [](std::string const& p) {
        LegacyProject const r = importLegacyProject(p, nullptr);
        return r.ok ? "loaded" : r.error;
    };
    auto program = [](std::string const& p) {
        ProgramFile const r = readProgramFile(p, nullptr);
        return r.ok ? "loaded" : r.error;
    };
    auto sequence = [](std::string const& p) {
        SequenceFile const r = readSequenceFile(p);
        return r.ok ? "loaded" : r.error;
    };
    struct Case {
        char const* file;
        std::function<std::string(std::string const&)> read;
        // An empty want leaves the text open and refuses just "loaded" and "-". The text "cannot
        // open " is completed with the path at the check, as the temporary folder's name is not
        // known here. Other texts must match exactly.
        std::string want;
    } const cases[] = {
        {"song.xpj", project, "xml parse failed"},
        {"song.xpj", [](std::string const& p) { return std::string(isGzipFile(p) ? "gzip" : ""); }, ""},
        {"song.xpj",
         [](std::string const& p) {
             // Text and error are joined, so a read that gave any text besides its message would
             // fail the match too.
             std::string error;
             return readXpjText(p, &error) + error;
         },
         "cannot open "},
        {"song.xpj", legacy, "not a project this MPC knows"},
        // A list that cannot be read names nothing: the folder's own files load.
        {"song.prj", legacy, "loaded"},
        {"song.aps", legacy, "loaded"},
        {"song.all", legacy, ""},
        {"song.mid", legacy, ""},
        {"kit.pgm", program, ""},
        {"kit.xpm", program, ""},
        {"kit.pgm", [](std::string const& p) { return std::to_string(int(sniffProgramFile(p))); }, ""},
        {"seq.sxq", sequence, ""},
        {"seq.mid", sequence, ""},
        {"seq.seq", sequence, ""},
        {"seq.all", sequence, ""},
        {"seq.all", [](std::string const& p) { return std::string(isSequencesAll(p) ? "all" : ""); }, ""},
        {"tone3.snd",
         [](std::string const& p) {
             SampleAudio a;
             return std::string(snd::read(p, a) ? "read" : "");
         },
         ""},
    };
    for (Case const& c : cases) {
        std::string const path = (dir / c.file).string();
        ASSERT_TRUE(test::makeFifo(path)) << path;
        // This mark stays if the reader never gave a result, and the open cases then fail on it.
        std::string got = "-";
        EXPECT_EQ(test::readersWhile(path, [&] { got = c.read(path); }), 0) << c.file << " waited";
        if (c.want == "cannot open ")
            EXPECT_EQ(got, c.want + path) << c.file;
        else if (c.want.empty())
            EXPECT_FALSE(got == "loaded" || got == "-") << c.file << ": " << got;
        else
            EXPECT_EQ(got, c.want) << c.file;
        // Names repeat from case to case (song.xpj comes four times), so the FIFO has to go before
        // the next makeFifo under the same name.
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace orvl
