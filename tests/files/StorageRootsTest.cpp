#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>
#include <filesystem>
#include <optional>
#include <string>

#include "CardAway.h"
#include "TempRoots.h"
#include "files/StorageRoots.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

TEST(StorageRoots, PathsAreMadeAbsoluteAndNormal) {
    test::TempDir dir;
    test::InFolder in(dir.path());
    std::string const here = fs::current_path().string();
    // A ".." after a link leaves the link's target, as the system walks it.
    fs::create_directories(dir / "real/sub");
    fs::create_directory_symlink("real/sub", dir / "lnk");
    fs::create_directory_symlink("away/deep", dir / "gone");  // leads nowhere
    fs::create_directory_symlink("lnk/deeper", dir / "via");
    fs::create_directory(dir / "real/sub/deeper");
    struct Case {
        std::string given;
        std::string want;
    } const cases[] = {
        {"Beat.xpj", here + "/Beat.xpj"},
        {"./Songs/../Beat.xpj", here + "/Beat.xpj"},
        {"Songs/", here + "/Songs"},
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/..", "/a"},
        {"/", "/"},
        {"", ""},
        {"lnk/../Beat.orvl", here + "/real/Beat.orvl"},
        {here + "/lnk/./../", here + "/real"},
        {"lnk/../../lnk/Beat.orvl", here + "/lnk/Beat.orvl"},
        {"gone/../Beat.orvl", here + "/away/Beat.orvl"},
        {"via/../Beat.orvl", here + "/lnk/Beat.orvl"},  // the names in a link's own text kept
    };
    for (Case const& c : cases)
        EXPECT_EQ(storage::normalPath(c.given), c.want) << c.given;
}

// Whatever form a path on the card is given in, it is the card's: refused
// while the card is away, never while it is there, and a path elsewhere never.
// (A bare name is made absolute where it enters: once the card's folder is
// renamed, the current folder inside it goes with it.)
TEST(StorageRoots, APathOnTheCardInAnyFormIsKnownWhenTheCardIsAway) {
    test::TempRoots roots;
    fs::path const card = roots.external();
    // The root's link a folder down: a ".." through it reaches the card's folder only as the system walks it.
    fs::path const link = roots.base() / "links/card link";
    fs::create_directories(card / "Songs/Deep");
    fs::create_directories(link.parent_path());
    fs::create_directory_symlink(card, link);
    fs::create_directory_symlink(card / "Songs/Deep", roots.base() / "deep link");
    fs::create_directory_symlink("Songs/Deep", card / "lnk");
    struct Case {
        char const* form;
        fs::path root;    // ORVL_EXTERNAL
        fs::path folder;  // the current folder
        std::string path;
    } const cases[] = {
        {"absolute", card, "/", (card / "Songs/Beat.xpj").string()},
        {"relative", card, roots.base(), "external/Songs/Beat.xpj"},
        {"with ..", card, roots.internal(), "../external/Songs/Beat.xpj"},
        {"a folder with a trailing slash", card, "/", (card / "Songs").string() + "/"},
        {"the root itself", card, "/", card.string()},
        {"the card's own path under a linked root", link, "/", (card / "Songs/Beat.xpj").string()},
        {"through the linked root", link, "/", (link / "Songs/Beat.xpj").string()},
        {"a link onto the card, then ..", card, roots.base(), "deep link/../Beat.xpj"},
        {"a link on the card, then ..", card, "/", (card / "lnk/../../Beat.xpj").string()},
        {"a .. through the linked root's target", link, "/", (link / "../external/Songs/Beat.xpj").string()},
        {"the root named by its link, then ..", link / "../external", "/", (card / "Songs/Beat.xpj").string()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.form);
        setenv("ORVL_EXTERNAL", c.root.c_str(), 1);
        test::InFolder in(c.folder);
        EXPECT_FALSE(storage::cardMissingFor(c.path)) << "the card is there";
        EXPECT_FALSE(storage::cardMissingFor((roots.internal() / "Beat.xpj").string()));
        fs::rename(card, roots.base() / "away");
        bool const missing = storage::cardMissingFor(c.path);
        bool const internalMissing = storage::cardMissingFor((roots.internal() / "Beat.xpj").string());
        fs::rename(roots.base() / "away", card);
        EXPECT_TRUE(missing) << "the card is away";
        EXPECT_FALSE(internalMissing);
    }
    setenv("ORVL_EXTERNAL", card.c_str(), 1);
}

TEST(StorageRoots, FoldersAreNeverMadeOnACardThatIsAway) {
    test::TempRoots roots;
    fs::path const card = roots.external();
    std::error_code ec;
    ASSERT_TRUE(storage::makeFolders((card / "A/B").string(), ec)) << ec.message();
    EXPECT_TRUE(fs::is_directory(card / "A/B"));
    EXPECT_TRUE(storage::makeFolders((card / "A/B").string(), ec)) << "already there";

    fs::create_directory_symlink("A/B", card / "lnk");

    fs::rename(card, roots.base() / "away");
    for (std::string const& folder : {(card / "A/B").string(), (card / "lnk/../../C").string()}) {
        EXPECT_FALSE(storage::makeFolders(folder, ec)) << folder;
        EXPECT_EQ(ec, std::errc::no_such_device) << folder;
        EXPECT_FALSE(fs::exists(card)) << "nothing made where the card should be: " << folder;
    }
    EXPECT_TRUE(storage::makeFolders((roots.internal() / "C").string(), ec)) << ec.message();

    fs::create_directories(roots.base() / "plain");
    std::string const file = (roots.base() / "plain/file").string();
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    EXPECT_FALSE(storage::makeFolders(file + "/sub", ec)) << "a file in the way";
}

// A mounted card is known by its file system's serial, written in the first
// sectors of its device; anything else tells nothing.
TEST(StorageRoots, AVolumesSerialIsReadFromItsFirstSectors) {
    test::TempDir dir;
    auto image = [](std::vector<std::pair<std::size_t, std::string>> const& bytes, std::size_t size = 2048) {
        std::string out(size, '\0');
        for (auto const& [at, b] : bytes)
            out.replace(at, b.size(), b);
        return out;
    };
    std::string const bootMark = "\x55\xAA";
    struct Case {
        char const* name;
        std::string bytes;
        std::string want;
    } const cases[] = {
        {"FAT32", image({{66, "\x29"}, {67, "\x78\x56\x34\x12"}, {82, "FAT32   "}, {510, bootMark}}), "fat:1234-5678"},
        {"FAT16", image({{38, "\x29"}, {39, "\xEF\xBE\xAD\xDE"}, {54, "FAT16   "}, {510, bootMark}}), "fat:DEAD-BEEF"},
        {"exFAT", image({{3, "EXFAT   "}, {100, "\x01\x02\x03\x04"}}), "exfat:0403-0201"},
        {"ext4", image({{1024 + 56, "\x53\xEF"}, {1024 + 104, std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16)}}),
         "ext:00112233445566778899aabbccddeeff"},
        {"FAT32 without its boot mark", image({{66, "\x29"}, {67, "\x78\x56\x34\x12"}, {82, "FAT32   "}}), ""},
        {"another kind", image({{3, "NTFS    "}, {510, bootMark}}), ""},
        {"cut short", image({{3, "EXFAT   "}}, 100), ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const device = (dir / "device").string();
        std::ofstream(device, std::ios::binary) << c.bytes;
        EXPECT_EQ(storage::volumeSerialOf(device), c.want);
    }
    EXPECT_EQ(storage::volumeSerialOf((dir / "none").string()), "");
}

TEST(StorageRoots, TheDeviceAtAMountPointIsTheLastMountedThere) {
    test::TempDir dir;
    std::string const mounts = (dir / "mounts").string();
    std::ofstream(mounts) << "/dev/root / ext4 rw 0 0\n"
                             "/dev/mmcblk1p1 /media/SD\\040CARD vfat rw 0 0\n"
                             "/dev/sda1 /media/usb vfat rw 0 0\n"
                             "/dev/mmcblk1p2 /media/SD\\040CARD vfat rw 0 0\n";
    EXPECT_EQ(storage::mountDeviceIn(mounts, "/media/SD CARD"), "/dev/mmcblk1p2");
    EXPECT_EQ(storage::mountDeviceIn(mounts, "/media/usb"), "/dev/sda1");
    EXPECT_EQ(storage::mountDeviceIn(mounts, "/media"), "");
    EXPECT_EQ(storage::mountDeviceIn((dir / "none").string(), "/"), "");
}

// A card that is a plain folder is known by the folder itself: the same card
// taken out and put back, through its link or not, is the same; another
// folder in its place, an empty mount point or a path off the card is not.
TEST(StorageRoots, ACardFolderIsKnownAsItselfAndNoOther) {
    test::TempRoots roots;
    fs::path const card = roots.external();
    fs::create_directories(card / "Projects");
    std::string const onCard = (card / "Projects/Beat_[ProjectData]").string();
    std::string const own = storage::cardIdentity(onCard);
    ASSERT_EQ(own.rfind("folder:", 0), 0u) << own;
    EXPECT_EQ(storage::cardIdentity((card / "Other").string()), own) << "one card, any folder on it";
    EXPECT_EQ(storage::cardIdentity((roots.internal() / "Projects").string()), "") << "not on the card";
    for (auto how : {test::CardAway::Away::takenOut, test::CardAway::Away::mountPointLeft}) {
        test::CardAway away(roots, how);
        EXPECT_EQ(storage::cardIdentity(onCard), "") << "no card, or an empty mount point";
        ASSERT_TRUE(away.back());
        EXPECT_EQ(storage::cardIdentity(onCard), own) << "the same card back";
    }
    {
        test::CardAway away(roots);
        fs::create_directories(card / "Projects");  // another card in the slot
        EXPECT_NE(storage::cardIdentity(onCard), "");
        EXPECT_NE(storage::cardIdentity(onCard), own);
        fs::remove_all(card);
    }
    EXPECT_EQ(storage::cardIdentity(onCard), own);
}

// The one test of every step of a save: the card it began on is gone, or
// another is in the slot; a path off the card has no card to lose, and a
// card that could not tell itself is lost only by going.
TEST(StorageRoots, ACardIsGoneFromASaveWhenItIsAwayOrAnotherIsInTheSlot) {
    test::TempRoots roots;
    fs::path const card = roots.external();
    fs::create_directories(card / "Projects");
    std::string const onCard = (card / "Projects/Beat_[ProjectData]").string();
    std::string const offCard = (roots.internal() / "Projects/Beat_[ProjectData]").string();
    std::string const own = storage::cardIdentity(onCard);
    using Away = test::CardAway::Away;
    struct Case {
        char const* name;
        std::optional<Away> away;
        std::string path;
        std::string card;
        bool gone;
    } const cases[] = {
        {"its own card there", std::nullopt, onCard, own, false},
        {"taken out", Away::takenOut, onCard, own, true},
        {"its mount point left", Away::mountPointLeft, onCard, own, true},
        {"another card in the slot", Away::anotherCard, onCard, own, true},
        {"a card known by no identity, another in the slot", Away::anotherCard, onCard, "", false},
        {"a card known by no identity, taken out", Away::takenOut, onCard, "", true},
        {"a path off the card, the card taken out", Away::takenOut, offCard, own, false},
        {"a path off the card, another card in the slot", Away::anotherCard, offCard, own, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::CardAway> away;
        if (c.away)
            away.emplace(roots, *c.away);
        EXPECT_EQ(storage::cardGoneFrom(c.path, c.card), c.gone);
    }
    EXPECT_FALSE(storage::cardGoneFrom(onCard, own)) << "the card back";
}

// One folder named through the card root's link and through where it led
// has one spelling, also once the card is away and the link leads nowhere.
TEST(StorageRoots, OneFolderHasOneSpellingThroughTheCardsLink) {
    test::TempRoots roots;
    fs::path const card = roots.external();
    fs::path const link = roots.base() / "mounted";
    fs::create_directories(card / "Projects");
    fs::create_directory_symlink(card, link);
    setenv("ORVL_EXTERNAL", link.c_str(), 1);
    std::string const through = (link / "Projects/Beat_[ProjectData]").string();
    std::string const led = (card / "Projects/Beat_[ProjectData]").string();
    EXPECT_EQ(storage::oneSpelling(through), led);
    EXPECT_EQ(storage::oneSpelling(led), led);
    EXPECT_EQ(storage::oneSpelling(through + "/"), led);
    fs::remove(link);
    EXPECT_EQ(storage::oneSpelling(through), led) << "where it last led";
    EXPECT_EQ(storage::oneSpelling((roots.internal() / "x").string()), (roots.internal() / "x").string());
    setenv("ORVL_EXTERNAL", card.c_str(), 1);
}

}  // namespace
}  // namespace orvl
