// Downloads: one file as it is, a folder as a streamed .zip read back field by
// field and by Python's zipfile, and the client going away mid-member.

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <zlib.h>

#include "FileRig.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// Downloads are requested from a FileRig's server and compared byte for byte with what was written
// to disk. Replies are split into head and body, and the little-endian readers here pick single
// fields out of a .zip body at fixed offsets. Those offsets hold only for the exact names and
// sizes a test writes, so changing a file name or its content moves everything behind it. Two
// tests use files of 24 MiB so that the server is still sending while the file or the client
// changes. Python's zipfile serves as a second, independent reader of the archive.
std::uint32_t le32(std::string const& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint32_t le16(std::string const& s, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8;
}

// The blank line that ends the head is included. Without one, npos + 4 wraps round to 3 and just
// the first three characters come back, so a comparison with a full head fails.
std::string headOf(std::string const& reply) { return reply.substr(0, reply.find("\r\n\r\n") + 4); }

TEST(RemoteDownload, AttachmentNamesAreEscapedAsUtf8) {
    struct Case {
        std::string name, value;
    };
    // Letters, digits, "-", "_" and "." stay as they are, and the other bytes shown become % and
    // two hex digits. The é is two bytes in UTF-8 and so gives two escapes, %C3%A9.
    for (Case const& c : {
             Case{"Kick 01.wav", "Kick%2001.wav"},
             Case{"caf\xc3\xa9.wav", "caf%C3%A9.wav"},
             Case{"a-b_c.D9", "a-b_c.D9"},
             Case{"x\"y;z%", "x%22y%3Bz%25"},
         }) {
        EXPECT_EQ(attachmentHeader(c.name), "Content-Disposition: attachment; filename*=UTF-8''" + c.value + "\r\n");
    }
    std::string bytes;
    // The low byte goes first: 0x04034B50 becomes 50 4B 03 04, which is "PK" followed by 3 and 4.
    appendLe32(bytes, 0x04034B50);
    appendLe16(bytes, 0x0808);
    EXPECT_EQ(bytes, std::string("PK\x03\x04\x08\x08", 6));
}

TEST(RemoteDownload, OneFileComesWholeUnderItsName) {
    FileRig f;
    std::string data(200000, '\0');
    // i * 7 alone repeats every 256 bytes. Adding i / 300 shifts the pattern as it goes on, so a
    // block sent twice or left out is likely to show.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7 + i / 300);
    FileRig::write(f.card() / "Samples/Kick 01.wav", data);
    ::mkfifo((f.card() / "pipe").c_str(), 0600);
    fs::create_symlink(f.outside(), f.card() / "out");
    FileRig::write(f.outside() / "x.wav", "x");
    std::string const reply = f.rig.get("/dl?root=card&path=Samples/Kick%2001.wav");
    EXPECT_EQ(headOf(reply),
              "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 200000\r\n"
              "Connection: close\r\nContent-Disposition: attachment; filename*=UTF-8''Kick%2001.wav\r\n\r\n");
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both long binary strings on a
    // failure.
    EXPECT_TRUE(bodyOf(reply) == data);
    struct Case {
        std::string target;
        int status;
        std::string body;
    };
    // The FIFO answers like a missing file. The link that leaves the root is refused both by
    // itself and as part of a path, while ".." is already rejected as a bad path.
    for (Case const& c : {
             Case{"/dl?root=card&path=missing.wav", 404, "no such file: missing.wav\n"},
             Case{"/dl?root=card&path=pipe", 404, "no such file: pipe\n"},
             Case{"/dl?root=card&path=out/x.wav", 403, "not allowed: out/x.wav\n"},
             Case{"/dl?root=card&path=out", 403, "not allowed: out\n"},
             Case{"/dl?root=card&path=../x", 400, "bad path: ../x\n"},
         }) {
        std::string const r = f.rig.get(c.target);
        EXPECT_EQ(statusOf(r), c.status) << c.target;
        EXPECT_EQ(bodyOf(r), c.body) << c.target;
    }
}

TEST(RemoteDownload, AFileThatGrowsIsCutAtTheAnnouncedLength) {
    FileRig f;
    // Larger than what the socket buffers hold, so the server is still sending when the file grows.
    std::string const data(24 << 20, 'a');
    FileRig::write(f.card() / "grow.wav", data);
    Client c(f.rig.port);
    ASSERT_TRUE(c.send("GET /dl?root=card&path=grow.wav HTTP/1.0\r\n\r\n"));
    std::string got;
    // The head carries the announced length, so waiting for its end makes sure the length is fixed
    // before the file grows.
    while (got.find("\r\n\r\n") == std::string::npos)
        ASSERT_TRUE(c.readAtLeast(got, got.size() + 1));
    {
        // Append mode extends the same file the server is reading. The added bytes are all "b", so
        // a single one in the reply would give them away.
        std::FILE* more = std::fopen((f.card() / "grow.wav").c_str(), "ab");
        ASSERT_NE(more, nullptr);
        std::string const extra(1 << 20, 'b');
        std::fwrite(extra.data(), 1, extra.size(), more);
        std::fclose(more);
    }
    got += c.readAll();
    EXPECT_NE(got.find("Content-Length: 25165824\r\n"), std::string::npos);
    EXPECT_EQ(bodyOf(got).size(), data.size());
    EXPECT_EQ(bodyOf(got).find('b'), std::string::npos);
}

TEST(RemoteDownload, TheFolderArchiveFieldByField) {
    FileRig f;
    FileRig::write(f.card() / "f/a.wav", "abc");
    fs::create_directories(f.card() / "f/s");
    std::string const reply = f.rig.get("/dl?root=card&path=f");
    // There is no Content-Length: the archive is streamed, and the closing connection marks its
    // end.
    EXPECT_EQ(headOf(reply),
              "HTTP/1.0 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n"
              "Content-Disposition: attachment; filename*=UTF-8''f.zip\r\n\r\n");
    std::string const z = bodyOf(reply);
    // The 106 bytes are both members: 30 + 7 + 3 + 16 for f/a.wav and 30 + 4 + 16 for f/s/, each a
    // header, name, data and descriptor. Two directory entries and the 22-byte end record follow.
    ASSERT_EQ(z.size(), 106u + 46 + 7 + 46 + 4 + 22) << z.size();
    std::uint32_t const crc = static_cast<std::uint32_t>(::crc32(0, reinterpret_cast<Bytef const*>("abc"), 3));
    // First member: local header, data, descriptor.
    EXPECT_EQ(le32(z, 0), 0x04034B50u);
    EXPECT_EQ(le16(z, 4), 20u);
    // Bit 3 says that a descriptor follows the data, and bit 11 that the name is UTF-8.
    EXPECT_EQ(le16(z, 6), 0x0808u);
    EXPECT_EQ(le16(z, 8), 0u);
    // CRC and size are zero in the local header, since the real values come in the descriptor
    // after the data.
    EXPECT_EQ(le32(z, 14), 0u);
    EXPECT_EQ(le32(z, 22), 0u);
    EXPECT_EQ(le16(z, 26), 7u);
    EXPECT_EQ(le16(z, 28), 0u);
    EXPECT_EQ(z.substr(30, 10), "f/a.wavabc");
    // The descriptor starts at 30 + 7 + 3 = 40.
    EXPECT_EQ(le32(z, 40), 0x08074B50u);
    EXPECT_EQ(le32(z, 44), crc);
    EXPECT_EQ(le32(z, 48), 3u);
    EXPECT_EQ(le32(z, 52), 3u);
    // The folder member at 56 with no data.
    EXPECT_EQ(le32(z, 56), 0x04034B50u);
    EXPECT_EQ(z.substr(86, 4), "f/s/");
    EXPECT_EQ(le32(z, 90), 0x08074B50u);
    EXPECT_EQ(le32(z, 94), 0u);
    EXPECT_EQ(le32(z, 98), 0u);
    // The central directory at 106.
    std::size_t const c1 = 106, c2 = 106 + 46 + 7;
    EXPECT_EQ(le32(z, c1), 0x02014B50u);
    EXPECT_EQ(le16(z, c1 + 4), 20u);
    EXPECT_EQ(le16(z, c1 + 8), 0x0808u);
    // Time and date must match the ones in the local header.
    EXPECT_EQ(le16(z, c1 + 12), le16(z, 10));
    EXPECT_EQ(le16(z, c1 + 14), le16(z, 12));
    EXPECT_EQ(le32(z, c1 + 16), crc);
    EXPECT_EQ(le32(z, c1 + 20), 3u);
    EXPECT_EQ(le32(z, c1 + 24), 3u);
    EXPECT_EQ(le32(z, c1 + 38), 0u);
    EXPECT_EQ(le32(z, c1 + 42), 0u);
    EXPECT_EQ(z.substr(c1 + 46, 7), "f/a.wav");
    EXPECT_EQ(le32(z, c2), 0x02014B50u);
    // 0x10 is the MS-DOS attribute of a folder.
    EXPECT_EQ(le32(z, c2 + 38), 0x10u);
    // Offset of the member's local header, the 56 found above.
    EXPECT_EQ(le32(z, c2 + 42), 56u);
    EXPECT_EQ(z.substr(c2 + 46, 4), "f/s/");
    std::size_t const e = z.size() - 22;
    EXPECT_EQ(le32(z, e), 0x06054B50u);
    EXPECT_EQ(le16(z, e + 8), 2u);
    EXPECT_EQ(le16(z, e + 10), 2u);
    // Size of the central directory, then its offset from the start of the archive.
    EXPECT_EQ(le32(z, e + 12), 46u + 7 + 46 + 4);
    EXPECT_EQ(le32(z, e + 16), 106u);
    EXPECT_EQ(le16(z, e + 20), 0u);
}

// The requested folder gets no member of its own, so an empty one leaves just the signature and 18
// zero bytes. Zip dates can't go below 1980, so an older year is raised to it while month, day and
// time are kept.
TEST(RemoteDownload, AnEmptyFolderIsOneEndRecordAndOldDatesAre1980) {
    FileRig f;
    fs::create_directories(f.card() / "empty");
    EXPECT_EQ(bodyOf(f.rig.get("/dl?root=card&path=empty")), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    FileRig::write(f.card() / "old/a.wav", "a");
    std::tm tm{};
    // tm_year counts from 1900 and tm_mon from 0, so this is 15 June 1975.
    tm.tm_year = 75;
    tm.tm_mon = 5;
    tm.tm_mday = 15;
    tm.tm_hour = 13;
    tm.tm_min = 21;
    tm.tm_sec = 41;
    tm.tm_isdst = -1;
    std::time_t const when = std::mktime(&tm);
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (f.card() / "old/a.wav").c_str(), times, 0), 0);
    std::string const z = bodyOf(f.rig.get("/dl?root=card&path=old"));
    ASSERT_GT(z.size(), 14u);
    // Hours start at bit 11, minutes at bit 5, and seconds are stored halved: 41 becomes 20.
    EXPECT_EQ(le16(z, 10), 13u * 2048 + 21 * 32 + 20);
    // The year is stored as its distance from 1980, here 0, which leaves month 6 and day 15.
    EXPECT_EQ(le16(z, 12), 6u * 32 + 15);
}

// Python's own reader checks every CRC and lists the members with their sizes.
std::string pythonReads(std::string const& zipPath) {
    // testzip gives None when every CRC is right. Error output joins the normal output, so a
    // Python failure shows up in the compared text.
    std::string const cmd =
        "python3 -c 'import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
        "print(\";\".join(\"%s=%d\" % (i.filename, i.file_size) for i in z.infolist()))' " +
        zipPath + " 2>&1";
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return "(no python)";
    std::string out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

TEST(RemoteDownload, TheWholeStorageReadsBackWithoutLinksOrFifos) {
    FileRig f;
    FileRig::write(f.internal() / "Samples/kick.wav", std::string(70000, 'k'));
    FileRig::write(f.internal() / "Samples/.hidden", "h");
    FileRig::write(f.internal() / "b.txt", "bee");
    fs::create_directories(f.internal() / "Samples/deep/er");
    // This link stays inside the storage and is still left out of the archive, just like the one
    // that leads outside.
    fs::create_symlink(f.internal() / "b.txt", f.internal() / "linkfile");
    fs::create_symlink(f.outside(), f.internal() / "linkdir");
    FileRig::write(f.outside() / "secret", "s");
    ::mkfifo((f.internal() / "Samples/pipe").c_str(), 0600);
    std::string const reply = f.rig.get("/dl?root=internal");
    EXPECT_NE(reply.find("filename*=UTF-8''storage.zip\r\n"), std::string::npos);
    std::string const zip = (f.dir / "got.zip").string();
    FileRig::write(zip, bodyOf(reply));
    if (std::system("python3 -c 'import zipfile' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no python3 to read the archive back";
    // The expected list also fixes the order: names sort by byte value, so "Samples" comes before
    // "b.txt" and ".hidden" before "deep". Folders are members of size 0 ending in a slash.
    EXPECT_EQ(pythonReads(zip),
              "storage/Samples/=0;storage/Samples/.hidden=1;storage/Samples/deep/=0;storage/Samples/deep/er/=0;"
              "storage/Samples/kick.wav=70000;storage/b.txt=3\n");
}

TEST(RemoteDownload, AClientLeavingMidMemberEndsTheReply) {
    FileRig f;
    FileRig::write(f.card() / "big/a.wav", std::string(24 << 20, 'a'));
    {
        Client c(f.rig.port);
        ASSERT_TRUE(c.send("GET /dl?root=card&path=big HTTP/1.0\r\n\r\n"));
        std::string got;
        // A small part of the 24 MiB is enough to know the member has begun. The client then goes
        // out of scope with most of it unread.
        ASSERT_TRUE(c.readAtLeast(got, 100000));
    }
    // The server must notice the lost client and drop the connection, and then still answer a new
    // request.
    EXPECT_TRUE(waitUntil([&] { return f.rig.server->connections() == 0; }));
    EXPECT_EQ(statusOf(f.rig.get("/dl?root=card&path=big/a.wav")), 200);
}

}  // namespace
}  // namespace orvl::test
