// Naming places on the storage roots, the autorun guard, the folder listing
// and the diagnostic reader, hostile paths and links that escape included.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>

#include "FileRig.h"
#include "platform/SysRoot.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

TEST(RemotePaths, RelativePathRules) {
    struct Case {
        std::string rel;
        bool ok;
    };
    for (Case const& c : {
             Case{"", true},
             Case{"a", true},
             Case{"Samples/Kick 01.wav", true},
             Case{"caf\xc3\xa9/\x7f", true},
             Case{"a..b", true},
             Case{".hidden", true},
             Case{"a//b", false},
             Case{"./a", false},
             Case{"a/..", false},
             Case{"..", false},
             Case{"a/b.", false},
             Case{"a /b", false},
             Case{"/a", false},
             Case{"a/", false},
             Case{"/", false},
             Case{"a\\b", false},
             Case{"a\tb", false},
             Case{std::string("a\x1f", 2), false},
             Case{std::string(1023, 'x'), true},
             Case{std::string(1024, 'x'), false},
         }) {
        EXPECT_EQ(RemoteServer::okRel(c.rel), c.ok) << "[" << c.rel.substr(0, 40) << "] " << c.rel.size();
    }
}

TEST(RemotePaths, TheRootAndPathAnswers) {
    FileRig f;
    struct Case {
        std::string target;
        int status;
        std::string body;  // empty: not compared
    };
    for (Case const& c : {
             Case{"/ls?path=a", 404, "no such storage\n"},
             Case{"/ls?root=elsewhere", 404, "no such storage\n"},
             Case{"/ls?root=card&path=a/..", 400, "bad path: a/..\n"},
             Case{"/ls?root=card&path=%2Fetc", 400, "bad path: /etc\n"},
             Case{"/ls?root=card&path=missing", 404, "no such folder: missing\n"},
             Case{"/ls?root=card", 200, ""},
             Case{"/ls?root=card&path=", 200, ""},
             Case{"/ls?root=card&path=%zz", 200, ""},
             Case{"/ls?root=internal", 200, ""},
         }) {
        std::string const reply = f.rig.get(c.target);
        EXPECT_EQ(statusOf(reply), c.status) << c.target << "\n" << reply;
        if (!c.body.empty()) {
            EXPECT_EQ(bodyOf(reply), c.body) << c.target;
        }
        if (c.status == 200) {
            EXPECT_EQ(bodyOf(reply).rfind("{\"path\":\"\",", 0), 0u) << c.target;
        }
    }
    // The card missing or not a folder, and the internal storage missing.
    f.env.set("ORVL_EXTERNAL", (f.dir / "nothing").string());
    EXPECT_EQ(bodyOf(f.rig.get("/ls?root=card")), "no SD card\n");
    f.env.set("ORVL_EXTERNAL", "");
    EXPECT_EQ(bodyOf(f.rig.get("/ls?root=card")), "no SD card\n");
    f.rig.change([&](RemoteServer::Settings& settings) { settings.internalRoot = (f.dir / "card/Orvelin/x").string(); });
    FileRig::write(f.rig.server->settings().internalRoot, "a file");
    EXPECT_EQ(bodyOf(f.rig.get("/ls?root=internal")), "no such storage\n");
}

TEST(RemotePaths, TheAutorunGuard) {
    FileRig f;
    fs::create_directories(f.card() / "autorun");
    fs::create_directories(f.card() / "Samples");
    auto& s = *f.rig.server;
    std::string const card = s.cardPlaces().root;
    std::string const internal = s.settings().internalRoot;
    struct Case {
        std::string root, rel;
        bool touches;
    };
    for (Case const& c : {
             Case{card, "", true},
             Case{card, "Orvelin", true},
             Case{card, "ORVELIN/Plugins/x.clap", true},
             Case{card, "autorun/start.sh", true},
             Case{card, "AutoRun", true},
             Case{card, "Samples/kick.wav", false},
             Case{card, "Samples", false},
             Case{card, "Orvelin2", false},
             Case{internal, "", true},
             Case{internal, "Orvelin", false},
             Case{internal, "autorun", false},
         }) {
        EXPECT_EQ(s.touchesAutorun(s.cardPlaces(), c.root, c.rel), c.touches) << c.root << " " << c.rel;
    }
    // Another spelling of the program folder (a link) is caught by identity, and
    // the folders between the card root and a deeper program folder are guarded.
    fs::create_symlink(f.card() / "Orvelin", f.card() / "Samples/prog");
    EXPECT_TRUE(s.touchesAutorun(s.cardPlaces(), card, "Samples/prog"));
    EXPECT_TRUE(s.touchesAutorun(s.cardPlaces(), card, "Samples/prog/x.wav"));
    fs::create_directories(f.card() / "apps/Orvelin");
    std::string const appsDir = (f.card() / "apps/Orvelin").string();
    f.rig.changeFolders([&](RemoteServer::Folders& folders) { folders.cardDir = appsDir; });
    EXPECT_TRUE(s.touchesAutorun(s.cardPlaces(), card, "apps"));
    EXPECT_TRUE(s.touchesAutorun(s.cardPlaces(), card, "APPS/orvelin/a"));
    EXPECT_FALSE(s.touchesAutorun(s.cardPlaces(), card, "apps2"));
    EXPECT_EQ(s.autorunDirs(s.cardPlaces()), (std::vector<std::string>{appsDir, card + "/autorun"}));
    fs::remove(f.card() / "autorun");
    EXPECT_EQ(s.autorunDirs(s.cardPlaces()), (std::vector<std::string>{appsDir}));
}

TEST(RemoteBrowse, ListingOrderHiddenNamesAndLocks) {
    FileRig f;
    FileRig::write(f.card() / "b", "bbb");
    FileRig::write(f.card() / "A", "a");
    FileRig::write(f.card() / ".hidden", "h");
    fs::create_directories(f.card() / "z");
    timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (f.card() / "b").c_str(), times, 0), 0);
    std::string const reply = f.rig.get("/ls?root=card");
    ASSERT_EQ(statusOf(reply), 200) << reply;
    EXPECT_NE(reply.find("Content-Type: application/json\r\n"), std::string::npos);
    std::string const body = bodyOf(reply);
    std::size_t const z = body.find("{\"name\":\"z\",\"dir\":true,\"size\":0,");
    std::size_t const o = body.find("{\"name\":\"Orvelin\",\"dir\":true,\"size\":0,");
    std::size_t const a = body.find("{\"name\":\"A\",\"dir\":false,\"size\":1,");
    std::size_t const b = body.find("{\"name\":\"b\",\"dir\":false,\"size\":3,\"mtime\":1000000000,\"locked\":false}");
    ASSERT_NE(z, std::string::npos) << body;
    ASSERT_NE(o, std::string::npos) << body;
    ASSERT_NE(a, std::string::npos) << body;
    ASSERT_NE(b, std::string::npos) << body;
    EXPECT_LT(o, z);
    EXPECT_LT(z, a);
    EXPECT_LT(a, b);
    EXPECT_EQ(body.find("hidden"), std::string::npos);
    EXPECT_NE(body.find("\"name\":\"Orvelin\",\"dir\":true,\"size\":0,\"mtime\":"), std::string::npos);
    EXPECT_NE(body.find(",\"locked\":true}", o), std::string::npos);
    EXPECT_LT(body.find(",\"locked\":true}", o), z);
    EXPECT_EQ(body.rfind("{\"path\":\"\",\"free\":", 0), 0u);
    EXPECT_EQ(body.substr(body.size() - 3), "]}\n");
    EXPECT_EQ(body.find(' '), std::string::npos);
    // A subfolder's listing names its path.
    FileRig::write(f.card() / "z/q\"x.wav", "12");
    EXPECT_EQ(bodyOf(f.rig.get("/ls?root=card&path=z")).rfind("{\"path\":\"z\",", 0), 0u);
    EXPECT_NE(bodyOf(f.rig.get("/ls?root=card&path=z")).find("\"name\":\"q\\\"x.wav\""), std::string::npos);
}

TEST(RemoteBrowse, LinksLeavingTheRootAreRefused) {
    FileRig f;
    FileRig::write(f.outside() / "secret.wav", "s");
    fs::create_directories(f.card() / "Samples");
    fs::create_symlink(f.outside(), f.card() / "out");
    fs::create_symlink(f.outside(), f.card() / "Samples/deep");
    fs::create_symlink(f.dir / "gone", f.card() / "dangling");
    fs::create_symlink(f.card() / "Samples", f.card() / "inside");
    struct Case {
        std::string target;
        int status;
    };
    for (Case const& c : {
             Case{"/ls?root=card&path=out", 403},
             Case{"/ls?root=card&path=Samples/deep", 403},
             Case{"/ls?root=card&path=dangling", 403},
             Case{"/ls?root=card&path=inside", 200},
         }) {
        std::string const reply = f.rig.get(c.target);
        EXPECT_EQ(statusOf(reply), c.status) << c.target << "\n" << reply;
        if (c.status == 403) {
            EXPECT_EQ(bodyOf(reply), "not allowed: " + c.target.substr(c.target.find("path=") + 5) + "\n");
        }
    }
    EXPECT_TRUE(RemoteServer::insideRoot(f.card().string(), (f.card() / "new/deeper").string()));
    EXPECT_FALSE(RemoteServer::insideRoot(f.card().string(), (f.card() / "out/new").string()));
    EXPECT_FALSE(RemoteServer::insideRoot(f.card().string(), (f.dir / "card2").string()));
    // A root that is itself a link is resolved before the comparison.
    fs::create_symlink(f.card(), f.dir / "cardlink");
    EXPECT_TRUE(RemoteServer::insideRoot((f.dir / "cardlink").string(), (f.dir / "cardlink/Samples").string()));
}

TEST(RemoteBrowse, TheDiagnosticReader) {
    FileRig f;
    FileRig::write(f.card() / "Samples/notes.txt", "card text");
    fs::create_directories(f.card() / "Samples/sub");
    fs::create_symlink("/etc", f.card() / "etc");
    std::string const meminfo = bodyOf(f.rig.get("/file?path=/proc/meminfo"));
    EXPECT_NE(meminfo.find("MemTotal:"), std::string::npos) << meminfo;
    std::string const notes = (f.card() / "Samples/notes.txt").string();
    EXPECT_EQ(bodyOf(f.rig.get("/file?path=" + notes)), "card text");
    std::string const listing = bodyOf(f.rig.get("/file?path=" + (f.card() / "Samples").string()));
    EXPECT_TRUE(listing == "notes.txt\nsub/\n" || listing == "sub/\nnotes.txt\n") << listing;
    struct Case {
        std::string raw, shown;
        int status;
    };
    std::string const link = (f.card() / "etc/passwd").string();
    for (Case const& c : {
             Case{"/etc/passwd", "/etc/passwd", 403},
             Case{"/tmp/../etc/passwd", "/tmp/../etc/passwd", 403},
             Case{"/tmp/a..b", "/tmp/a..b", 403},
             Case{"/proc/self/root/etc", "/proc/self/root/etc", 403},
             Case{"/proc/self/cwd", "/proc/self/cwd", 403},
             Case{"%2Fetc%2Fpasswd", "/etc/passwd", 403},
             Case{link, link, 403},
             Case{(f.internal() / "x").string(), (f.internal() / "x").string(), f.internal().string().rfind("/tmp/", 0) == 0 ? 404 : 403},
             Case{"/tmp/orvl-no-such-file-here", "/tmp/orvl-no-such-file-here", 404},
         }) {
        std::string const reply = f.rig.get("/file?path=" + c.raw);
        EXPECT_EQ(statusOf(reply), c.status) << c.raw << "\n" << reply;
        if (c.status == 403) {
            EXPECT_EQ(bodyOf(reply), "not allowed: " + c.shown + "\n");
        } else {
            EXPECT_EQ(bodyOf(reply), "can't read " + c.shown + "\n");
        }
    }
    for (std::string const bad : {"/tmp/%", "/tmp/%4", "/tmp/%g1", "/tmp/%00"}) {
        std::string const reply = f.rig.get("/file?path=" + bad);
        EXPECT_EQ(statusOf(reply), 400) << bad;
        EXPECT_EQ(bodyOf(reply), "bad escape in the path\n") << bad;
    }
    // Without a card nothing on it is readable.
    f.env.set("ORVL_EXTERNAL", "");
    if (notes.rfind("/tmp/", 0) != 0) {
        EXPECT_EQ(statusOf(f.rig.get("/file?path=" + notes)), 403);
    }
}

// A desktop run's system paths are its system folder's (ORVL_SYSROOT, else
// the run folder's root): its own files and the links the program puts there,
// the run's log among them; never this machine's /tmp, and no link out that
// the program did not make. The card is read where it is.
TEST(RemoteBrowse, TheDiagnosticReaderReadsTheRunsSystemFolder) {
    FileRig f;
    fs::path const run = f.dir / "run";
    fs::path const root = run / "root";
    FileRig::write(run / "orvelin.log", "the run's log\n");
    FileRig::write(root / "tmp/notes.txt", "the run's notes");
    ASSERT_GT(sys::linkHostFiles(root.string()), 0);
    FileRig::write(f.outside() / "secret.txt", "this machine's");
    fs::create_symlink(f.outside() / "secret.txt", root / "tmp/out.txt");
    fs::create_symlink("../../orvelin.log", root / "tmp/other.log");  // the log's link text, not at the log's place
    FileRig::write(f.card() / "notes.txt", "card text");
    fs::create_symlink(f.outside() / "secret.txt", f.card() / "out.txt");
    // This machine's own /tmp holds the scratch folders where the system's temp folder is /tmp.
    std::string const host = (f.outside() / "secret.txt").string();
    int const hostStatus = host.rfind("/tmp/", 0) == 0 ? 404 : 403;
    struct Case {
        std::string path;
        int status;
        std::string body;  // for 200; else the reason's text follows from the status
    };
    Case const cases[] = {
        {"/tmp/orvelin.log", 200, "the run's log\n"},
        {"/tmp/notes.txt", 200, "the run's notes"},
        {"/tmp/out.txt", 403, ""},
        {"/tmp/other.log", 403, ""},
        {host, hostStatus, ""},
        {"/tmp/../tmp/notes.txt", 403, ""},
        {(f.card() / "notes.txt").string(), 200, "card text"},
        {(f.card() / "out.txt").string(), 403, ""},
    };
    auto ask = [&](char const* how) {
        SCOPED_TRACE(how);
        for (Case const& c : cases) {
            std::string const reply = f.rig.get("/file?path=" + c.path);
            EXPECT_EQ(statusOf(reply), c.status) << c.path << "\n" << reply;
            std::string const body = c.status == 200   ? c.body
                                     : c.status == 403 ? "not allowed: " + c.path + "\n"
                                                       : "can't read " + c.path + "\n";
            EXPECT_EQ(bodyOf(reply), body) << c.path;
        }
        // A system folder lists the run's entries.
        EXPECT_EQ(bodyOf(f.rig.get("/file?path=/proc/self/")), "statm\n");
        std::string const meminfo = bodyOf(f.rig.get("/file?path=/proc/meminfo"));
        EXPECT_NE(meminfo.find("MemTotal:"), std::string::npos) << meminfo;
    };
    f.env.set("ORVL_SYSROOT", root.string());
    ask("ORVL_SYSROOT");
    f.env.unset("ORVL_SYSROOT").set("ORVL_PLATFORM", "headless").set("ORVL_RUN_DIR", run.string());
    ask("the run folder's root");

    // Where the log's link stands, a link the program did not make leads nowhere: one to
    // another file, or the log's own link text in a folder that is itself a link out.
    FileRig::write(f.dir / "orvelin.log", "not the run's log\n");
    fs::create_directories(f.outside() / "tmp");
    fs::create_symlink("../../orvelin.log", f.outside() / "tmp/orvelin.log");
    fs::path const other = f.dir / "other", linked = f.dir / "linked";
    fs::create_directories(other / "tmp");
    fs::create_symlink(f.outside() / "secret.txt", other / "tmp/orvelin.log");
    fs::create_directories(linked);
    fs::create_symlink(f.outside() / "tmp", linked / "tmp");
    for (fs::path const& r : {other, linked}) {
        f.env.set("ORVL_SYSROOT", r.string());
        std::string const reply = f.rig.get("/file?path=/tmp/orvelin.log");
        EXPECT_EQ(statusOf(reply), 403) << r << "\n" << reply;
    }

    // The log's own link leads one step, to a plain file: the run's log replaced
    // by a link (out of the run or not) or by a folder is not read through.
    f.env.unset("ORVL_SYSROOT");
    fs::path const log = run / "orvelin.log";
    struct Put {
        char const* what;
        std::function<void()> make;
        int status;
    } const puts[] = {
        {"a link out", [&] { fs::create_symlink(f.outside() / "secret.txt", log); }, 403},
        {"a link to the run's own notes", [&] { fs::create_symlink(root / "tmp/notes.txt", log); }, 403},
        {"a folder", [&] { fs::create_directories(log / "inside"); }, 403},
        {"nothing", [] {}, 404},
        {"the log again", [&] { FileRig::write(log, "the run's log\n"); }, 200},
    };
    for (Put const& p : puts) {
        SCOPED_TRACE(p.what);
        fs::remove_all(log);
        p.make();
        std::string const reply = f.rig.get("/file?path=/tmp/orvelin.log");
        EXPECT_EQ(statusOf(reply), p.status) << reply;
        if (p.status == 200) {
            EXPECT_EQ(bodyOf(reply), "the run's log\n");
        }
        EXPECT_EQ(reply.find("this machine's"), std::string::npos) << reply;
    }
}

}  // namespace
}  // namespace orvl::test
