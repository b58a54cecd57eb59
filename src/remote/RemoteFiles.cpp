// The read side of the file routes: how a request names a place on a storage
// root, the guard of the autorun folders, the folder listing and the reader
// of system, temporary and card files for diagnosis.

#include "remote/RemoteServer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/StorageRoots.h"
#include "platform/SysRoot.h"

namespace orvl {
namespace fs = std::filesystem;
namespace {

bool startsWith(std::string const& s, std::string const& prefix) { return s.rfind(prefix, 0) == 0; }

std::string parentOf(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

using Identity = std::pair<dev_t, ino_t>;

bool identityOf(std::string const& path, Identity& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

// A plain file opened for reading: never through a link at its last step,
// nor a folder, FIFO or device there; -1 with errno set otherwise.
int openPlainFile(std::string const& path) {
    int const file = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return -1;
    struct stat st {};
    if (::fstat(file, &st) == 0 && S_ISREG(st.st_mode))
        return file;
    ::close(file);
    errno = EPERM;
    return -1;
}

std::string lowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

bool RemoteServer::okRel(std::string const& rel) {
    if (rel.empty())
        return true;
    if (rel.size() > 1023 || rel.front() == '/' || rel.back() == '/' || rel.find('\\') != std::string::npos)
        return false;
    for (std::size_t at = 0; at <= rel.size();) {
        std::size_t end = rel.find('/', at);
        if (end == std::string::npos)
            end = rel.size();
        std::string const part = rel.substr(at, end - at);
        if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ')
            return false;
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
        at = end + 1;
    }
    return true;
}

bool RemoteServer::target(int fd, std::string const& request, CardPlaces const& card, std::string& root,
                          std::string& rel, std::string& full) {
    std::string which;
    if (!param(request, "root", which))
        which.clear();
    if (!param(request, "path", rel))
        rel.clear();
    root = which == "internal" ? settings_.internalRoot : which == "card" ? card.root : std::string();
    std::error_code ec;
    // The card's mount point stays when the card goes: empty, but a folder.
    if (root.empty() || !fs::is_directory(root, ec) || (which == "card" && storage::cardMissingFor(root))) {
        reply(fd, 404, "text/plain", which == "card" ? "no SD card\n" : "no such storage\n");
        return false;
    }
    if (!okRel(rel)) {
        reply(fd, 400, "text/plain", "bad path: " + rel + "\n");
        return false;
    }
    full = rel.empty() ? root : root + "/" + rel;
    return true;
}

bool RemoteServer::cardAway(int fd, CardPlaces const& card, std::string const& path) {
    // Mounted elsewhere since the request began: the root it took may be a bare mount point now.
    bool const moved = storage::isUnder(storage::normalPath(path), card.root) && storage::externalRoot() != card.root;
    if (!moved && !storage::cardMissingFor(path))
        return false;
    reply(fd, 404, "text/plain", "no SD card\n");
    return true;
}

bool RemoteServer::targetInside(int fd, std::string const& request, CardPlaces const& card, std::string& root,
                                std::string& rel, std::string& full) {
    if (!target(fd, request, card, root, rel, full))
        return false;
    if (!insideRoot(root, full)) {
        reply(fd, 403, "text/plain", "not allowed: " + rel + "\n");
        return false;
    }
    return true;
}

bool RemoteServer::insideRoot(std::string const& root, std::string const& full) {
    std::error_code ec;
    fs::path const own = fs::canonical(root, ec);
    if (ec)
        return false;
    if (full.size() < root.size() || full.compare(0, root.size(), root) != 0)
        return false;
    // A dangling link could be made to point anywhere before the change lands.
    for (std::size_t at = root.size() + 1; at <= full.size();) {
        std::size_t end = full.find('/', at);
        if (end == std::string::npos)
            end = full.size();
        std::string const prefix = full.substr(0, end);
        struct stat st {};
        if (::lstat(prefix.c_str(), &st) != 0)
            break;
        if (S_ISLNK(st.st_mode) && ::stat(prefix.c_str(), &st) != 0)
            return false;
        at = end + 1;
    }
    fs::path const resolved = fs::weakly_canonical(full, ec);
    if (ec)
        return false;
    auto r = own.begin();
    auto f = resolved.begin();
    for (; r != own.end(); ++r, ++f)
        if (f == resolved.end() || *f != *r)
            return false;
    return true;
}

// ---- the autorun guard -----------------------------------------------------------------

std::vector<std::string> RemoteServer::autorunDirs(CardPlaces const& card) {
    std::vector<std::string> dirs;
    if (!card.dir.empty())
        dirs.push_back(card.dir);
    if (!card.root.empty()) {
        std::string const own = card.root + "/autorun";
        std::error_code ec;
        if (lowerAscii(own) != lowerAscii(card.dir) && fs::is_directory(own, ec))
            dirs.push_back(own);
    }
    return dirs;
}

bool RemoteServer::sameAsAutorun(CardPlaces const& card, std::string const& rel) {
    if (card.root.empty())
        return false;
    std::vector<Identity> guarded, above;
    Identity id;
    if (identityOf(card.root + "/autorun", id))
        guarded.push_back(id);
    if (!card.dir.empty() && identityOf(card.dir, id))
        guarded.push_back(id);
    std::string const prefix = card.root + "/";
    for (std::string d = parentOf(card.dir); d.size() > prefix.size() && startsWith(d, prefix); d = parentOf(d))
        if (identityOf(d, id))
            above.push_back(id);
    std::string walk = card.root;
    for (std::size_t at = 0; at <= rel.size();) {
        std::size_t end = rel.find('/', at);
        if (end == std::string::npos)
            end = rel.size();
        walk += '/';
        walk.append(rel, at, end - at);
        if (!identityOf(walk, id))
            return false;
        if (std::find(guarded.begin(), guarded.end(), id) != guarded.end())
            return true;
        if (end == rel.size())
            return std::find(above.begin(), above.end(), id) != above.end();
        at = end + 1;
    }
    return false;
}

bool RemoteServer::touchesAutorun(CardPlaces const& card, std::string const& root, std::string const& rel) {
    if (rel.empty())
        return true;
    if (root != card.root)
        return false;
    std::string const q = lowerAscii(rel);
    if (q == "autorun" || startsWith(q, "autorun/"))
        return true;
    if (sameAsAutorun(card, rel))
        return true;
    std::string const prefix = card.root + "/";
    if (card.dir.size() > prefix.size() && startsWith(card.dir, prefix)) {
        std::string const g = lowerAscii(card.dir.substr(prefix.size()));
        if (q == g || startsWith(q, g + "/") || startsWith(g, q + "/"))
            return true;
    }
    return false;
}

// ---- GET /ls? -----------------------------------------------------------------------------

void RemoteServer::listFolder(int fd, std::string const& request) {
    CardPlaces const card = cardPlaces();
    std::string root, rel, full;
    if (!targetInside(fd, request, card, root, rel, full))
        return;
    std::error_code ec;
    if (!fs::is_directory(full, ec)) {
        reply(fd, 404, "text/plain", "no such folder: " + rel + "\n");
        return;
    }
    struct E {
        std::string name;
        bool dir = false;
        std::uint64_t size = 0;
        std::int64_t mtime = 0;
    };
    std::vector<E> entries;
    fs::directory_iterator it(full, ec);
    for (fs::directory_iterator const end; !ec && it != end; it.increment(ec)) {
        E e;
        e.name = it->path().filename().string();
        if (e.name.empty() || e.name[0] == '.')
            continue;
        std::error_code dec;
        e.dir = fs::is_directory(it->path(), dec);
        struct stat st {};
        if (::stat(it->path().c_str(), &st) == 0) {
            e.size = e.dir ? 0 : static_cast<std::uint64_t>(st.st_size);
            e.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec);
        }
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(), [](E const& a, E const& b) {
        if (a.dir != b.dir)
            return a.dir;
        return lowerAscii(a.name) < lowerAscii(b.name);
    });
    std::uint64_t free = 0, total = 0;
    fs::space_info const space = fs::space(root, ec);
    if (!ec) {
        free = space.available;
        total = space.capacity;
    }
    std::string body = "{\"path\":" + jsonStr(rel) + ",\"free\":" + std::to_string(free) +
                       ",\"total\":" + std::to_string(total) + ",\"entries\":[";
    bool first = true;
    for (E const& e : entries) {
        if (!first)
            body += ',';
        first = false;
        bool const locked = touchesAutorun(card, root, rel.empty() ? e.name : rel + "/" + e.name);
        body += "{\"name\":" + jsonStr(e.name) + ",\"dir\":" + (e.dir ? "true" : "false") +
                ",\"size\":" + std::to_string(e.size) + ",\"mtime\":" + std::to_string(e.mtime) +
                ",\"locked\":" + (locked ? "true" : "false") + "}";
    }
    body += "]}\n";
    reply(fd, 200, "application/json", body);
}

// ---- GET /file?path= ----------------------------------------------------------------------

void RemoteServer::getFile(int fd, std::string const& rawPath) {
    std::string path;
    if (!urlDecode(rawPath, path)) {
        reply(fd, 400, "text/plain", "bad escape in the path\n");
        return;
    }
    std::string const cardRoot = cardPlaces().root;
    std::string const card = cardRoot.empty() ? std::string() : cardRoot + "/";
    auto onCard = [&](std::string const& p) { return !card.empty() && startsWith(p, card); };
    auto systemPlace = [](std::string const& p) {
        return startsWith(p, "/sys/") || startsWith(p, "/proc/") || startsWith(p, "/tmp/");
    };
    // System paths are read in the run's system folder, as the devices read
    // them: a desktop run never shows this machine's own /tmp.
    std::error_code ec;
    std::string const sysRoot = sys::root();
    std::string base = sysRoot.empty() ? std::string() : fs::weakly_canonical(sysRoot, ec).string();
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    bool const system = !onCard(path) && systemPlace(path);
    std::string const real = system ? sys::path(path) : path;
    auto allowed = [&](std::string const& resolved) {
        if (onCard(resolved))
            return true;
        if (base.empty())
            return systemPlace(resolved);
        return startsWith(resolved, base + "/") && systemPlace(resolved.substr(base.size()));
    };
    std::string const canonical = ec ? std::string() : fs::weakly_canonical(real, ec).string();
    // The links the program itself puts into a desktop run's system folder
    // lead out of it by design (the run's log, this machine's figures).
    bool ownLink = false;
    std::string linked;  // where an own link's text leads
    if (system && !base.empty() && !ec) {
        std::string const target = sys::hostLinkTarget(path);
        std::error_code lec, fec;
        std::string const text = fs::read_symlink(real, lec).string();
        std::string const folder = fs::weakly_canonical(fs::path(real).parent_path(), fec).string();
        ownLink = !target.empty() && !lec && !fec && text == target && allowed(folder + "/");
        if (ownLink)
            linked = (fs::path(folder) / text).lexically_normal().string();
    }
    if (ec || path.find("..") != std::string::npos || !(onCard(path) || system) || !(allowed(canonical) || ownLink) ||
        (startsWith(path, "/proc/") &&
         (path.find("/root") != std::string::npos || path.find("/cwd") != std::string::npos))) {
        reply(fd, 403, "text/plain", "not allowed: " + path + "\n");
        return;
    }
    if (storage::cardMissingFor(path)) {
        reply(fd, 404, "text/plain", "no SD card\n");
        return;
    }
    if (!ownLink && fs::is_directory(real, ec)) {
        std::string body;
        fs::directory_iterator it(real, ec);
        for (fs::directory_iterator const end; !ec && it != end; it.increment(ec)) {
            std::error_code dec;
            body += it->path().filename().string() + (fs::is_directory(it->path(), dec) ? "/" : "") + "\n";
        }
        reply(fd, 200, "text/plain", body);
        return;
    }
    // Each read may hold up to 64 MiB until its reply is sent.
    std::lock_guard<std::mutex> one(fileReadMutex_);
    // An own link is followed one step only: whatever stands where it leads
    // (the run's log) is read only when it is a plain file, never a link on.
    int const file = ownLink ? openPlainFile(linked) : ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        if (ownLink && errno != ENOENT)
            reply(fd, 403, "text/plain", "not allowed: " + path + "\n");
        else
            reply(fd, 404, "text/plain", "can't read " + path + "\n");
        return;
    }
    constexpr std::size_t kPiece = 65536;
    constexpr std::size_t kMost = 67108864;
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::string body;
    while (body.size() < kMost && std::chrono::steady_clock::now() < until) {
        std::size_t const at = body.size();
        body.resize(at + kPiece);
        ssize_t const n = ::read(file, body.data() + at, kPiece);
        body.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n > 0)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
        pollfd p{file, POLLIN, 0};
        ::poll(&p, 1, 100);
    }
    ::close(file);
    reply(fd, 200, "text/plain", body);
}

}  // namespace orvl
