// Every card route while the card's root has moved under the running server:
// the card mounted again at another mount point (the old one left behind as an
// empty folder on the unit's own disk), or the card check naming another
// folder than the one the program's folder was given under. Each route serves
// the card where it is now or answers "no SD card", and nothing lands under
// the old root.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "FileRig.h"
#include "WaitUntil.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Every path below folder, a file's bytes beside it: what the routes left there.
std::string treeOf(fs::path const& folder) {
    std::vector<std::string> lines;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string line = fs::relative(it->path(), folder).string();
        if (it->is_regular_file())
            line += " = " + FileRig::read(it->path());
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (std::string const& line : lines)
        all += line + "\n";
    return all;
}

bool present(fs::path const& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

enum class Move { mountedElsewhere, anotherFolder };

// The card's root moves to `now`, which holds Other.txt; the old root stays a folder.
void move(FileRig& f, Move how, fs::path const& now) {
    if (how == Move::mountedElsewhere) {
        fs::rename(f.card(), now);
        fs::create_directory(f.card());
    } else {
        fs::create_directory(now);
    }
    FileRig::write(now / "Other.txt", "other");
    f.env.set("ORVL_EXTERNAL", now.string());
}

TEST(RemoteCardMoved, EveryCardRouteServesTheCardWhereItIsNow) {
    struct Route {
        char const* name;
        std::function<std::string(FileRig&)> ask;
        // What the route did on the card where it is now.
        std::function<bool(fs::path const& now, std::string const& reply)> served;
        bool inProgramFolder;  // a card that never held the program's folder is not the program's card
    } const routes[] = {
        {"listing", [](FileRig& f) { return f.rig.get("/ls?root=card"); },
         [](fs::path const&, std::string const& r) {
             return statusOf(r) == 200 && bodyOf(r).find("\"name\":\"Other.txt\"") != std::string::npos;
         },
         false},
        {"download", [](FileRig& f) { return f.rig.get("/dl?root=card&path=Other.txt"); },
         [](fs::path const&, std::string const& r) { return statusOf(r) == 200 && bodyOf(r) == "other"; }, false},
        {"upload", [](FileRig& f) { return f.put("/put?root=card&path=Samples/Kick.wav", "kick"); },
         [](fs::path const& now, std::string const& r) {
             return statusOf(r) == 200 && FileRig::read(now / "Samples/Kick.wav") == "kick";
         },
         false},
        {"card file", [](FileRig& f) { return f.put("/card-file?path=Samples/Kick.wav", "kick"); },
         [](fs::path const& now, std::string const& r) {
             return statusOf(r) == 200 && FileRig::read(now / "Samples/Kick.wav") == "kick";
         },
         false},
        {"new folder", [](FileRig& f) { return f.rig.post("/mkdir?root=card&path=Beats", ""); },
         [](fs::path const& now, std::string const& r) {
             return statusOf(r) == 200 && fs::is_directory(now / "Beats");
         },
         false},
        {"rename", [](FileRig& f) { return f.rig.post("/rename?root=card&path=Other.txt&to=New.txt", ""); },
         [](fs::path const& now, std::string const& r) {
             return statusOf(r) == 200 && FileRig::read(now / "New.txt") == "other" && !present(now / "Other.txt");
         },
         false},
        {"delete", [](FileRig& f) { return f.rig.post("/delete?root=card&path=Other.txt", ""); },
         [](fs::path const& now, std::string const& r) { return statusOf(r) == 200 && !present(now / "Other.txt"); },
         false},
        {"model", [](FileRig& f) { return f.put("/model?name=stems.bin", std::string(1024, 'm')); },
         [](fs::path const& now, std::string const& r) {
             return statusOf(r) == 200 && FileRig::read(now / "Orvelin/Models/stems.bin") == std::string(1024, 'm');
         },
         false},
        {"program update", [](FileRig& f) { return f.put("/binary", arm64()); },
         [](fs::path const& now, std::string const& r) {
             return statusOf(r) == 200 && FileRig::read(now / "Orvelin/orvelin") == arm64();
         },
         true},
    };
    struct Case {
        char const* name;
        Move how;
    } const cases[] = {
        {"mounted again elsewhere", Move::mountedElsewhere},
        {"another folder named as the card", Move::anotherFolder},
    };
    for (Case const& c : cases)
        for (Route const& r : routes) {
            SCOPED_TRACE(std::string(r.name) + ", " + c.name);
            FileRig f;
            FileRig::write(f.card() / "Old.wav", "old");
            fs::path const now = f.dir / "card-now";
            move(f, c.how, now);
            std::string const before = treeOf(f.card());

            std::string const reply = r.ask(f);
            if (r.inProgramFolder && c.how == Move::anotherFolder) {
                EXPECT_EQ(statusOf(reply), 404) << reply;
                EXPECT_EQ(bodyOf(reply), "no SD card\n");
                EXPECT_FALSE(present(now / "Orvelin"));
            } else {
                EXPECT_TRUE(r.served(now, reply)) << reply;
            }
            EXPECT_EQ(treeOf(f.card()), before) << "nothing lands under the old root";
        }
}

TEST(RemoteCardMoved, AnUploadWhoseCardMovesWhileItsBodyComesInIsRefused) {
    struct Route {
        char const* name;
        std::string target;
        std::string body;
        char const* temporary;  // relative to the card
        char const* installed;
    } const routes[] = {
        {"upload", "/put?root=card&path=Samples/Kick.wav", "kick", "Samples/Kick.wav.new", "Samples/Kick.wav"},
        {"card file", "/card-file?path=Samples/Kick.wav", "kick", "Samples/Kick.wav.new", "Samples/Kick.wav"},
        {"model", "/model?name=stems.bin", std::string(1024, 'm'), "Orvelin/Models/stems.bin.new",
         "Orvelin/Models/stems.bin"},
        {"program update", "/binary", arm64('n'), "Orvelin/orvelin.new", "Orvelin/orvelin"},
    };
    for (Route const& r : routes) {
        SCOPED_TRACE(r.name);
        FileRig f;
        FileRig::write(f.card() / r.installed, "old");
        Client c(f.rig.port);
        std::size_t const half = r.body.size() / 2;
        ASSERT_TRUE(c.send("PUT " + r.target + " HTTP/1.0\r\nContent-Length: " + std::to_string(r.body.size()) +
                           "\r\n\r\n" + r.body.substr(0, half)));
        ASSERT_TRUE(waitUntil([&] { return present(f.card() / r.temporary); }));
        // The server waits for the rest of the body meanwhile.
        fs::create_directory(f.dir / "card-now");
        f.env.set("ORVL_EXTERNAL", (f.dir / "card-now").string());
        ASSERT_TRUE(c.send(r.body.substr(half)));
        std::string const reply = c.readAll();

        EXPECT_EQ(statusOf(reply), 404) << reply;
        EXPECT_EQ(bodyOf(reply), "no SD card\n");
        EXPECT_FALSE(present(f.card() / r.temporary));
        EXPECT_EQ(FileRig::read(f.card() / r.installed), "old") << "nothing renamed into the old root";
        EXPECT_EQ(treeOf(f.dir / "card-now"), "");
    }
}

}  // namespace
}  // namespace orvl::test
