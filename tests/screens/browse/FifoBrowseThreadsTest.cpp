// FIFOs named like the files each browser lists: the listing comes back
// without waiting on any of them, and only names the kind takes from the
// extension alone are listed.

#include "screens/browse/SampleSelectNav.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FifoWatch.h"
#include "TempRoots.h"

namespace orvl {
namespace {

TEST(FifoBrowse, EveryBrowserListsAFolderOfFifosWithoutOpeningThem) {
    test::TempRoots roots;
    std::filesystem::path const r = roots.internal();
    std::vector<std::string> fifos;
    for (char const* name : {"kit.xpj", "song.all", "song.mid", "song.prj", "kit.pgm", "kit.xpm", "seq.sxq", "seq.seq",
                             "tone.wav"}) {
        fifos.push_back((r / name).string());
        ASSERT_TRUE(test::makeFifo(fifos.back())) << name;
    }
    struct Case {
        BrowseKind kind;
        std::vector<std::string> listed;
    } const cases[] = {
        // An ALL or MIDI file is a project only by its head, which a FIFO has not.
        {BrowseKind::projects, {"kit", "song"}},
        {BrowseKind::programs, {"kit", "kit"}},
        {BrowseKind::sequences, {"seq", "seq", "song"}},
        {BrowseKind::samples, {"tone"}},
    };
    for (Case const& c : cases) {
        std::vector<std::string> names;
        int const readers = test::readersWhile(fifos, [&] {
            SampleSelectNav const nav(roots.internal().string(), roots.external().string(), c.kind, false);
            for (SampleEntry const& e : nav.entries)
                names.push_back(e.name);
        });
        EXPECT_EQ(readers, 0) << static_cast<int>(c.kind);
        EXPECT_EQ(names, c.listed) << static_cast<int>(c.kind);
    }
}

}  // namespace
}  // namespace orvl
