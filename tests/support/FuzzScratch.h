#pragma once
// What the fuzz targets share: a scratch folder of the process, removed at
// exit, the writing of an input as a file, and a check that stops the run
// with its reason.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace orvl::fuzz {

// "<tmpfs or /tmp>/orvl-<tag>-XXXXXX", made on the first call. The name is
// kept in a plain array, which outlives every exit handler.
inline std::string scratchDir(char const* tag) {
    static char name[256];
    if (name[0] == '\0') {
        std::error_code ec;
        std::string const base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
        std::snprintf(name, sizeof name, "%s/orvl-%s-XXXXXX", base.c_str(), tag);
        if (!mkdtemp(name))
            std::abort();
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(name, e);
        });
    }
    return name;
}

// Writes the input as the file a reader is given; false when it could not.
inline bool writeInput(std::string const& path, void const* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool const ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline void check(bool ok, char const* target, char const* what) {
    if (!ok) {
        std::fprintf(stderr, "[orvelin] %s: %s\n", target, what);
        std::abort();
    }
}

}  // namespace orvl::fuzz
