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
    struct Case {
        char const* given;
        std::string want;
    } const cases[] = {
        {"Beat.xpj", here + "/Beat.xpj"},
        {"./Songs/../Beat.xpj", here + "/Beat.xpj"},
        {"Songs/", here + "/Songs"},
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/..", "/a"},
        {"/", "/"},
        {"", ""},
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
    fs::path const link = roots.base() / "card link";
    fs::create_directories(card / "Songs");
    fs::create_directory_symlink(card, link);
    struct Case {
        char const* form;
        bool rootIsLink;     // ORVL_EXTERNAL names the link to the card's folder
        fs::path folder;     // the current folder
        std::string path;
    } const cases[] = {
        {"absolute", false, "/", (card / "Songs/Beat.xpj").string()},
        {"relative", false, roots.base(), "external/Songs/Beat.xpj"},
        {"with ..", false, roots.internal(), "../external/Songs/Beat.xpj"},
        {"a folder with a trailing slash", false, "/", (card / "Songs").string() + "/"},
        {"the root itself", false, "/", card.string()},
        {"the card's own path under a linked root", true, "/", (card / "Songs/Beat.xpj").string()},
        {"through the linked root", true, "/", (link / "Songs/Beat.xpj").string()},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.form);
        setenv("ORVL_EXTERNAL", (c.rootIsLink ? link : card).c_str(), 1);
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

    fs::rename(card, roots.base() / "away");
    EXPECT_FALSE(storage::makeFolders((card / "A/B").string(), ec));
    EXPECT_EQ(ec, std::errc::no_such_device);
    EXPECT_FALSE(fs::exists(card)) << "nothing made where the card should be";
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
