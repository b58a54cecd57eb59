#include "files/StorageRoots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace orvl::storage {

namespace fs = std::filesystem;

namespace {

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

// As many links as the system follows in one path before it gives up.
constexpr int kMaxLinks = 40;

struct Walk {
    int linksLeft = kMaxLinks;
    bool lost = false;  // links in a loop: the system finds no file there
    // Each folder a ".." was taken from without being there to walk (a card
    // away): what lay beyond it cannot be known.
    std::vector<fs::path>* unseen = nullptr;
};

fs::path walk(fs::path const& absolute, Walk& w);

// Where the system stands at `at` when a ".." comes next: a link's target,
// followed by the link's own text (so a link whose card is away still leads
// where it did, and the names in it are kept), else `at` itself.
fs::path beforeDotDot(fs::path at, Walk& w) {
    for (;;) {
        std::error_code ec;
        fs::file_status const st = fs::symlink_status(at, ec);
        if (!fs::is_symlink(st)) {
            if (!fs::exists(st) && w.unseen)
                w.unseen->push_back(at);
            return at;
        }
        if (w.linksLeft-- <= 0) {
            w.lost = true;
            return at;
        }
        fs::path const target = fs::read_symlink(at, ec);
        if (ec)
            return at;
        at = walk(target.is_absolute() ? target : at.parent_path() / target, w);
    }
}

// The path without "." and "..", each ".." taken from where the system would
// be; every other name is kept as written.
fs::path walk(fs::path const& absolute, Walk& w) {
    fs::path out = absolute.root_path();
    for (fs::path const& part : absolute.relative_path()) {
        if (part.empty() || part == ".")
            continue;
        if (part != "..")
            out /= part;
        else if (out.has_relative_path())
            out = beforeDotDot(out, w).parent_path();
    }
    return out;
}

std::string normalForm(std::string const& path, std::vector<fs::path>* unseen) {
    if (path.empty())
        return path;
    std::error_code ec;
    fs::path const p = fs::absolute(path, ec);
    if (!ec) {
        Walk w;
        w.unseen = unseen;
        fs::path const walked = walk(p, w);
        if (!w.lost)
            return walked.string();
    }
    // No current folder to walk from, or links without end: the text alone.
    std::string s = (ec ? fs::path(path) : p).lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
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

bool isUnder(std::string const& path, std::string const& root) {
    if (root.empty() || path.empty())
        return false;
    if (root == "/")
        return path.front() == '/';
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

std::string internalRoot() {
    char const* v = std::getenv("ORVL_INTERNAL");
    return v ? normalPath(v) : "/data/UserContent";
}

std::string normalPath(std::string const& path) {
    return normalForm(path, nullptr);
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

namespace {

// Calls `each` with the device and the decoded mount point of every record
// of a mounts table, in order, until it returns false.
template <class Each>
void eachMount(std::string const& mountsFile, Each each) {
    std::FILE* f = std::fopen(mountsFile.c_str(), "r");
    if (!f)
        return;
    std::string line;
    for (int c;;) {
        c = std::fgetc(f);
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        // Device and mount point, the first two fields of the record.
        char device[512], mount[512];
        if (std::sscanf(line.c_str(), "%511s %511s", device, mount) == 2 &&
            !each(decodeMountEscapes(device), decodeMountEscapes(mount)))
            break;
        line.clear();
        if (c == EOF)
            break;
    }
    std::fclose(f);
}

std::uint32_t le32(unsigned char const* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::string serialText(char const* kind, std::uint32_t serial) {
    char text[32];
    std::snprintf(text, sizeof text, "%s:%04X-%04X", kind, static_cast<unsigned>(serial >> 16),
                  static_cast<unsigned>(serial & 0xFFFF));
    return text;
}

}  // namespace

std::string mediaMountIn(std::string const& mountsFile) {
    std::string found;
    eachMount(mountsFile, [&](std::string const&, std::string const& point) {
        if (point.compare(0, 7, "/media/") != 0)
            return true;
        found = point;
        return false;
    });
    return found;
}

std::string mountDeviceIn(std::string const& mountsFile, std::string const& point) {
    std::string found;
    eachMount(mountsFile, [&](std::string const& device, std::string const& mount) {
        if (mount == point)
            found = device;  // a later mount over it hides the earlier one
        return true;
    });
    return found;
}

std::string volumeSerialOf(std::string const& device) {
    int const fd = ::open(device.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    unsigned char b[2048] = {};
    ssize_t const n = ::pread(fd, b, sizeof b, 0);
    ::close(fd);
    if (n < 512)
        return {};
    if (std::memcmp(b + 3, "EXFAT   ", 8) == 0)
        return serialText("exfat", le32(b + 100));
    if (b[510] == 0x55 && b[511] == 0xAA) {
        if (b[66] == 0x29 && std::memcmp(b + 82, "FAT32   ", 8) == 0)
            return serialText("fat", le32(b + 67));
        if (b[38] == 0x29 && std::memcmp(b + 54, "FAT", 3) == 0)
            return serialText("fat", le32(b + 39));
    }
    if (n >= 1024 + 120 && b[1024 + 56] == 0x53 && b[1024 + 57] == 0xEF) {
        std::string text = "ext:";
        static char const hex[] = "0123456789abcdef";
        for (int i = 0; i < 16; ++i) {
            text += hex[b[1024 + 104 + i] >> 4];
            text += hex[b[1024 + 104 + i] & 15];
        }
        return text;
    }
    return {};
}

std::string externalRoot() {
    if (char const* v = std::getenv("ORVL_EXTERNAL"))
        return normalPath(v);
    std::string const mount = mediaMountIn("/proc/mounts");
    return mount.empty() ? kNoCardRoot : normalPath(mount);
}

bool cardMissingFor(std::string const& path) {
    std::string const root = externalRoot();
    std::vector<fs::path> unseen;
    std::string const file = normalForm(path, &unseen);
    if (root.empty() || file.empty())
        return false;
    std::string const target = resolvedRoot(root);
    auto const onCard = [&](std::string const& p) { return isUnder(p, root) || isUnder(p, target); };
    // A path that passed through the card on its way elsewhere is the card's
    // too: what it passed there cannot be known while the card is away.
    bool const through = std::any_of(unseen.begin(), unseen.end(), [&](fs::path const& p) { return onCard(p.string()); });
    if (!onCard(file) && !through)
        return false;
    if (root == kNoCardRoot)
        return true;
    std::error_code ec;
    return !fs::is_directory(root, ec);
}

std::string cardIdentity(std::string const& path) {
    std::string const root = externalRoot();
    if (root == kNoCardRoot || cardMissingFor(path))
        return {};
    std::string const target = resolvedRoot(root);
    std::string const file = normalForm(path, nullptr);
    if (target.empty() || (!isUnder(file, root) && !isUnder(file, target)))
        return {};
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    // A folder on the file system of the one above it is no mount point:
    // the mounts table (read at every step of a save) need not be asked.
    struct stat up {};
    if (::stat((target + "/..").c_str(), &up) != 0 || up.st_dev != st.st_dev) {
        std::string const device = mountDeviceIn("/proc/mounts", target);
        if (!device.empty())
            return volumeSerialOf(device);  // any card in the slot has the same device and root
    }
    return "folder:" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + ":" +
           std::to_string(static_cast<unsigned long long>(st.st_ino));
}

bool cardGoneFrom(std::string const& path, std::string const& card) {
    if (cardMissingFor(path))
        return true;
    if (card.empty())
        return false;
    std::string const root = externalRoot();
    std::string const target = resolvedRoot(root);
    std::string const file = normalForm(path, nullptr);
    if (!isUnder(file, root) && (target.empty() || !isUnder(file, target)))
        return false;  // off the card: no card of its own to lose
    return cardIdentity(path) != card;
}

std::string oneSpelling(std::string const& path) {
    std::string const p = normalForm(path, nullptr);
    std::string const root = externalRoot();
    std::string const target = resolvedRoot(root);
    if (!target.empty() && target != root && isUnder(p, root))
        return target + p.substr(root.size());
    std::string const internal = internalRoot();
    std::error_code ec;
    std::string const led = fs::canonical(internal, ec).string();
    if (!ec && led != internal && isUnder(p, internal))
        return led + p.substr(internal.size());
    return p;
}

bool inStorageRoots(std::string const& path) {
    if (isUnder(path, internalRoot()))
        return true;
    std::string const root = externalRoot();
    return isUnder(path, root) || isUnder(path, resolvedRoot(root));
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
