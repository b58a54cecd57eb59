// PUT /put? and /card-file?: single files onto the storage. Each body goes to
// "X.new" beside its target, is synced, and only then renamed over "X" under
// the write lock; a failed upload leaves "X" as it was and removes "X.new".
// An uploaded start-up file of the program folder is tested first and its
// folder's autorun.check is worked out anew and written with it.

#include "remote/RemoteServer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/StorageRoots.h"
#include "plugins/Compat.h"
#include "remote/Autorun.h"

namespace orvl {
namespace fs = std::filesystem;
namespace {

using Steady = std::chrono::steady_clock;

bool startsWith(std::string const& s, std::string const& prefix) { return s.rfind(prefix, 0) == 0; }

bool endsWith(std::string const& s, std::string const& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string parentOf(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string nameOf(std::string const& path) {
    std::size_t const slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool exists(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool sameFile(std::string const& a, std::string const& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The length a file name has on the storage: UTF-16 code units on the card
// (a four-byte sequence is a surrogate pair), bytes elsewhere.
std::size_t nameUnits(std::string const& name, bool utf16) {
    if (!utf16)
        return name.size();
    std::size_t units = 0;
    for (char c : name) {
        auto const b = static_cast<unsigned char>(c);
        if (b >= 0xF0)
            units += 2;
        else if (b < 0x80 || b > 0xBF)
            units += 1;
    }
    return units;
}

constexpr std::size_t kNameLimit = 256;
constexpr std::uint64_t kPutLimit = 0xFFFFFFFFull;
constexpr std::uint64_t kCardFileLimit = 1ull << 30;
constexpr char kClaimed[] = "an upload to that file is already coming in\n";
constexpr char kTooLong[] = "the file name is too long\n";
constexpr char kCheckWritten[] = "not installed: autorun.check is written by the unit\n";
constexpr char kCheckFailed[] = "not installed: autorun.check couldn't be worked out or written\n";

// A new file at path, never through a link: whatever stands there (a stale
// upload, a planted link) goes first. -1 when it cannot be made.
int createFresh(std::string const& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool writeAll(int fd, char const* data, std::size_t size) {
    while (size > 0) {
        ssize_t const n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Whether an uploaded plug-in may be installed; on false the reply is sent and the
// temporary file is gone. note gets the "it can't run yet" part of the answer.
bool pluginAllowed(int fd, std::string const& uploaded, std::string const& temporary, std::string& note) {
    if (uploaded.size() <= 5 || !endsWith(RemoteServer::lower(uploaded), ".clap"))
        return true;
    compat::Report const report = compat::check(temporary, compat::thisSystem());
    if (report.refused) {
        ::unlink(temporary.c_str());
        RemoteServer::reply(fd, 422, "text/plain", "not installed: " + report.summary() + "\n");
        return false;
    }
    // Not loaded here: the plug-in catalogue tests it at the next start.
    if (!report.problems.empty())
        note = "; it can't run yet: " + report.summary();
    return true;
}

// Receives the body into the temporary file and checks a plug-in; on false the reply is sent
// and nothing of the upload stays.
bool takeIn(int fd, RemoteServer::CardPlaces const& card, std::uint64_t length, std::string const& uploaded,
            std::string const& temporary, char const* failed, std::uint64_t& got, std::string& note) {
    if (!receiveToFile(fd, length, temporary, got)) {
        if (!RemoteServer::cardAway(fd, card, temporary))
            RemoteServer::reply(fd, 400, "text/plain", failed);
        return false;
    }
    return pluginAllowed(fd, uploaded, temporary, note);
}

// The last step of an upload, under the write lock; on false the reply is sent.
bool moveInto(int fd, RemoteServer::CardPlaces const& card, std::string const& temporary, std::string const& target) {
    if (RemoteServer::cardAway(fd, card, target)) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    RemoteServer::reply(fd, 500, "text/plain", "rename failed\n");
    return false;
}

}  // namespace

// ---- what every upload shares ------------------------------------------------------------

bool receiveToFile(int fd, std::uint64_t length, std::string const& path, std::uint64_t& got, unsigned char* first,
                   std::size_t firstSize) {
    got = 0;
    if (storage::cardMissingFor(path))
        return false;
    int const out = createFresh(path);
    if (out < 0)
        return false;
    auto const until = Steady::now() + std::chrono::seconds(60 + length / 262144);
    std::vector<char> buffer(65536);
    bool ok = true;
    while (ok && got < length) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count();
        if (left < 1) {
            ok = false;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        int const r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 10000)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            ok = false;
            break;
        }
        std::size_t const want = static_cast<std::size_t>(std::min<std::uint64_t>(length - got, buffer.size()));
        ssize_t const n = ::recv(fd, buffer.data(), want, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        if (first && got < firstSize)
            std::copy_n(buffer.data(), std::min<std::uint64_t>(firstSize - got, static_cast<std::uint64_t>(n)),
                        first + got);
        ok = writeAll(out, buffer.data(), static_cast<std::size_t>(n));
        if (ok)
            got += static_cast<std::uint64_t>(n);
    }
    if (::fsync(out) != 0)
        ok = false;
    if (::close(out) != 0)
        ok = false;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}

RemoteServer::UploadClaim::UploadClaim(RemoteServer& server, std::string const& temporary)
    : server_(server), path_(RemoteServer::lower(temporary)) {
    // The target is claimed too: an upload to "X.new" must not replace the temporary file
    // of an upload to "X".
    if (endsWith(path_, ".new"))
        target_ = path_.substr(0, path_.size() - 4);
    std::lock_guard<std::mutex> hold(server_.claimMutex_);
    if (server_.claimed_.count(path_) != 0 || (!target_.empty() && server_.claimed_.count(target_) != 0))
        return;
    server_.claimed_.insert(path_);
    if (!target_.empty())
        server_.claimed_.insert(target_);
    owned_ = true;
}

RemoteServer::UploadClaim::~UploadClaim() {
    if (!owned_)
        return;
    std::lock_guard<std::mutex> hold(server_.claimMutex_);
    server_.claimed_.erase(path_);
    if (!target_.empty())
        server_.claimed_.erase(target_);
}

std::size_t RemoteServer::claims() const {
    std::lock_guard<std::mutex> hold(claimMutex_);
    return claimed_.size();
}

// ---- PUT /put? ----------------------------------------------------------------------------

void RemoteServer::putFile(int fd, std::uint64_t length, std::string const& request) {
    CardPlaces const card = cardPlaces();
    std::string root, rel, full;
    if (!target(fd, request, card, root, rel, full))
        return;
    if (rel.empty()) {
        reply(fd, 400, "text/plain", "no file name\n");
        return;
    }
    if (touchesAutorun(card, root, rel)) {
        reply(fd, 403, "text/plain", "the autorun folder can't be changed from here\n");
        return;
    }
    if (length > kPutLimit) {
        reply(fd, 400, "text/plain", "bad length\n");
        return;
    }
    // The parent is made below: it must lie inside the root before anything is made there.
    std::string const parent = parentOf(full);
    if (!insideRoot(root, parent)) {
        reply(fd, 403, "text/plain", "not allowed: " + rel + "\n");
        return;
    }
    std::error_code ec;
    if (fs::is_directory(full, ec)) {
        reply(fd, 409, "text/plain", "a folder has that name\n");
        return;
    }
    if (nameUnits(nameOf(full), root == card.root) + 4 >= kNameLimit) {
        reply(fd, 400, "text/plain", kTooLong);
        return;
    }
    if (cardAway(fd, card, parent))
        return;
    storage::makeFolders(parent, ec);  // a failure shows when the body is written
    std::string const temporary = full + ".new";
    UploadClaim claim(*this, temporary);
    if (!claim.owned()) {
        reply(fd, 409, "text/plain", kClaimed);
        return;
    }
    std::uint64_t got = 0;
    std::string note;
    if (!takeIn(fd, card, length, rel, temporary, "upload failed (incomplete, or the storage is full)\n", got, note))
        return;
    std::lock_guard<std::mutex> hold(writeMutex_);
    if (!moveInto(fd, card, temporary, full))
        return;
    ::sync();
    reply(fd, 200, "text/plain", "installed " + rel + " (" + std::to_string(got) + " bytes)" + note + "\n");
}

// ---- PUT /card-file?path= --------------------------------------------------------------------

bool RemoteServer::underFolder(CardPlaces const& card, std::string const& rel, std::string const& folder) {
    if (!exists(folder))
        return false;
    std::string walk = card.root;
    for (std::size_t at = 0;;) {
        std::size_t const slash = rel.find('/', at);
        if (slash == std::string::npos)
            return false;
        walk += '/';
        walk.append(rel, at, slash - at);
        if (!exists(walk))
            return false;
        if (sameFile(walk, folder))
            return true;
        at = slash + 1;
    }
}

std::string RemoteServer::protectedName(CardPlaces const& card, std::string const& full) {
    if (card.dir.empty())
        return {};
    std::vector<std::string> names{"autorun.json"};
    std::string list;
    if (autorun::readAll(card.dir + "/autorun.json", list))
        for (std::string& p : autorun::scriptPaths(list))
            // A path leaving the folder is never a start-up file the check could vouch for.
            if (!p.empty() && okRel(p))
                names.push_back(std::move(p));
    bool const fullExists = exists(full);
    std::string const lowFull = lower(full);
    for (std::string const& n : names) {
        std::string const c = card.dir + "/" + n;
        if (fullExists && exists(c) ? sameFile(full, c) : lowFull == lower(c))
            return n;
    }
    return {};
}

void RemoteServer::putCardFile(int fd, std::uint64_t length, std::string const& rawPath) {
    std::string path;
    if (!urlDecode(rawPath, path)) {
        reply(fd, 400, "text/plain", "bad escape in the path\n");
        return;
    }
    if (path.empty() || !okRel(path)) {
        reply(fd, 400, "text/plain", "bad path: " + path + "\n");
        return;
    }
    CardPlaces const card = cardPlaces();
    if (card.root.empty()) {
        reply(fd, 500, "text/plain", "no card folder\n");
        return;
    }
    if (cardAway(fd, card, card.root))
        return;
    if (length > kCardFileLimit) {
        reply(fd, 400, "text/plain", "bad length\n");
        return;
    }
    std::string const lowPath = lower(path);
    std::string const lowName = nameOf(lowPath);
    std::string const rootSlash = card.root + "/";
    std::string const ownRel = card.dir.size() > rootSlash.size() && startsWith(card.dir, rootSlash)
                                   ? lower(card.dir.substr(rootSlash.size()))
                                   : std::string();
    bool const inProgram = (!ownRel.empty() && startsWith(lowPath, ownRel + "/")) ||
                           (!card.dir.empty() && underFolder(card, path, card.dir));
    bool const inAutorun = startsWith(lowPath, "autorun/") || underFolder(card, path, card.root + "/autorun");
    if (inProgram || inAutorun) {
        if (lowName == "autorun.check" || lowName == "autorun.check.new") {
            reply(fd, 403, "text/plain", kCheckWritten);
            return;
        }
        if (inAutorun && !inProgram) {
            reply(fd, 403, "text/plain", "not installed: the card's autorun folder isn't changed from here\n");
            return;
        }
    }
    std::string const full = rootSlash + path;
    std::string const parent = parentOf(full);
    // The program file and its companions would skip the ELF test and fake the confirmation.
    if (inProgram && (lowName == "orvelin" || lowName == "orvelin.new" || lowName == "orvelin.bak" ||
                      lowName == "orvelin.ok")) {
        if (parentOf(lowPath) == ownRel || sameFile(parent, card.dir)) {
            reply(fd, 403, "text/plain", "not installed: the program file comes through PUT /binary\n");
            return;
        }
    }
    if (!card.dir.empty()) {
        std::string const check = card.dir + "/autorun.check";
        for (std::string const& f : {full, full + ".new"})
            if (exists(f) && (sameFile(f, check) || sameFile(f, check + ".new"))) {
                reply(fd, 403, "text/plain", kCheckWritten);
                return;
            }
    }
    if (nameUnits(nameOf(full), true) + 4 >= kNameLimit) {
        reply(fd, 400, "text/plain", kTooLong);
        return;
    }
    if (!insideRoot(card.root, parent)) {
        reply(fd, 403, "text/plain", "not allowed: " + path + "\n");
        return;
    }
    // Asked before the folders are made: on a card mounted elsewhere they would land off it.
    if (cardAway(fd, card, parent))
        return;
    std::error_code ec;
    storage::makeFolders(parent, ec);  // a failure shows when the body is written
    std::string const temporary = full + ".new";
    UploadClaim claim(*this, temporary);
    if (!claim.owned()) {
        reply(fd, 409, "text/plain", kClaimed);
        return;
    }
    std::uint64_t got = 0;
    std::string note;
    if (!takeIn(fd, card, length, path, temporary, "upload failed (incomplete, or the card is full)\n", got, note))
        return;
    std::string const installed = "installed " + path + " (" + std::to_string(got) + " bytes)";

    std::lock_guard<std::mutex> hold(writeMutex_);
    if (cardAway(fd, card, full)) {
        ::unlink(temporary.c_str());
        return;
    }
    std::string const name = protectedName(card, full);
    if (name.empty()) {
        if (!moveInto(fd, card, temporary, full))
            return;
        ::sync();
        reply(fd, 200, "text/plain", installed + note + "\n");
        return;
    }
    // A start-up file: tested, and the check it needs written beside the old one first.
    std::string content, reason;
    if (got > autorun::kMostBytes || !autorun::readAll(temporary, content)) {
        ::unlink(temporary.c_str());
        reply(fd, 400, "text/plain", "not installed: " + name + " is over 1 MiB, too big for a start-up file\n");
        return;
    }
    if (!startupFileOk(name, temporary, content, reason) ||
        (name == "autorun.json" && !listedScriptsOk(card, content, reason))) {
        ::unlink(temporary.c_str());
        reply(fd, 400, "text/plain", "not installed: " + reason + "\n");
        return;
    }
    std::string const check = autorun::expectedCheck(card.dir, name, &content);
    std::string const checkFile = card.dir + "/autorun.check";
    std::string const checkNew = checkFile + ".new";
    int const out = check.empty() ? -1 : createFresh(checkNew);
    bool written = out >= 0 && writeAll(out, check.data(), check.size());
    if (out >= 0) {
        written = ::fsync(out) == 0 && written;
        written = ::close(out) == 0 && written;
        if (!written)
            ::unlink(checkNew.c_str());
    }
    if (!written) {
        ::unlink(temporary.c_str());
        reply(fd, 500, "text/plain", kCheckFailed);
        return;
    }
    if (std::rename(temporary.c_str(), (card.dir + "/" + name).c_str()) != 0) {
        ::unlink(temporary.c_str());
        ::unlink(checkNew.c_str());
        reply(fd, 500, "text/plain", "rename failed\n");
        return;
    }
    bool const moved = std::rename(checkNew.c_str(), checkFile.c_str()) == 0;
    ::sync();
    std::string why;
    if (moved && autorun::checkOk(card.dir, &why)) {
        if (autorun::Held held; autorun::holds(card.dir, held))
            noteHeld(card.dir, std::move(held));
        reply(fd, 200, "text/plain", installed + "; autorun.check updated\n");
        return;
    }
    reply(fd, 500, "text/plain",
          installed + "; autorun.check NOT right: " + (moved ? why : std::string()) + " - fix before restarting\n");
}

}  // namespace orvl
