// The program's self-update over PUT /binary (the backup kept only for a
// program file that proved itself, the ELF test) and model uploads.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "FileRig.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

bool present(fs::path const& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The confirmation a good start writes for the program file at path.
std::string confirmationOf(fs::path const& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    char text[64];
    std::snprintf(text, sizeof text, "%lld %lld", static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec));
    return text;
}

TEST(RemoteSelfUpdate, TheBackupIsTheNewestProgramFileThatProvedItself) {
    enum class Ok { None, Matching, Stale, Longer, MatchingThenMore };
    struct Case {
        char const* what;
        bool program, backup;
        Ok ok;
        std::string note;
        bool oldBecomesBackup;
    };
    for (Case const& c : {
             Case{"first update", true, false, Ok::None, "old one kept as orvelin.bak", true},
             Case{"confirmed", true, true, Ok::Matching, "old one kept as orvelin.bak", true},
             Case{"confirmed, more lines", true, true, Ok::MatchingThenMore, "old one kept as orvelin.bak", true},
             Case{"not confirmed", true, true, Ok::None,
                  "orvelin.bak kept (the replaced one never ran to the end of its start)", false},
             Case{"confirmation of another file", true, true, Ok::Stale,
                  "orvelin.bak kept (the replaced one never ran to the end of its start)", false},
             // "123 45" must not confirm "123 456".
             Case{"a line that only begins with the numbers", true, true, Ok::Longer,
                  "orvelin.bak kept (the replaced one never ran to the end of its start)", false},
             Case{"no program, a backup", false, true, Ok::None, "no orvelin to replace; orvelin.bak kept", false},
             Case{"nothing", false, false, Ok::None, "no orvelin to replace, no orvelin.bak", false},
         }) {
        FileRig f;
        fs::path const dir = f.card() / "Orvelin";
        if (c.program) {
            FileRig::write(dir / "orvelin", arm64('o'));
            timespec const times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
            ::utimensat(AT_FDCWD, (dir / "orvelin").c_str(), times, 0);
        }
        if (c.backup)
            FileRig::write(dir / "orvelin.bak", arm64('b'));
        std::string const confirmation = c.program ? confirmationOf(dir / "orvelin") : std::string();
        switch (c.ok) {
            case Ok::None: break;
            case Ok::Matching: FileRig::write(dir / "orvelin.ok", confirmation + "\n"); break;
            case Ok::MatchingThenMore: FileRig::write(dir / "orvelin.ok", confirmation + "\nanything\n"); break;
            case Ok::Stale: FileRig::write(dir / "orvelin.ok", "1024 1600000000\n"); break;
            case Ok::Longer: FileRig::write(dir / "orvelin.ok", confirmation + "7\n"); break;
        }
        std::string const okBefore = FileRig::read(dir / "orvelin.ok");
        std::string const reply = f.put("/binary", arm64('n'));
        EXPECT_EQ(statusOf(reply), 200) << c.what << "\n" << reply;
        EXPECT_EQ(bodyOf(reply), "installed 1024 bytes (" + c.note + "); POST /reload to run it\n") << c.what;
        EXPECT_EQ(FileRig::read(dir / "orvelin"), arm64('n')) << c.what;
        if (c.oldBecomesBackup) {
            EXPECT_EQ(FileRig::read(dir / "orvelin.bak"), arm64('o')) << c.what;
        } else {
            EXPECT_EQ(present(dir / "orvelin.bak"), c.backup) << c.what;
        }
        if (c.backup && !c.oldBecomesBackup) {
            EXPECT_EQ(FileRig::read(dir / "orvelin.bak"), arm64('b')) << c.what;
        }
        EXPECT_FALSE(present(dir / "orvelin.new")) << c.what;
        EXPECT_EQ(FileRig::read(dir / "orvelin.ok"), okBefore) << c.what;
    }
}

TEST(RemoteSelfUpdate, OnlyAnArm64ElfOfASaneSizeIsTakenIn) {
    FileRig f;
    fs::path const dir = f.card() / "Orvelin";
    FileRig::write(dir / "orvelin", arm64('o'));
    struct Case {
        char const* what;
        std::string bytes;
        std::string body;
    };
    for (Case const& c : {
             Case{"x86-64", elf(62, 2, 4096, 'x'), "not an aarch64 ELF\n"},
             Case{"32-bit ARM", elf(40, 1, 4096, 'x'), "not an aarch64 ELF\n"},
             Case{"text", std::string(2048, 't'), "not an aarch64 ELF\n"},
             Case{"1,023 bytes", elf(183, 2, 1023, 'x'), "bad length\n"},
         }) {
        std::string const reply = f.put("/binary", c.bytes);
        EXPECT_EQ(statusOf(reply), 400) << c.what;
        EXPECT_EQ(bodyOf(reply), c.body) << c.what;
        EXPECT_FALSE(present(dir / "orvelin.new")) << c.what;
        EXPECT_EQ(FileRig::read(dir / "orvelin"), arm64('o')) << c.what;
    }
    // Refused from the head alone.
    EXPECT_EQ(bodyOf(f.putShort("/binary", 268435457, "")), "bad length\n");
    EXPECT_EQ(bodyOf(f.putShort("/binary", 1023, "")), "bad length\n");
    EXPECT_EQ(bodyOf(f.putShort("/binary", 268435456, arm64('x'))),
              "upload failed (incomplete, or the card is full)\n");
    EXPECT_FALSE(present(dir / "orvelin.new"));
    f.rig.changeFolders([](RemoteServer::Folders& folders) { folders.cardDir.clear(); });
    EXPECT_EQ(bodyOf(f.put("/binary", arm64('n'))), "no card folder\n");
}

TEST(RemoteSelfUpdate, OneProgramUploadAtATimeAndNeverThroughALink) {
    FileRig f;
    fs::path const dir = f.card() / "Orvelin";
    FileRig::write(f.outside() / "victim", "victim");
    fs::create_symlink(f.outside() / "victim", dir / "orvelin.new");
    Client first(f.rig.port);
    ASSERT_TRUE(first.ok());
    std::string const bytes = arm64('n');
    ASSERT_TRUE(first.send("PUT /binary HTTP/1.0\r\nContent-Length: 1024\r\n\r\n" + bytes.substr(0, 100)));
    ASSERT_TRUE(waitUntil([&] {
        struct stat st {};
        return ::lstat((dir / "orvelin.new").c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }));
    std::string const second = f.put("/binary", arm64('s'));
    EXPECT_EQ(statusOf(second), 409);
    EXPECT_EQ(bodyOf(second), "a binary is already coming in\n");
    ASSERT_TRUE(first.send(bytes.substr(100)));
    EXPECT_EQ(bodyOf(first.readAll()),
              "installed 1024 bytes (no orvelin to replace, no orvelin.bak); POST /reload to run it\n");
    EXPECT_EQ(FileRig::read(dir / "orvelin"), bytes);
    EXPECT_EQ(FileRig::read(f.outside() / "victim"), "victim");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "orvelin").c_str(), &st), 0);
    // Written as data (0644 less the mask): the mode is not changed to make it run.
    EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST(RemoteModel, NamesLengthsAndTheModelFolder) {
    FileRig f;
    struct Case {
        std::string name;
        bool ok;
    };
    for (Case const& c : {
             Case{"htdemucs-4s.bin", true},
             Case{"spleeter-4stems.orvlnn", true},
             Case{"a.bin", true},
             Case{"x.orvlnn", true},
             Case{"Model_2.Final.bin", true},
             Case{std::string(59, 'm') + ".bin", true},
             Case{".bin", false},
             Case{".orvlnn", false},
             Case{".hidden.bin", false},
             Case{"x.bin.txt", false},
             Case{"x.BIN", false},
             Case{std::string(60, 'm') + ".bin", false},
             Case{"a%20b.bin", false},
             Case{"a+b.bin", false},
             Case{"x.bin&y=1", false},
             Case{"../x.bin", false},
             Case{"", false},
         }) {
        std::string const reply = f.putShort("/model?name=" + c.name, 0, "");
        EXPECT_EQ(statusOf(reply), 400) << c.name;
        EXPECT_EQ(bodyOf(reply), c.ok ? "bad length\n" : "bad model name\n") << c.name;
    }
    EXPECT_FALSE(present(f.card() / "Orvelin/Models"));
    EXPECT_EQ(bodyOf(f.putShort("/model?name=a.bin", 1023, "")), "bad length\n");
    EXPECT_EQ(bodyOf(f.putShort("/model?name=a.bin", 536870913, "")), "bad length\n");

    std::string const weights(1024, 'w');
    std::string const reply = f.put("/model?name=htdemucs-4s.bin", weights);
    fs::path const installed = f.card() / "Orvelin/Models/htdemucs-4s.bin";
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(bodyOf(reply), "installed " + installed.string() + " (1024 bytes)\n");
    EXPECT_EQ(FileRig::read(installed), weights);
    EXPECT_FALSE(present(installed.string() + ".new"));
    EXPECT_EQ(bodyOf(f.putShort("/model?name=htdemucs-4s.bin", 2048, weights)),
              "upload failed (incomplete, or the card is full)\n");
    EXPECT_EQ(FileRig::read(installed), weights);
    EXPECT_FALSE(present(installed.string() + ".new"));

    f.env.set("ORVL_EXTERNAL", "");
    EXPECT_EQ(bodyOf(f.put("/model?name=a.bin", weights)), "no card folder\n");
}

TEST(RemoteModel, TheModelFolderStaysOnTheCard) {
    FileRig f;
    fs::create_symlink(f.outside(), f.card() / "Orvelin/Models");
    std::string const reply = f.put("/model?name=a.bin", std::string(1024, 'w'));
    EXPECT_EQ(statusOf(reply), 403);
    EXPECT_EQ(bodyOf(reply), "not allowed: Orvelin/Models/a.bin\n");
    EXPECT_TRUE(fs::is_empty(f.outside()));
}

}  // namespace
}  // namespace orvl::test
