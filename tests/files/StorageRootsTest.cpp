#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace orvl
