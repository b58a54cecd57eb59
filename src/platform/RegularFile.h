#pragma once
// Opening a user's file for reading. A FIFO or device given a file's name
// would block a plain open (or its first read) until some writer comes, which
// no one ever does: such names are refused before anything waits on them.
// And creating a file of ours, never through a link someone put in its place.

#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvl {

// A read-only, close-on-exec descriptor of a regular file (links followed),
// or -1 with errno set; EINVAL for a name that is not a regular file.
inline int openRegularFile(char const* path) {
    struct stat st {};
    // The name's status first, so that a device is never even opened.
    if (path == nullptr || ::stat(path, &st) != 0)
        return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    // Not blocking: the name may have been swapped for a FIFO since.
    int const fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int flags = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (flags = ::fcntl(fd, F_GETFL)) < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The same as a stream opened "rb", or null with errno set.
inline std::FILE* openRegularStream(char const* path) {
    int const fd = openRegularFile(path);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        int const e = errno;
        ::close(fd);
        errno = e;
    }
    return f;
}

// Creates or truncates for writing, never through a symbolic link.
inline std::FILE* createNoFollow(std::string const& path) {
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f)
        ::close(fd);
    return f;
}

}  // namespace orvl
