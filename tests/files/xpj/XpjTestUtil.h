#pragma once
// Small files for the container tests: gzip streams made with zlib directly,
// and the system gzip as the independent reader of what the program wrote.

#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace orvl::test {

inline bool writeGz(std::string const& path, std::string const& text) {
    gzFile f = gzopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool const ok = text.empty() || gzwrite(f, text.data(), static_cast<unsigned>(text.size())) ==
                                        static_cast<int>(text.size());
    return gzclose(f) == Z_OK && ok;
}

inline bool writePlain(std::string const& path, std::string const& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

inline std::string readBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What `gzip -dc` makes of a file.
inline std::string gunzipped(std::string const& path) {
    std::string out;
    std::FILE* p = ::popen(("gzip -dc '" + path + "' 2>/dev/null").c_str(), "r");
    if (!p)
        return out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

}  // namespace orvl::test
