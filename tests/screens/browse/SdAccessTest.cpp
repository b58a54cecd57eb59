// The card's mount record read from a mount table, and the lending screen's
// two lines for each state of the lending.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScopedEnv.h"
#include "TempRoots.h"
#include "screens/browse/SdAccess.h"
#include "screens/browse/SdAccessScreen.h"

namespace orvl::test {
namespace {

// Checks the search of a mount table and the wording of the lending screen without a real card.
// Tables are written as text into a temporary folder: findMountIn is given the table's path, while
// findMount looks for it under the ORVL_SYSROOT prefix, and both fill a MountRecord. For the
// wording, state and message of an SdAccess are set by hand and sdAccessLines turns them into two
// lines.
void writeFile(std::filesystem::path const& p, std::string const& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

using usb_msc::MountRecord;
using usb_msc::SdAccess;

TEST(SdFindMount, MatchesTheUnescapedMountPoint) {
    TempDir dir;
    // A mount table writes a space as \040, and the doubled backslash puts exactly that into the
    // file. The line "garbage" has too few fields and must not stop the search.
    std::string const table =
        "proc /proc proc rw,nosuid 0 0\n"
        "garbage\n"
        "/dev/mmcblk0p2 /data ext4 rw,relatime 0 0\n"
        "/dev/mmcblk1p1 /media/SD\\040CARD vfat rw,relatime,uid=0 0 0\n"
        "/dev/mmcblk1p1 /media/trail\\040 exfat rw 0 0\n"
        "/dev/mmcblk1p9 /data ext4 ro 0 0\n";
    writeFile(dir / "mounts", table);
    struct Case {
        char const* point;
        bool found;
        char const* device;
        char const* type;
        char const* options;
    } const cases[] = {
        {"/media/SD CARD", true, "/dev/mmcblk1p1", "vfat", "rw,relatime,uid=0"},
        // An escape in the last three characters counts too: missing it would lend a mounted card.
        {"/media/trail ", true, "/dev/mmcblk1p1", "exfat", "rw"},
        {"/data", true, "/dev/mmcblk0p2", "ext4", "rw,relatime"},  // the first record wins
        {"/media/SD\\040CARD", false, "", "", ""},
        {"/media", false, "", "", ""},
    };
    for (auto const& c : cases) {
        MountRecord r;
        // The whole unescaped mount point is compared: neither the parent "/media" nor the escaped
        // spelling finds the card.
        EXPECT_EQ(usb_msc::findMountIn((dir / "mounts").string(), c.point, r), c.found) << c.point;
        if (!c.found)
            continue;
        EXPECT_EQ(r.device, c.device) << c.point;
        EXPECT_EQ(r.mountPoint, c.point);
        EXPECT_EQ(r.fsType, c.type) << c.point;
        EXPECT_EQ(r.options, c.options) << c.point;
    }
    MountRecord r;
    EXPECT_FALSE(usb_msc::findMountIn((dir / "absent").string(), "/data", r));
}

TEST(SdFindMount, ReadsTheSystemTableUnderTheRootPrefix) {
    TempDir dir;
    ScopedEnv env;
    // Must be set before the lookup; with it the table is read from this folder and not from the
    // running system.
    env.set("ORVL_SYSROOT", dir.path().string());
    // \134 is the octal code of the backslash (64 + 24 + 4 = 92), so the mount point reads
    // /media/x\y.
    writeFile(dir / "proc/mounts", "/dev/sda1 /media/x\\134y vfat rw 0 0\n");
    MountRecord r;
    ASSERT_TRUE(usb_msc::findMount("/media/x\\y", r));
    EXPECT_EQ(r.device, "/dev/sda1");
}

TEST(SdAccessLines, FollowTheState) {
    SdAccess access("/media/card");
    {
        // The message is shared, so it is written under the mutex. The block gives the lock back
        // before sdAccessLines reads the object.
        std::lock_guard lock(access.mutex);
        access.message = "SD card is in use";
    }
    struct Case {
        int state;
        char const* first;
        char const* second;
    } const cases[] = {
        {SdAccess::idle, "Exiting...", ""},
        {SdAccess::preparing, "Preparing USB interface...", ""},
        {SdAccess::lent, "Do not exit until safely ejected", "from the computer"},
        {SdAccess::takingBack, "Exiting...", ""},
        {SdAccess::failed, "SD card is in use", "Press EXIT"},
    };
    for (auto const& c : cases) {
        access.state = c.state;
        // The message stays set through all five cases, yet it may appear in the failed one alone.
        auto const [first, second] = sdAccessLines(access);
        EXPECT_EQ(first, c.first) << c.state;
        EXPECT_EQ(second, c.second) << c.state;
    }
    access.state = SdAccess::idle;  // nothing was done, so nothing to undo
}

}  // namespace
}  // namespace orvl::test
