#pragma once
// What the fuzz targets share: a scratch folder of the process, removed at
// exit, the writing of an input as a file, an input as a valid file with
// bytes overwritten, and a check that stops the run with its reason.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// An input as a file of its own: bit 0 of the first byte clear, the rest of
// the input as it is; set, the given file with the rest of the input in
// fives, a 32-bit offset and the byte written there, and with bit 1 set the
// file cut at the first offset. Mutations of a valid file reach the checks
// past its header.
inline std::string overwrittenFile(std::string bytes, std::uint8_t const* data, std::size_t size) {
    if (size == 0 || (data[0] & 1) == 0)
        return std::string(reinterpret_cast<char const*>(data) + (size ? 1 : 0), size ? size - 1 : 0);
    std::uint32_t cut = 0;
    for (std::size_t at = 1; at + 5 <= size; at += 5) {
        std::uint32_t offset;
        std::memcpy(&offset, data + at, 4);
        if (at == 1)
            cut = offset;
        bytes[offset % bytes.size()] = static_cast<char>(data[at + 4]);
    }
    if (data[0] & 2)
        bytes.resize(cut % (bytes.size() + 1));
    return bytes;
}

inline void check(bool ok, char const* target, char const* what) {
    if (!ok) {
        std::fprintf(stderr, "[orvelin] %s: %s\n", target, what);
        std::abort();
    }
}

}  // namespace orvl::fuzz
