// Placing a file into a folder where every candidate name is taken: a
// thousand folder listings, too slow under emulation.

#include "files/legacy/PlaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempRoots.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// Fills a folder with one-byte files under each candidate name from 1 to kPlaceAttempts, then asks
// placeFile to put different content there. The search has to give up with an empty name after
// asking for kPlaceAttempts names, leaving no temporary file and the old files as they were.
TEST(PlaceFileNoEmu, AllCandidatesTakenFailsAndKeepsEveryFile) {
    test::TempDir dir;
    auto name = [](int n) { return n == 1 ? std::string("kick") : "kick " + std::to_string(n); };
    for (int n = 1; n <= kPlaceAttempts; ++n)
        std::ofstream(dir / (name(n) + ".SND")) << "X";
    int writes = 0;
    int asked = 0;
    std::string const placed = placeFile(
        dir.path(),
        [&](int n) {
            ++asked;
            return name(n);
        },
        ".SND", {},
        [&](std::string const& path, std::string const&) {
            ++writes;
            std::ofstream(path) << "KICKDATA";
            return true;
        },
        false);
    EXPECT_EQ(placed, "");
    // The last argument is false, so the content is written once and that one copy is compared
    // with each candidate.
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(asked, kPlaceAttempts);
    EXPECT_FALSE(fs::exists(dir / kPlaceTempName));
    std::size_t files = 0;
    for (auto const& e : fs::directory_iterator(dir.path())) {
        ++files;
        std::ifstream in(e.path());
        std::string content;
        in >> content;
        EXPECT_EQ(content, "X") << e.path();
    }
    // The loop above would not notice a deleted file; the count does.
    EXPECT_EQ(files, static_cast<std::size_t>(kPlaceAttempts));
}

}  // namespace
}  // namespace orvl
