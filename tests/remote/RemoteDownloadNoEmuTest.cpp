// The limits of a folder download: the member count at its edge (many files,
// slow under emulation) and an archive that would pass 4 GB.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "FileRig.h"

namespace orvl::test {
namespace {

std::string const kTooBig = "too big for a .zip download (over 4 GB or 65,535 files)\n";

TEST(RemoteDownloadLimits, SixtyFiveThousandFiveHundredAndThirtyFourMembersAreTheMost) {
    FileRig f;
    std::filesystem::create_directories(f.card() / "m");
    for (int i = 0; i < 65534; ++i) {
        std::string const name = (f.card() / "m" / std::to_string(i)).string();
        int const fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    std::string const reply = f.rig.get("/dl?root=card&path=m");
    ASSERT_EQ(statusOf(reply), 200);
    std::string const z = bodyOf(reply);
    ASSERT_GE(z.size(), 22u);
    std::size_t const e = z.size() - 22;
    EXPECT_EQ(z.substr(e, 4), std::string("PK\x05\x06", 4));
    EXPECT_EQ(static_cast<unsigned char>(z[e + 8]) | static_cast<unsigned char>(z[e + 9]) << 8, 65534);
    FileRig::write(f.card() / "m/last", "");
    std::string const refused = f.rig.get("/dl?root=card&path=m");
    EXPECT_EQ(statusOf(refused), 413);
    EXPECT_EQ(bodyOf(refused), kTooBig);
}

TEST(RemoteDownloadLimits, AnArchiveOverFourGigabytesIsRefusedBeforeAnythingIsSent) {
    FileRig f;
    // The estimate is the size, twice the name "g/a" and 100: one byte over 0xFFFFFFEF (a sparse file).
    std::filesystem::create_directories(f.card() / "g");
    int const fd = ::open((f.card() / "g/a").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 4294967279ll - 106 + 1), 0);
    ::close(fd);
    std::string const refused = f.rig.get("/dl?root=card&path=g");
    EXPECT_EQ(statusOf(refused), 413);
    EXPECT_EQ(bodyOf(refused), kTooBig);
}

}  // namespace
}  // namespace orvl::test
