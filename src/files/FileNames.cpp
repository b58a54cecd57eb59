#include "files/FileNames.h"

#include <dirent.h>

#include <memory>
#include <string_view>

namespace orvl {

namespace {

void appendUtf8(std::string& out, unsigned u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

unsigned foldTwoByte(unsigned u) {
    if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 32;
    if ((u >= 0x391 && u <= 0x3AB && u != 0x3A2) || (u >= 0x410 && u <= 0x42F)) return u + 32;
    if (u >= 0x400 && u <= 0x40F) return u + 80;
    if (u >= 0x100 && u <= 0x17F) {
        switch (u) {
            case 0x130: case 0x138: case 0x149: return u;
            case 0x131: return 'i';
            case 0x178: return 0xFF;
            case 0x17F: return 's';
            default: break;
        }
        bool const oddCapitals = (u >= 0x139 && u <= 0x148) || (u >= 0x179 && u <= 0x17E);
        bool const evenCapitals = (u >= 0x100 && u <= 0x137) || (u >= 0x14A && u <= 0x177);
        if ((oddCapitals && (u & 1) == 1) || (evenCapitals && (u & 1) == 0)) return u + 1;
        return u;
    }
    switch (u) {
        case 0xB5: return 0x3BC;
        case 0x386: return 0x3AC;
        case 0x388: case 0x389: case 0x38A: return u + 37;
        case 0x38C: return 0x3CC;
        case 0x38E: case 0x38F: return u + 63;
        case 0x3C2: return 0x3C3;
        default: return u;
    }
}

}  // namespace

namespace {

// Folds `s` into `out` (cleared first), so that a folder listing can reuse
// one buffer. ASCII capitals fold as tolower folds them in the C locale.
void foldInto(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        auto const b = static_cast<unsigned char>(s[i]);
        if (b >= 0xC2 && b <= 0xDF && i + 1 < s.size()) {
            auto const c = static_cast<unsigned char>(s[i + 1]);
            if (c >= 0x80 && c <= 0xBF) {
                appendUtf8(out, foldTwoByte(((b & 0x1Fu) << 6) | (c & 0x3Fu)));
                ++i;
                continue;
            }
        }
        out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
    }
}

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

}  // namespace

std::string foldFileName(std::string const& s) {
    std::string out;
    out.reserve(s.size());
    foldInto(s, out);
    return out;
}

std::string findNoCase(std::string const& folder, std::string const& name) {
    std::string const want = foldFileName(name);
    // Read straight from the directory stream: a save looks through its
    // folder once for every sample it writes.
    std::unique_ptr<DIR, DirCloser> const dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir)
        return {};
    std::string folded;
    folded.reserve(256);
    while (dirent const* e = ::readdir(dir.get())) {
        std::string_view const n(e->d_name);
        // Folding keeps a name's length or shortens it to no less than half.
        if (n == "." || n == ".." || n.size() < want.size() || n.size() > 2 * want.size())
            continue;
        foldInto(n, folded);
        if (folded == want)
            return std::string(n);
    }
    return {};
}

}  // namespace orvl
