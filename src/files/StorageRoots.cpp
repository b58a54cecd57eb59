#include "files/StorageRoots.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace orvl::storage {

namespace fs = std::filesystem;

namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

bool isUnder(std::string const& path, std::string const& root) {
    if (root.empty() || path.empty())
        return false;
    if (root == "/")
        return path.front() == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

// Where the card root leads now, or where it last led when it leads nowhere
// (a link whose card is away); empty when it never resolved.
std::string resolvedRoot(std::string const& root) {
    static std::mutex mutex;
    static std::map<std::string, std::string> seen;
    std::error_code ec;
    fs::path const now = fs::canonical(root, ec);
    std::lock_guard lock(mutex);
    if (!ec) {
        std::string const text = now.string();
        if (text == root)
            seen.erase(root);
        else
            seen[root] = text;
        return text;
    }
    auto const it = seen.find(root);
    return it == seen.end() ? std::string() : it->second;
}

}  // namespace

std::string internalRoot() {
    char const* v = std::getenv("ORVL_INTERNAL");
    return v ? normalPath(v) : "/data/UserContent";
}

std::string normalPath(std::string const& path) {
    if (path.empty())
        return path;
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    if (ec)
        p = path;
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string decodeMountEscapes(std::string const& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            int const v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (v <= 255) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string mediaMountIn(std::string const& mountsFile) {
    std::FILE* f = std::fopen(mountsFile.c_str(), "r");
    if (!f)
        return {};
    std::string found;
    std::string line;
    for (int c;;) {
        c = std::fgetc(f);
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        // Device and mount point, the first two fields of the record.
        char device[512], mount[512];
        if (std::sscanf(line.c_str(), "%511s %511s", device, mount) == 2) {
            std::string const point = decodeMountEscapes(mount);
            if (point.compare(0, 7, "/media/") == 0) {
                found = point;
                break;
            }
        }
        line.clear();
        if (c == EOF)
            break;
    }
    std::fclose(f);
    return found;
}

std::string externalRoot() {
    if (char const* v = std::getenv("ORVL_EXTERNAL"))
        return normalPath(v);
    std::string const mount = mediaMountIn("/proc/mounts");
    return mount.empty() ? kNoCardRoot : normalPath(mount);
}

bool cardMissingFor(std::string const& path) {
    std::string const root = externalRoot();
    std::string const file = normalPath(path);
    if (root.empty() || file.empty())
        return false;
    if (!isUnder(file, root) && !isUnder(file, resolvedRoot(root)))
        return false;
    if (root == kNoCardRoot)
        return true;
    std::error_code ec;
    return !fs::is_directory(root, ec);
}

bool makeFolders(std::string const& folder, std::error_code& ec) {
    ec.clear();
    if (cardMissingFor(folder)) {
        ec = std::make_error_code(std::errc::no_such_device);
        return false;
    }
    fs::create_directories(folder, ec);
    if (ec)
        return false;
    return fs::is_directory(folder, ec);
}

}  // namespace orvl::storage
