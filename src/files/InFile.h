#pragma once
// A file opened for reading and closed on every way out of the scope: the
// WAV reader's walk, the chunk copy and the settings files read through it.
// Only a regular file opens.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/RegularFile.h"

namespace orvl {

class InFile {
public:
    explicit InFile(std::string const& path) : f(openRegularStream(path.c_str())) {}
    ~InFile() {
        if (f)
            std::fclose(f);
    }
    InFile(InFile const&) = delete;
    InFile& operator=(InFile const&) = delete;

    explicit operator bool() const { return f != nullptr; }

    // Exactly n bytes, or false.
    bool read(void* to, std::size_t n) { return std::fread(to, 1, n, f) == n; }
    bool seek(std::uint64_t at) { return fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0; }
    std::int64_t pos() const { return static_cast<std::int64_t>(ftello(f)); }

    // Everything from here to the end, appended to `out`; false on a read error.
    bool readRest(std::string& out) {
        char block[65536];
        for (std::size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            out.append(block, n);
        return std::ferror(f) == 0;
    }

    // The size in bytes, read by seeking to the end and back to the start; -1
    // when the file cannot seek.
    std::int64_t size() {
        if (fseeko(f, 0, SEEK_END) != 0)
            return -1;
        std::int64_t const bytes = pos();
        return seek(0) ? bytes : -1;
    }

    std::FILE* f;  // null when the file did not open
};

}  // namespace orvl
