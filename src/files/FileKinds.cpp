/*
 * Turns bytes into JUCE's base-64 text and back, and sorts paths by older project kind and by
 * whether they are bookkeeping folders. The two base-64 functions mirror each other through one
 * alphabet and one bit order, so a change to either must be made in both. The path functions keep
 * no state. Only legacyProjectKind opens a file, and only when the extension alone does not settle
 * the answer; isSystemFolder compares names without touching the disk.
 */
#include "files/FileKinds.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/RegularFile.h"

namespace orvl {

namespace {

constexpr char kAlphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
constexpr unsigned long kMaxDecoded = 1048576;

int alphabetValue(char c) {
    // strchr also finds the terminating zero, which would give the value 64, one past the six-bit
    // range, so a zero byte is refused first.
    char const* at = c == '\0' ? nullptr : std::strchr(kAlphabet, c);
    return at ? static_cast<int>(at - kAlphabet) : -1;
}

bool endsWith(std::string const& s, char const* suffix) {
    std::size_t const n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// "a/b/" and "a/b" name the same folder.
std::filesystem::path withoutTrailingSeparator(std::filesystem::path p) {
    // A path that ends in a separator has no filename, and its parent is the same folder without
    // it. The root "/" has no relative part, so the loop leaves it alone.
    while (!p.empty() && !p.has_filename() && p.has_relative_path())
        p = p.parent_path();
    return p;
}

}  // namespace

std::string juceBase64Encode(std::string const& bytes) {
    std::string out = std::to_string(bytes.size());
    out.push_back('.');
    std::size_t const bits = bytes.size() * 8;
    out.reserve(out.size() + (bits + 5) / 6);
    // Bit 0 is the lowest bit of the first byte. The byte 0x41 gives 000001 and then the two bits
    // 01, both value 1, so the text is "1.AA".
    for (std::size_t bit = 0; bit < bits; bit += 6) {
        unsigned v = 0;
        for (unsigned k = 0; k < 6 && bit + k < bits; ++k) {
            std::size_t const b = bit + k;
            if (static_cast<unsigned char>(bytes[b / 8]) & (1u << (b % 8)))
                v |= 1u << k;
        }
        out.push_back(kAlphabet[v]);
    }
    return out;
}

std::string juceBase64Decode(std::string const& text) {
    std::size_t const dot = text.find('.');
    if (text.empty() || dot == std::string::npos || dot == 0)
        return {};
    std::string const count = text.substr(0, dot);
    char* end = nullptr;
    errno = 0;
    unsigned long const bytes = std::strtoul(count.c_str(), &end, 10);
    if (end == count.c_str() || errno == ERANGE || bytes > kMaxDecoded)
        return {};

    // The zero fill matters: a text that ends early leaves the remaining bytes zero, and
    // characters after the last needed bit are not looked at.
    std::string out(bytes, '\0');
    std::size_t const bits = bytes * 8;
    std::size_t bit = 0;
    for (std::size_t i = dot + 1; i < text.size() && bit < bits; ++i) {
        int const v = alphabetValue(text[i]);
        if (v < 0)
            return {};
        for (int k = 0; k < 6 && bit < bits; ++k, ++bit)
            if (v & (1 << k))
                out[bit / 8] = static_cast<char>(out[bit / 8] | (1 << (bit % 8)));
    }
    return out;
}

int legacyProjectKind(std::string const& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // These two extensions decide alone; the file is not opened.
    if (ext == ".prj")
        return kMpc1000Project;
    if (ext == ".aps")
        return kMpc2000xlProject;
    if (ext != ".xpj" && ext != ".all" && ext != ".mid")
        return kNotLegacyProject;

    char head[64];
    std::size_t n = 0;
    if (std::FILE* f = openRegularStream(path.c_str())) {
        n = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    // A file that does not open leaves n at 0, so the tests below see an empty string and answer
    // kNotLegacyProject.
    std::string const bytes(head, n);
    if (ext == ".xpj")
        return bytes.starts_with("<?xml") || bytes.starts_with("<Project") ? kLegacyXmlProject : kNotLegacyProject;
    // The 11 letters start at offset 4, hence at least 15 bytes.
    if (ext == ".all")
        return n >= 15 && bytes.compare(4, 11, "MPC1000 ALL") == 0 ? kMpc1000Project : kNotLegacyProject;
    return bytes.find("MPC2000") != std::string::npos ? kMpc2000xlProject : kNotLegacyProject;
}

bool isSystemFolder(std::filesystem::path const& path, std::vector<std::string> const& systemPaths) {
    std::filesystem::path const folder = withoutTrailingSeparator(path);
    std::string const name = folder.filename().string();
    if (name == "[Previews]" || endsWith(name, "_[ProjectData]") || endsWith(name, "_[AutoSave]") ||
        endsWith(name, "_[TrackData]"))
        return true;
    // Normalising "a/b/." gives "a/b/", so the separator is taken off again afterwards.
    std::filesystem::path const normal = withoutTrailingSeparator(folder.lexically_normal());
    for (std::string const& system : systemPaths)
        if (!system.empty() && withoutTrailingSeparator(std::filesystem::path(system).lexically_normal()) == normal)
            return true;
    return false;
}

}  // namespace orvl
