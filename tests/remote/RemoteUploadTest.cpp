// Uploads of single files: /put anywhere but the autorun folders, /card-file
// into the program folder with its start-up files tested and their check
// rewritten, the claims, the name and length limits, plug-ins checked on the
// way in and links that try to redirect a write.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "FileRig.h"
#include "remote/Autorun.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

std::string const kAutorun = "the autorun folder can't be changed from here\n";
std::string const kTooLong = "the file name is too long\n";
// The two routes word the same failure differently: /put speaks of the storage, since it also
// writes to the internal one, and /card-file of the card.
std::string const kFailed = "upload failed (incomplete, or the storage is full)\n";
std::string const kCardFailed = "upload failed (incomplete, or the card is full)\n";
std::string const kCheckWritten = "not installed: autorun.check is written by the unit\n";
std::string const kClaimed = "an upload to that file is already coming in\n";

// Looks at the entry itself and does not follow a link, so a dangling link counts as present. That
// matters where the tests check that no temporary file is left, whatever kind of entry it is.
bool present(fs::path const& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// No claim is left once every reply has come.
bool noClaims(FileRig& f) {
    // An upload holds a claim on its target while it runs. One left behind would make later
    // uploads to that name answer 409.
    return f.rig.server->claims() == 0;
}

std::string fixture(char const* name) { return std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/" + name + ".clap"; }

TEST(RemoteUpload, PutWritesBelowEitherRootButNotTheAutorunSet) {
    FileRig f;
    fs::create_directories(f.card() / "Kits");
    // The folder exists beforehand, so the 403 for autorun/start.sh can't come from a missing
    // parent.
    fs::create_directories(f.card() / "autorun");
    struct Case {
        std::string target, bytes;
        int status;
        std::string body;
        std::string made;  // relative to the dir, when the upload lands
    };
    // The cases share one rig and run in order: the second replaces the file the first one made,
    // and its longer text shows in the count, 11 bytes instead of 9. The path is unescaped before
    // use, so %20 becomes a blank, and an empty body makes an empty file. The autorun folders are
    // matched in any letter case, as ORVELIN shows.
    for (Case const& c : {
             Case{"/put?root=card&path=Samples/new/Kick.wav", "RIFF kick", 200,
                  "installed Samples/new/Kick.wav (9 bytes)\n", "card/Samples/new/Kick.wav"},
             Case{"/put?root=card&path=Samples/new/Kick.wav", "RIFF kick 2", 200,
                  "installed Samples/new/Kick.wav (11 bytes)\n", "card/Samples/new/Kick.wav"},
             Case{"/put?root=internal&path=Notes%20today.txt", "", 200, "installed Notes today.txt (0 bytes)\n",
                  "internal/Notes today.txt"},
             Case{"/put?root=card&path=", "x", 400, "no file name\n", ""},
             Case{"/put?root=card", "x", 400, "no file name\n", ""},
             Case{"/put?root=card&path=Kits", "x", 409, "a folder has that name\n", ""},
             Case{"/put?root=card&path=Orvelin/notes.txt", "x", 403, kAutorun, ""},
             Case{"/put?root=card&path=ORVELIN/Plugins/a.clap", "x", 403, kAutorun, ""},
             Case{"/put?root=card&path=autorun/start.sh", "x", 403, kAutorun, ""},
             Case{"/put?root=card&path=a/../b", "x", 400, "bad path: a/../b\n", ""},
             Case{"/put?root=moon&path=a", "x", 404, "no such storage\n", ""},
         }) {
        std::string const reply = f.put(c.target, c.bytes);
        EXPECT_EQ(statusOf(reply), c.status) << c.target << "\n" << reply;
        EXPECT_EQ(bodyOf(reply), c.body) << c.target;
        // Only uploads that land name a file here. For those the bytes are read back, and the
        // temporary file beside the target, its name plus .new, has to be gone.
        if (!c.made.empty()) {
            EXPECT_EQ(FileRig::read(f.dir / c.made), c.bytes) << c.target;
            EXPECT_FALSE(present(f.dir / (c.made + ".new"))) << c.target;
        }
    }
    // A refusal must also leave nothing on the card; the reply alone would not show that.
    EXPECT_FALSE(present(f.card() / "Orvelin/notes.txt"));
    EXPECT_FALSE(present(f.card() / "autorun/start.sh"));
    EXPECT_TRUE(noClaims(f));
}

TEST(RemoteUpload, ABodyBrokenOffLeavesTheOldFileAndNoTemporaryOne) {
    FileRig f;
    FileRig::write(f.card() / "Samples/Kick.wav", "old kick");
    FileRig::write(f.card() / "Orvelin/notes.txt", "old notes");
    struct Case {
        std::string target;
        std::string body;
        fs::path file;
    };
    // Both routes are taken through the same break, because each has its own wording and its own
    // set of places it may write to.
    for (Case const& c : {
             Case{"/put?root=card&path=Samples/Kick.wav", kFailed, f.card() / "Samples/Kick.wav"},
             Case{"/card-file?path=Orvelin/notes.txt", kCardFailed, f.card() / "Orvelin/notes.txt"},
         }) {
        std::string const before = FileRig::read(c.file);
        // The request announces 1000 bytes and sends 500, so the server has part of a file in hand
        // when the body ends.
        std::string const reply = f.putShort(c.target, 1000, std::string(500, 'n'));
        EXPECT_EQ(statusOf(reply), 400) << c.target << "\n" << reply;
        EXPECT_EQ(bodyOf(reply), c.body) << c.target;
        // The old bytes survive because the new ones are gathered under the .new name and take the
        // target's place only when complete.
        EXPECT_EQ(FileRig::read(c.file), before) << c.target;
        EXPECT_FALSE(present(c.file.string() + ".new")) << c.target;
    }
    EXPECT_TRUE(noClaims(f));
}

TEST(RemoteUpload, LengthLimitsAtTheirEdges) {
    FileRig f;
    struct Case {
        std::string target;
        std::uint64_t length;
        std::string body;
    };
    // Over the limit the answer comes before any body byte; at the limit the body is awaited.
    for (Case const& c : {
             // /put takes up to 4294967295 bytes, one less than 4 GiB, and /card-file up to
             // 1073741824, exactly 1 GiB. No body is sent, so the two replies tell the cases
             // apart: a length within the limit fails as incomplete, one byte more fails as a bad
             // length. The edges are tested this way without sending gigabytes.
             Case{"/put?root=card&path=big.wav", 4294967295ull, kFailed},
             Case{"/put?root=card&path=big.wav", 4294967296ull, "bad length\n"},
             Case{"/card-file?path=big.wav", 1073741824ull, kCardFailed},
             Case{"/card-file?path=big.wav", 1073741825ull, "bad length\n"},
         }) {
        std::string const reply = f.putShort(c.target, c.length, "");
        EXPECT_EQ(statusOf(reply), 400) << c.target << " " << c.length;
        EXPECT_EQ(bodyOf(reply), c.body) << c.target << " " << c.length;
        // Neither kind of failure may leave an entry, not even an empty temporary one.
        EXPECT_FALSE(present(f.card() / "big.wav.new"));
        EXPECT_FALSE(present(f.card() / "big.wav"));
    }
}

TEST(RemoteUpload, FileNameLengthsInUtf16OnTheCardAndInBytesInside) {
    FileRig f;
    std::string const astral = "\xF0\x9F\x98\x80";  // one character, a surrogate pair in UTF-16
    std::string const euro = "\xE2\x82\xAC";       // one character, one unit
    struct Case {
        std::string target, name;
        std::string body;  // empty: installed
    };
    // The longest name is 251, which with the four characters of .new makes 255, the usual limit
    // of a file system. On the card the count is in UTF-16 units: 247 letters and the pair make
    // 249 and pass, 250 and the pair make 252 and fail. Inside it is in bytes: 248 letters and the
    // four bytes of the same character make 252, one too many, though as UTF-16 they would be 250.
    for (Case const& c : {
             Case{"/put?root=card&path=", std::string(251, 'a'), ""},
             Case{"/put?root=card&path=", std::string(252, 'a'), kTooLong},
             Case{"/put?root=card&path=", std::string(247, 'b') + astral, ""},
             Case{"/put?root=card&path=", std::string(250, 'b') + astral, kTooLong},
             Case{"/put?root=card&path=", std::string(248, 'c') + euro, ""},
             Case{"/put?root=internal&path=", std::string(251, 'a'), ""},
             Case{"/put?root=internal&path=", std::string(252, 'a'), kTooLong},
             Case{"/put?root=internal&path=", std::string(248, 'd') + astral, kTooLong},
             Case{"/card-file?path=", std::string(251, 'e'), ""},
             Case{"/card-file?path=", std::string(252, 'e'), kTooLong},
         }) {
        std::string const reply = f.put(c.target + c.name, "x");
        if (c.body.empty()) {
            // The size is printed instead of the name to keep the message short. It counts bytes,
            // so it can differ from the units the card's limit goes by.
            EXPECT_EQ(statusOf(reply), 200) << c.target << c.name.size() << "\n" << reply;
        } else {
            EXPECT_EQ(statusOf(reply), 400) << c.target << c.name.size();
            EXPECT_EQ(bodyOf(reply), c.body) << c.target << c.name.size();
        }
    }
}

TEST(RemoteUpload, OneUploadPerTargetAndItsTemporaryFileInAnyLetterCase) {
    FileRig f;
    FileRig::write(f.card() / "Samples/Kick.wav", "old");
    Client first(f.rig.port);
    ASSERT_TRUE(first.ok());
    // Eight bytes are announced and four sent, so this upload stays open and keeps its claim until
    // the test sends the rest.
    ASSERT_TRUE(first.send("PUT /put?root=card&path=Samples/Kick.wav HTTP/1.0\r\nContent-Length: 8\r\n\r\nnew "));
    // The temporary file on the card shows that the first upload has got past its checks. Without
    // this wait the others could arrive first and take the name themselves.
    ASSERT_TRUE(waitUntil([&] { return present(f.card() / "Samples/Kick.wav.new"); }));
    // Three ways to reach the same files: the target in other letters, the temporary file's own
    // name as a target, and the other route with the folder spelled differently. On a card that
    // ignores letter case each of them would write into the running upload.
    for (char const* other :
         {"/put?root=card&path=Samples/KICK.WAV", "/put?root=card&path=Samples/kick.wav.NEW",
          "/card-file?path=samples/Kick.wav"}) {
        std::string const reply = f.put(other, "other bytes");
        EXPECT_EQ(statusOf(reply), 409) << other;
        EXPECT_EQ(bodyOf(reply), kClaimed) << other;
    }
    EXPECT_FALSE(present(f.card() / "Samples/kick.wav.NEW"));
    // These four bytes complete the eight, and the file must hold just this upload's text, "new
    // kick", with nothing of the refused ones.
    ASSERT_TRUE(first.send("kick"));
    std::string const reply = first.readAll();
    EXPECT_EQ(bodyOf(reply), "installed Samples/Kick.wav (8 bytes)\n");
    EXPECT_EQ(FileRig::read(f.card() / "Samples/Kick.wav"), "new kick");
    // The claim went with the upload.
    EXPECT_EQ(statusOf(f.put("/put?root=card&path=Samples/KICK.WAV", "k")), 200);
    EXPECT_TRUE(noClaims(f));
}

TEST(RemoteUpload, PlugInsAreCheckedOnTheWayIn) {
    FileRig f;
    // MZ is how Windows executables begin. With the 200 bytes after it the file has 202, the count
    // in the readme case below.
    std::string const windows = "MZ" + std::string(200, '\x01');
    std::string const needs = FileRig::read(fixture("orvl_subject_needs"));
    std::string const strict = FileRig::read(fixture("orvl_fixture_strict"));
    // A fixture that is missing or cut short stops the test here, before it could pass for a
    // refused plug-in.
    ASSERT_GT(needs.size(), 1000u);
    ASSERT_GT(strict.size(), 1000u);
    struct Case {
        std::string target;
        std::string bytes;
        int status;
        std::string body;
        fs::path file;
    };
    // The ending .clap decides whether a file is checked, in any letter case and on both routes.
    // The same Windows bytes are refused as Win.CLAP and Win.clap but accepted as readme.clap.txt,
    // where the ending is .txt.
    for (Case const& c : {
             Case{"/put?root=card&path=Plugins/Win.CLAP", windows, 422,
                  "not installed: a Windows plugin (the MPC needs a Linux ARM64 build)\n",
                  f.card() / "Plugins/Win.CLAP"},
             Case{"/card-file?path=Orvelin/Plugins/Win.clap", windows, 422,
                  "not installed: a Windows plugin (the MPC needs a Linux ARM64 build)\n",
                  f.card() / "Orvelin/Plugins/Win.clap"},
             Case{"/put?root=card&path=Plugins/strict.Clap", strict, 200,
                  "installed Plugins/strict.Clap (" + std::to_string(strict.size()) + " bytes)\n",
                  f.card() / "Plugins/strict.Clap"},
             // Not named as a plug-in: not looked at.
             Case{"/put?root=card&path=Plugins/readme.clap.txt", windows, 200,
                  "installed Plugins/readme.clap.txt (202 bytes)\n", f.card() / "Plugins/readme.clap.txt"},
         }) {
        std::string const reply = f.put(c.target, c.bytes);
        EXPECT_EQ(statusOf(reply), c.status) << c.target << "\n" << reply;
        EXPECT_EQ(bodyOf(reply), c.body) << c.target;
        // One line covers both outcomes: the file is there exactly when the answer was 200.
        EXPECT_EQ(present(c.file), c.status == 200) << c.target;
        EXPECT_FALSE(present(c.file.string() + ".new")) << c.target;
    }
    // Built for this machine but lacking a library: installed, with the note (the problems
    // after the first depend on the machine's own libraries).
    std::string const reply = f.put("/put?root=card&path=Plugins/needs.clap", needs);
    EXPECT_EQ(statusOf(reply), 200) << reply;
    std::string const body = bodyOf(reply);
    // rfind with position 0 matches only at the very start, so this compares the beginning of the
    // reply and leaves open what follows the first problem.
    EXPECT_EQ(body.rfind("installed Plugins/needs.clap (" + std::to_string(needs.size()) +
                             " bytes); it can't run yet: needs liborvl_fixture_gone.so, which the MPC doesn't have",
                         0),
              0u)
        << body;
    EXPECT_EQ(body.back(), '\n');
    // The note is only a warning: the file is stored whole in spite of it.
    EXPECT_EQ(FileRig::read(f.card() / "Plugins/needs.clap"), needs);
}

TEST(RemoteUpload, LinksNeverRedirectAWrite) {
    FileRig f;
    FileRig::write(f.outside() / "victim.txt", "victim");
    fs::create_directories(f.card() / "Samples");
    fs::create_directories(f.card() / "Inside");
    // A stale temporary file planted as a link, and one dangling.
    fs::create_symlink(f.outside() / "victim.txt", f.card() / "Samples/Kick.wav.new");
    fs::create_symlink(f.outside() / "made.txt", f.card() / "Samples/Snare.wav.new");
    // The same trap for the other route, since /card-file writes its temporary file in the program
    // folder.
    fs::create_symlink(f.outside() / "victim.txt", f.card() / "Orvelin/notes.txt.new");
    // Three linked folders: one leads out of the card, one leads to a place that does not exist,
    // and one leads to another folder on the card.
    fs::create_symlink(f.outside(), f.card() / "Out");
    fs::create_symlink(f.outside() / "gone", f.card() / "Dangling");
    fs::create_symlink(f.card() / "Inside", f.card() / "Here");
    struct Case {
        std::string target;
        int status;
        std::string body;
    };
    // A link in the temporary file's place is replaced and the upload succeeds. A link among the
    // folders is judged by where it leads: Here ends up inside the card and is accepted, Out and
    // Dangling are refused. The Out/deeper cases name a folder that does not exist yet, so the way
    // there has to be judged before folders are made.
    for (Case const& c : {
             Case{"/put?root=card&path=Samples/Kick.wav", 200, "installed Samples/Kick.wav (3 bytes)\n"},
             Case{"/put?root=card&path=Samples/Snare.wav", 200, "installed Samples/Snare.wav (3 bytes)\n"},
             Case{"/card-file?path=Orvelin/notes.txt", 200, "installed Orvelin/notes.txt (3 bytes)\n"},
             Case{"/put?root=card&path=Out/x.wav", 403, "not allowed: Out/x.wav\n"},
             Case{"/put?root=card&path=Out/deeper/x.wav", 403, "not allowed: Out/deeper/x.wav\n"},
             Case{"/put?root=card&path=Dangling/x.wav", 403, "not allowed: Dangling/x.wav\n"},
             Case{"/card-file?path=Out/deeper/x.wav", 403, "not allowed: Out/deeper/x.wav\n"},
             Case{"/put?root=card&path=Here/x.wav", 200, "installed Here/x.wav (3 bytes)\n"},
         }) {
        std::string const reply = f.put(c.target, "new");
        EXPECT_EQ(statusOf(reply), c.status) << c.target << "\n" << reply;
        EXPECT_EQ(bodyOf(reply), c.body) << c.target;
    }
    // The victim's text shows that the planted links were not written through, and the missing
    // made.txt shows the same for the dangling one, where a write would have created the file.
    EXPECT_EQ(FileRig::read(f.outside() / "victim.txt"), "victim");
    EXPECT_FALSE(present(f.outside() / "made.txt"));
    // A refusal that came after the folders were made would leave this one outside the card.
    EXPECT_FALSE(present(f.outside() / "deeper"));
    EXPECT_FALSE(present(f.outside() / "x.wav"));
    EXPECT_EQ(FileRig::read(f.card() / "Samples/Kick.wav"), "new");
    // The upload sent to Here is found in the real folder the link points to.
    EXPECT_EQ(FileRig::read(f.card() / "Inside/x.wav"), "new");
}

TEST(RemoteCardFile, WritesWhatPutMayNotAndRefusesTheCheckAndTheProgramFiles) {
    FileRig f;
    fs::create_directories(f.card() / "autorun");
    FileRig::write(f.card() / "Orvelin/autorun.check", "check");
    FileRig::write(f.card() / "Orvelin/orvelin", "program");
    // A hard link is the same file under a second name, with nothing in the path to give it away.
    // The refusal of twin.txt therefore has to come from comparing the files, not their names.
    ASSERT_EQ(::link((f.card() / "Orvelin/autorun.check").c_str(), (f.card() / "twin.txt").c_str()), 0);
    // Through this link the program folder is reached under a name that is not its own, so the
    // protected files in it must be recognised by the folder the path leads to.
    fs::create_symlink(f.card() / "Orvelin", f.card() / "Program");
    std::string const binary = "not installed: the program file comes through PUT /binary\n";
    struct Case {
        std::string path;
        int status;
        std::string body;
    };
    // The program's name is protected only directly in the program folder, together with its .new,
    // .bak and .ok companions and in any letter case. A file called orvelin at the top of the card
    // or in Orvelin/sub is an ordinary one. The check file is protected in the autorun folder as
    // well, and there its own refusal comes before the folder's.
    for (Case const& c : {
             Case{"Orvelin/notes.txt", 200, "installed Orvelin/notes.txt (3 bytes)\n"},
             Case{"Orvelin/Models/x.bin", 200, "installed Orvelin/Models/x.bin (3 bytes)\n"},
             Case{"orvelin", 200, "installed orvelin (3 bytes)\n"},
             Case{"Orvelin/sub/orvelin", 200, "installed Orvelin/sub/orvelin (3 bytes)\n"},
             Case{"%zz", 400, "bad escape in the path\n"},
             Case{"", 400, "bad path: \n"},
             Case{"a/../b", 400, "bad path: a/../b\n"},
             Case{"Orvelin/", 400, "bad path: Orvelin/\n"},
             Case{"Orvelin/AUTORUN.CHECK", 403, kCheckWritten},
             Case{"Orvelin/autorun.check.new", 403, kCheckWritten},
             Case{"Program/autorun.check", 403, kCheckWritten},
             Case{"autorun/autorun.check", 403, kCheckWritten},
             Case{"twin.txt", 403, kCheckWritten},
             Case{"autorun/start.sh", 403, "not installed: the card's autorun folder isn't changed from here\n"},
             Case{"AutoRun/start.sh", 403, "not installed: the card's autorun folder isn't changed from here\n"},
             Case{"Orvelin/orvelin", 403, binary},
             Case{"Orvelin/ORVELIN.NEW", 403, binary},
             Case{"orvelin/orvelin.bak", 403, binary},
             Case{"Orvelin/orvelin.ok", 403, binary},
             Case{"Program/orvelin.ok", 403, binary},
         }) {
        std::string const reply = f.put("/card-file?path=" + c.path, "new");
        EXPECT_EQ(statusOf(reply), c.status) << c.path << "\n" << reply;
        EXPECT_EQ(bodyOf(reply), c.body) << c.path;
    }
    EXPECT_EQ(FileRig::read(f.card() / "Orvelin/notes.txt"), "new");
    // The bytes sent were "new", so the old texts prove that no refused request reached these
    // files, through the link, the hard link or another spelling.
    EXPECT_EQ(FileRig::read(f.card() / "Orvelin/autorun.check"), "check");
    EXPECT_EQ(FileRig::read(f.card() / "Orvelin/orvelin"), "program");
    for (char const* name : {"orvelin.new", "orvelin.bak", "orvelin.ok", "autorun.check.new"})
        EXPECT_FALSE(present(f.card() / "Orvelin" / name)) << name;
    EXPECT_FALSE(present(f.card() / "autorun/start.sh"));

    // Done last, because the uploads above need the card folder. The server is already running, so
    // the change has to take effect on the next request.
    f.env.set("ORVL_EXTERNAL", "");
    EXPECT_EQ(bodyOf(f.put("/card-file?path=a.txt", "new")), "no card folder\n");
}

// The program folder with a signed list of one script.
struct Signed : FileRig {
    Signed() {
        write(folder() / "start.sh", kScript);
        write(folder() / "autorun.json", kList);
        // The check is worked out from the folder, so it has to come after the script and the
        // list. A test that changes either one by hand would have to write it again.
        write(folder() / "autorun.check", autorun::expectedCheck(folder().string(), {}, nullptr));
    }
    fs::path folder() const { return card() / "Orvelin"; }
    // Everything the unit's start-up reads, to see that nothing changed.
    std::string startup() const {
        // The three files are joined into one string, so a single comparison shows whether a
        // request changed the list, the script or the check.
        return read(folder() / "autorun.json") + "|" + read(folder() / "start.sh") + "|" +
               read(folder() / "autorun.check");
    }
    // Has to be valid shell, because the listed scripts are put through sh -n whenever the list or
    // one of them is sent.
    static constexpr char kScript[] = "#!/bin/sh\necho start > /dev/null\n";
    static constexpr char kList[] = R"({"scripts":[{"path":"start.sh"}]})";
};

TEST(RemoteCardFile, AStartupFileIsTestedAndItsCheckWrittenWithIt) {
    struct Case {
        std::string path, bytes;
        int status;
        std::string body;          // whole, or its start for the refusals
        std::string listed;        // where the bytes must land, when installed
    };
    // Names a second script, more.sh, which the loop below puts into the folder first. Without
    // that file the list would be refused as naming a missing script.
    std::string const list2 = R"({"scripts":[{"path":"start.sh"},{"path":"more.sh"}]})";
    std::string const script = "#!/bin/sh\necho changed > /dev/null\n";
    for (Case const& c : {
             Case{"Orvelin/autorun.json", list2, 200,
                  "installed Orvelin/autorun.json (" + std::to_string(list2.size()) + " bytes); autorun.check updated\n",
                  "autorun.json"},
             Case{"Orvelin/start.sh", script, 200,
                  "installed Orvelin/start.sh (" + std::to_string(script.size()) + " bytes); autorun.check updated\n",
                  "start.sh"},
             // Another spelling of the listed script is that script, and lands under the list's name.
             Case{"Orvelin/START.SH", script, 200,
                  "installed Orvelin/START.SH (" + std::to_string(script.size()) + " bytes); autorun.check updated\n",
                  "start.sh"},
             Case{"orvelin/AUTORUN.JSON", list2, 200,
                  "installed orvelin/AUTORUN.JSON (" + std::to_string(list2.size()) +
                      " bytes); autorun.check updated\n",
                  "autorun.json"},
             Case{"Orvelin/autorun.json", R"({"scripts":[]})", 400,
                  "not installed: autorun.json lists no scripts\n", ""},
             Case{"Orvelin/autorun.json", R"({"scripts":[{"path":"../start.sh"}]})", 400,
                  "not installed: autorun.json lists a script outside its folder: \"../start.sh\"\n", ""},
             // Every script the list names is tested as it lies on the card, whenever it came.
             Case{"Orvelin/autorun.json", R"({"scripts":[{"path":"start.sh"},{"path":"bad.sh"}]})", 400,
                  "not installed: bad.sh has a shell syntax error (sh -n)\n", ""},
             Case{"Orvelin/autorun.json", R"({"scripts":[{"path":"missing.sh"}]})", 400,
                  "not installed: autorun.json lists missing.sh, which isn't on the card yet: send it first\n", ""},
             Case{"Orvelin/autorun.json", R"({"scripts":[{"path":"empty.sh"}]})", 400,
                  "not installed: empty.sh is empty\n", ""},
             Case{"Orvelin/autorun.json", R"({"scripts":[{"path":"out/good.sh"}]})", 400,
                  "not installed: autorun.json lists a script outside its folder: \"out/good.sh\"\n", ""},
             // The list is no script of its own, in any spelling the card takes for it.
             Case{"Orvelin/autorun.json", R"({"scripts":[{"path":"autorun.json"}]} ()", 400,
                  "not installed: autorun.json lists itself as a script: \"autorun.json\"\n", ""},
             Case{"Orvelin/autorun.json", R"({"scripts":[{"path":"start.sh"},{"path":"AUTORUN.JSON"}]})", 400,
                  "not installed: autorun.json lists itself as a script: \"AUTORUN.JSON\"\n", ""},
             Case{"orvelin/Autorun.json", R"({"scripts":[{"path":"Autorun.json"}]})", 400,
                  "not installed: autorun.json lists itself as a script: \"Autorun.json\"\n", ""},
             Case{"Orvelin/start.sh", "if then fi (\n", 400,
                  "not installed: start.sh has a shell syntax error (sh -n)\n", ""},
             Case{"Orvelin/START.SH", "if then fi (\n", 400,
                  "not installed: start.sh has a shell syntax error (sh -n)\n", ""},
         }) {
        // Each case gets its own folder, since an installed list or script would change what the
        // next one is tested against.
        Signed f;
        FileRig::write(f.folder() / "more.sh", "echo more\n");
        FileRig::write(f.folder() / "empty.sh", "");
        FileRig::write(f.outside() / "good.sh", "echo outside\n");
        // The script behind this link is valid shell, so the refusal of out/good.sh can only be
        // due to its place. The path looks as if it were inside the folder and leaves it only
        // through the link.
        fs::create_directory_symlink(f.outside(), f.folder() / "out");
        // Sent before any list names it: an ordinary file, not tested yet.
        std::string const bad = "if then fi (\n";
        // The whole reply is compared, so this also shows that an unlisted file leaves
        // autorun.check alone: the note about the update is missing.
        ASSERT_EQ(bodyOf(f.put("/card-file?path=Orvelin/bad.sh", bad)),
                  "installed Orvelin/bad.sh (" + std::to_string(bad.size()) + " bytes)\n");
        // Taken after bad.sh is in place and right before the request, so any difference later is
        // the work of that request.
        std::string const before = f.startup();
        std::string const reply = f.put("/card-file?path=" + c.path, c.bytes);
        EXPECT_EQ(statusOf(reply), c.status) << c.path << " " << c.bytes << "\n" << reply;
        // The text is compared whole for refusals too, so it also fixes which of several possible
        // problems is reported.
        EXPECT_EQ(bodyOf(reply), c.body) << c.path << " " << c.bytes;
        if (c.status == 200) {
            // The bytes are looked for under the name the list uses, not the one in the request:
            // START.SH must end up in start.sh.
            EXPECT_EQ(FileRig::read(f.folder() / c.listed), c.bytes) << c.path;
            std::string reason;
            // The check on the card has to match the new contents. A file installed with the old
            // check would fail here, and the reason is printed.
            EXPECT_TRUE(autorun::checkOk(f.folder().string(), &reason)) << c.path << " " << reason;
        } else {
            // A refused request leaves all three start-up files byte for byte as they were, so the
            // list, the script and the check still belong together.
            EXPECT_EQ(f.startup(), before) << c.path << " " << c.bytes;
        }
        // Runs only where the request was spelled differently. A second file beside the listed
        // one, such as START.SH next to start.sh, would mean the upload had not been recognised as
        // the listed script.
        if (c.status == 200 && c.path != "Orvelin/" + c.listed) {
            EXPECT_FALSE(present(f.card() / c.path)) << c.path;
        }
        EXPECT_FALSE(present(f.card() / (c.path + ".new"))) << c.path;
        // Writing the check uses a temporary file of its own, which has to be gone after success
        // and refusal alike.
        EXPECT_FALSE(present(f.folder() / "autorun.check.new")) << c.path;
    }
}

TEST(RemoteCardFile, TheNewCheckIsWrittenAfreshOrNotAtAll) {
    // Naming the same script twice is allowed. The text differs from the list already there, so
    // installing it calls for a new check.
    std::string const list = R"({"scripts":[{"path":"start.sh"}, {"path":"start.sh"}]})";
    {
        // A planted link in the check's temporary place is replaced, never written through.
        Signed f;
        FileRig::write(f.outside() / "victim.txt", "victim");
        // The link sits exactly where the new check is first written, so opening that name without
        // removing the link would overwrite the victim.
        fs::create_symlink(f.outside() / "victim.txt", f.folder() / "autorun.check.new");
        EXPECT_EQ(statusOf(f.put("/card-file?path=Orvelin/autorun.json", list)), 200);
        EXPECT_EQ(FileRig::read(f.outside() / "victim.txt"), "victim");
        // Replacing the link is not enough; the check that was written must also fit the new list.
        EXPECT_TRUE(autorun::checkOk(f.folder().string(), nullptr));
        EXPECT_FALSE(present(f.folder() / "autorun.check.new"));
    }
    {
        // A check that cannot be written leaves the folder as it was.
        Signed f;
        // A folder with something in it can't be removed like a stale file, so the check's
        // temporary file can't be created. This makes the step fail after the list itself has
        // passed its test.
        fs::create_directories(f.folder() / "autorun.check.new/x");
        std::string const before = f.startup();
        std::string const reply = f.put("/card-file?path=Orvelin/autorun.json", list);
        // The list was in order and the failure is the unit's own, hence 500 and not the 400 of a
        // list that is refused.
        EXPECT_EQ(statusOf(reply), 500);
        EXPECT_EQ(bodyOf(reply), "not installed: autorun.check couldn't be worked out or written\n");
        // The new list must not stay without its check, so either both are replaced or neither is.
        EXPECT_EQ(f.startup(), before);
        EXPECT_FALSE(present(f.folder() / "autorun.json.new"));
    }
    {
        // Too big to be read back for the test: refused whole.
        Signed f;
        std::string const before = f.startup();
        // The text is a single shell comment, valid to sh -n, so only its size can be the reason
        // for the refusal. With the # and the line end it is two bytes over kMostBytes.
        std::string const big = "#" + std::string(autorun::kMostBytes, 'x') + "\n";
        std::string const reply = f.put("/card-file?path=Orvelin/start.sh", big);
        EXPECT_EQ(statusOf(reply), 400);
        EXPECT_EQ(bodyOf(reply), "not installed: start.sh is over 1 MiB, too big for a start-up file\n");
        EXPECT_EQ(f.startup(), before);
        EXPECT_FALSE(present(f.folder() / "start.sh.new"));
    }
}

}  // namespace
}  // namespace orvl::test
