// Folder changes: new folders, renames (the letter case on a card that ignores
// it included), deletes, the autorun guard and links that escape the root.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FileRig.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Each test builds a small folder tree on a FileRig's card, posts changes to the running server
// and checks the status and body of each reply. It then looks at the disk itself, because a right
// answer alone doesn't show that a file was moved or left alone. The cases of a table share one
// rig and run from top to bottom, so later cases depend on what earlier ones changed.
std::string const kAutorun = "the autorun folder can't be changed from here\n";

TEST(RemoteChanges, NewFoldersRenamesAndDeletes) {
    FileRig f;
    fs::create_directories(f.card() / "a");
    FileRig::write(f.card() / "Samples/Kick.wav", "kick");
    FileRig::write(f.card() / "Samples/Snare.wav", "snare");
    FileRig::write(f.card() / "Kits/x/y/z.wav", "z");
    // The link's target is never created, so a check that follows the link finds nothing there.
    // The mkdir case must refuse the name all the same, and the delete case must remove the link
    // itself.
    fs::create_symlink(f.dir / "gone", f.card() / "dangling");
    struct Case {
        std::string target;
        int status;
        std::string body;
    };
    // The order counts: the refused renames need Samples/Snare.wav in place, so the rename that
    // moves it away comes after them. Kits is deleted twice, and the second request finds it gone.
    for (Case const& c : {
             // Only "a" exists at this point, so the folder "b" has to be made on the way to "c".
             // The next case relies on that and finds "a/b" taken.
             Case{"/mkdir?root=card&path=a/b/c", 200, "ok\n"},
             Case{"/mkdir?root=card&path=a/b", 409, "that name is taken\n"},
             Case{"/mkdir?root=card&path=dangling", 403, "not allowed: dangling\n"},
             Case{"/mkdir?root=card&path=Samples/Kick.wav", 409, "that name is taken\n"},
             Case{"/mkdir?root=card&path=Samples/Kick.wav/x", 500, "New folder failed.\n"},
             Case{"/rename?root=card&path=Samples/Snare.wav&to=Snare.wav", 200, "ok\n"},
             Case{"/rename?root=card&path=Samples/Snare.wav&to=Kick.wav", 409, "that name is taken\n"},
             Case{"/rename?root=card&path=Samples/Snare.wav&to=..", 400, "bad name\n"},
             Case{"/rename?root=card&path=Samples/Snare.wav&to=a%2Fb", 400, "bad name\n"},
             Case{"/rename?root=card&path=Samples/Snare.wav&to=", 400, "bad name\n"},
             Case{"/rename?root=card&path=Samples/Snare.wav", 400, "bad name\n"},
             Case{"/rename?root=card&path=Samples/Snare.wav&to=%zz", 400, "bad name\n"},
             Case{"/rename?root=card&path=Samples/None.wav&to=x.wav", 404, "no such file: Samples/None.wav\n"},
             Case{"/rename?root=card&path=Samples/Snare.wav&to=Snare%2002.wav", 200, "ok\n"},
             Case{"/rename?root=card&path=Samples&to=autorun", 403, kAutorun},
             Case{"/rename?root=card&path=Samples&to=orvelin", 403, kAutorun},
             Case{"/delete?root=card&path=Kits", 200, "ok\n"},
             Case{"/delete?root=card&path=Kits", 404, "no such file: Kits\n"},
             Case{"/delete?root=card&path=dangling", 200, "ok\n"},
             Case{"/delete?root=card", 403, "not the storage itself\n"},
             Case{"/delete?root=internal&path=", 403, "not the storage itself\n"},
             Case{"/delete?root=card&path=Orvelin", 403, kAutorun},
             Case{"/delete?root=card&path=orvelin/Plugins", 403, kAutorun},
             Case{"/delete?root=card&path=AUTORUN/start.sh", 403, kAutorun},
             Case{"/delete?root=card&path=a/../Orvelin", 400, "bad path: a/../Orvelin\n"},
             Case{"/mkdir?path=x", 404, "no such storage\n"},
         }) {
        std::string const reply = f.rig.post(c.target, "");
        EXPECT_EQ(statusOf(reply), c.status) << c.target << "\n" << reply;
        EXPECT_EQ(bodyOf(reply), c.body) << c.target;
    }
    EXPECT_TRUE(fs::is_directory(f.card() / "a/b/c"));
    // The target said Snare%2002.wav: %20 is the space and the 02 after it belongs to the name.
    EXPECT_EQ(FileRig::read(f.card() / "Samples/Snare 02.wav"), "snare");
    EXPECT_FALSE(fs::exists(f.card() / "Samples/Snare.wav"));
    EXPECT_EQ(FileRig::read(f.card() / "Samples/Kick.wav"), "kick");
    EXPECT_FALSE(fs::exists(f.card() / "Kits"));
    // symlink_status looks at the link itself. A plain exists follows it and would be false for a
    // dangling link even if the delete had done nothing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.card() / "dangling")));
    EXPECT_TRUE(fs::is_directory(f.card() / "Orvelin"));
}

// When both names lead to the same file, the rename must not be refused as taken. It goes through
// a temporary name, the new name plus ".orvl-rename", and a file already there makes it fail.
TEST(RemoteChanges, OnlyTheLetterCaseChangesThroughATemporaryName) {
    FileRig f;
    FileRig::write(f.card() / "Samples/Kick.wav", "kick");
    // A second name of the same file stands in for a card that ignores the letter case.
    fs::create_hard_link(f.card() / "Samples/Kick.wav", f.card() / "Samples/kick.wav");
    FileRig::write(f.card() / "Samples/kick.wav.orvl-rename", "stale");
    std::string const target = "/rename?root=card&path=Samples/Kick.wav&to=kick.wav";
    std::string const stale = f.rig.post(target, "");
    EXPECT_EQ(statusOf(stale), 500);
    EXPECT_EQ(bodyOf(stale), "Rename failed.\n");
    // The failed attempt must leave the file under its old name, so that the same request can
    // succeed once the stale file is gone.
    EXPECT_EQ(FileRig::read(f.card() / "Samples/Kick.wav"), "kick");
    fs::remove(f.card() / "Samples/kick.wav.orvl-rename");
    EXPECT_EQ(bodyOf(f.rig.post(target, "")), "ok\n");
    // POSIX rename does nothing and reports success when both names are hard links to one file. A
    // direct rename would therefore answer ok and leave Kick.wav here.
    EXPECT_FALSE(fs::exists(f.card() / "Samples/Kick.wav"));
    EXPECT_FALSE(fs::exists(f.card() / "Samples/kick.wav.orvl-rename"));
    EXPECT_EQ(FileRig::read(f.card() / "Samples/kick.wav"), "kick");
    // A long new name uses the short temporary name.
    std::string const longName(190, 'n');
    // "N" and 189 times "n" differs from the new name only in the case of its first letter, so
    // this takes the same route as Kick.wav above.
    FileRig::write(f.card() / ("N" + longName.substr(1)), "long");
    fs::create_hard_link(f.card() / ("N" + longName.substr(1)), f.card() / longName);
    // A stale file under the short name blocks the rename, which proves that this name is the one
    // in use for a new name of 190 letters.
    FileRig::write(f.card() / "orvl-rename.tmp", "stale");
    EXPECT_EQ(statusOf(f.rig.post("/rename?root=card&path=N" + longName.substr(1) + "&to=" + longName, "")), 500);
    fs::remove(f.card() / "orvl-rename.tmp");
    EXPECT_EQ(bodyOf(f.rig.post("/rename?root=card&path=N" + longName.substr(1) + "&to=" + longName, "")), "ok\n");
    EXPECT_EQ(FileRig::read(f.card() / longName), "long");
}

TEST(RemoteChanges, LinksLeavingTheRootAreRefused) {
    FileRig f;
    FileRig::write(f.outside() / "x.wav", "x");
    FileRig::write(f.card() / "mine.wav", "m");
    fs::create_symlink(f.outside(), f.card() / "out");
    fs::create_symlink(f.outside() / "x.wav", f.card() / "outfile");
    struct Case {
        std::string target;
        int status;
    };
    // A path that goes through a link out of the root is refused, and so is renaming such a link.
    // Deleting one is allowed, as that removes just the link. "out" goes last because the first
    // three cases pass through it.
    for (Case const& c : {
             Case{"/mkdir?root=card&path=out/new", 403},
             Case{"/delete?root=card&path=out/x.wav", 403},
             Case{"/rename?root=card&path=out/x.wav&to=y.wav", 403},
             Case{"/rename?root=card&path=outfile&to=y.wav", 403},
             Case{"/delete?root=card&path=outfile", 200},
             Case{"/delete?root=card&path=out", 200},
         }) {
        std::string const reply = f.rig.post(c.target, "");
        EXPECT_EQ(statusOf(reply), c.status) << c.target << "\n" << reply;
    }
    // The file behind both links must outlive their deletion, which shows that the deletes did not
    // follow them.
    EXPECT_EQ(FileRig::read(f.outside() / "x.wav"), "x");
    EXPECT_FALSE(fs::exists(f.outside() / "new"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(f.card() / "out")));
}

}  // namespace
}  // namespace orvl::test
