/*
 * Checks which kinds of path the regular-file openers accept, and the state of the descriptor they
 * hand back. One temporary folder holds a plain file, a FIFO, a directory and a link, and a table
 * gives the expected outcome and errno for each path. The stream variant is then tried on the
 * plain file and the FIFO.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TempRoots.h"
#include "platform/RegularFile.h"

namespace orvl {
namespace {

TEST(RegularFile, OpensOnlyRegularFilesAndLeavesThemBlocking) {
    test::TempDir dir;
    std::string const plain = (dir / "a.wav").string();
    {
        std::FILE* f = std::fopen(plain.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("RIFF", f);
        std::fclose(f);
    }
    std::string const fifo = (dir / "b.wav").string();
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    std::filesystem::create_directories(dir / "c.wav");
    std::filesystem::create_symlink(plain, dir / "d.wav");

    struct Case {
        std::string path;
        bool opens;
        int error;
    } const cases[] = {
        {plain, true, 0},
        {(dir / "d.wav").string(), true, 0},  // a link to a regular file
        {fifo, false, EINVAL},
        {(dir / "c.wav").string(), false, EINVAL},
        {"/dev/null", false, EINVAL},
        {(dir / "missing.wav").string(), false, ENOENT},
    };
    for (Case const& c : cases) {
        // Cleared so that an error left by the previous case cannot satisfy this one.
        errno = 0;
        int const fd = openRegularFile(c.path.c_str());
        EXPECT_EQ(fd >= 0, c.opens) << c.path;
        if (fd >= 0) {
            // The descriptor must come back without O_NONBLOCK, and with close-on-exec so that an
            // exec does not inherit it.
            EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << c.path;
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
            ::close(fd);
        } else {
            EXPECT_EQ(errno, c.error) << c.path;
        }
    }
    std::FILE* f = openRegularStream(plain.c_str());
    ASSERT_NE(f, nullptr);
    char head[4] = {};
    EXPECT_EQ(std::fread(head, 1, 4, f), 4u);
    std::fclose(f);
    EXPECT_EQ(openRegularStream(fifo.c_str()), nullptr);
}

}  // namespace
}  // namespace orvl
