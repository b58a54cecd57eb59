// Every route that writes onto the card, asked while the card is away: taken
// out, a plain file where its folder was, or (as on the unit) its mount point
// left behind as an empty folder that the server still names as the card.
// Each answers 404 "no SD card" and makes nothing where the card was.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "FileRig.h"
#include "ScopedEnv.h"
#include "files/StorageRoots.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

TEST(RemoteCardAway, EveryWriteIsRefusedAndNothingIsMadeWhereTheCardWas) {
    struct Route {
        char const* name;
        std::function<std::string(FileRig&)> ask;
    } const routes[] = {
        {"upload", [](FileRig& f) { return f.put("/put?root=card&path=Samples/Kick.wav", "kick"); }},
        {"card file", [](FileRig& f) { return f.put("/card-file?path=Samples/Kick.wav", "kick"); }},
        {"new folder", [](FileRig& f) { return f.rig.post("/mkdir?root=card&path=Beats", ""); }},
        {"rename", [](FileRig& f) { return f.rig.post("/rename?root=card&path=Old.wav&to=New.wav", ""); }},
        {"delete", [](FileRig& f) { return f.rig.post("/delete?root=card&path=Old.wav", ""); }},
        {"model", [](FileRig& f) { return f.put("/model?name=stems.bin", std::string(1024, 'm')); }},
        {"program update", [](FileRig& f) { return f.put("/binary", arm64()); }},
    };
    enum class Away { takenOut, fileInItsPlace, mountPointLeft };
    struct Case {
        char const* name;
        Away away;
    } const cases[] = {
        {"taken out", Away::takenOut},
        {"a file in its place", Away::fileInItsPlace},
        {"its mount point left", Away::mountPointLeft},
    };
    for (Case const& c : cases)
        for (Route const& r : routes) {
            SCOPED_TRACE(std::string(r.name) + ", " + c.name);
            FileRig f;
            FileRig::write(f.card() / "Old.wav", "old");
            // The card as the program knows it: the card folder itself, or a link to the
            // mount point (the first mount under /media on the unit), seen while it leads there.
            fs::path const known = c.away == Away::mountPointLeft ? f.dir / "mounted" : f.card();
            if (c.away == Away::mountPointLeft)
                fs::create_directory_symlink(f.card(), known);
            ScopedEnv env;
            env.set("ORVL_EXTERNAL", known.string());
            ASSERT_FALSE(storage::cardMissingFor(f.card().string()));

            fs::rename(f.card(), f.dir / "card away");
            if (c.away == Away::fileInItsPlace)
                FileRig::write(f.card(), "not a folder");
            if (c.away == Away::mountPointLeft) {
                fs::remove(known);
                fs::create_directory(f.card());
            }
            std::string const reply = r.ask(f);
            EXPECT_EQ(statusOf(reply), 404) << reply;
            EXPECT_EQ(bodyOf(reply), "no SD card\n");
            std::error_code ec;
            bool const asLeft = c.away == Away::takenOut         ? !fs::exists(f.card())
                                : c.away == Away::fileInItsPlace ? fs::is_regular_file(f.card())
                                                                 : fs::is_empty(f.card(), ec);
            EXPECT_TRUE(asLeft) << "nothing made where the card was";
        }
}

// The diagnostic reader takes absolute paths: one on a card that is away is
// not read from the mount point left behind.
TEST(RemoteCardAway, TheDiagnosticReaderAnswersNoSdCard) {
    for (bool const mountPointLeft : {false, true}) {
        SCOPED_TRACE(mountPointLeft ? "its mount point left" : "taken out");
        FileRig f;
        FileRig::write(f.card() / "Old.wav", "old");
        fs::path const known = mountPointLeft ? f.dir / "mounted" : f.card();
        if (mountPointLeft)
            fs::create_directory_symlink(f.card(), known);
        f.env.set("ORVL_EXTERNAL", known.string());
        ASSERT_FALSE(storage::cardMissingFor(f.card().string()));

        fs::rename(f.card(), f.dir / "card away");
        if (mountPointLeft) {
            fs::remove(known);
            fs::create_directory(f.card());
        }
        std::string const reply = f.rig.get("/file?path=" + (f.card() / "Old.wav").string());
        EXPECT_EQ(statusOf(reply), 404) << reply;
        EXPECT_EQ(bodyOf(reply), "no SD card\n");
    }
}

}  // namespace
}  // namespace orvl::test
