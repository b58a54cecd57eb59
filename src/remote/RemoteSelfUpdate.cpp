// PUT /binary and /model?name=: the program file of the card folder, used
// from the next start, and the stem-separation model files. The program file
// that is replaced becomes the backup only once it has proven itself by a
// start that wrote "orvelin.ok"; otherwise the older backup, which did, stays.

#include "remote/RemoteServer.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "files/StorageRoots.h"
#include "remote/Autorun.h"

namespace orvl {
namespace fs = std::filesystem;
namespace {

constexpr std::uint64_t kLeast = 1024;
constexpr std::uint64_t kMostProgram = 256ull << 20;
constexpr std::uint64_t kMostModel = 512ull << 20;
constexpr char kUploadFailed[] = "upload failed (incomplete, or the card is full)\n";
constexpr char kRenameFailed[] = "rename failed\n";

bool exists(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool endsWith(std::string const& s, char const* suffix) {
    std::string const tail(suffix);
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether "orvelin.ok" in folder confirms the current "orvelin": its whole first line is the
// file's size and modification time (a line that only begins with them confirms nothing).
bool programConfirmed(std::string const& folder) {
    struct stat st {};
    std::string ok;
    if (::stat((folder + "/orvelin").c_str(), &st) != 0 || !autorun::readAll(folder + "/orvelin.ok", ok))
        return false;
    char want[48];
    std::snprintf(want, sizeof want, "%lld %lld", static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec));
    return ok.substr(0, ok.find('\n')) == want;
}

// Model file names: 1 to 63 of [A-Za-z0-9._-], no leading '.', ending ".bin" or ".orvlnn"
// with something before it.
bool modelNameOk(std::string const& name) {
    if (name.empty() || name.size() > 63 || name[0] == '.')
        return false;
    for (char c : name) {
        bool const fine = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '-';
        if (!fine)
            return false;
    }
    return (endsWith(name, ".bin") && name.size() >= 5) || (endsWith(name, ".orvlnn") && name.size() >= 8);
}

}  // namespace

// ---- PUT /binary --------------------------------------------------------------------------

void RemoteServer::putBinary(int fd, std::uint64_t length) {
    if (folders_.cardDir.empty()) {
        reply(fd, 500, "text/plain", "no card folder\n");
        return;
    }
    CardPlaces const card = cardPlaces();
    // Found again under a card mounted elsewhere, the folder must be there: a card without it
    // is not the one the program came from.
    std::error_code ec;
    bool const elsewhere = card.dir != storage::normalPath(folders_.cardDir);
    if (card.dir.empty() || (elsewhere && !fs::is_directory(card.dir, ec))) {
        reply(fd, 404, "text/plain", "no SD card\n");
        return;
    }
    if (cardAway(fd, card, card.dir))
        return;
    if (length < kLeast || length > kMostProgram) {
        reply(fd, 400, "text/plain", "bad length\n");
        return;
    }
    std::string const program = card.dir + "/orvelin";
    std::string const fresh = program + ".new";
    std::string const backup = program + ".bak";
    UploadClaim claim(*this, fresh);
    if (!claim.owned()) {
        reply(fd, 409, "text/plain", "a binary is already coming in\n");
        return;
    }
    unsigned char head[20] = {};
    std::uint64_t got = 0;
    if (!receiveToFile(fd, length, fresh, got, head, sizeof head)) {
        if (!cardAway(fd, card, fresh))
            reply(fd, 400, "text/plain", kUploadFailed);
        return;
    }
    // 183: the AArch64 machine number, low byte of the ELF header's machine field.
    if (head[0] != 0x7F || head[1] != 'E' || head[2] != 'L' || head[3] != 'F' || head[18] != 183) {
        ::unlink(fresh.c_str());
        reply(fd, 400, "text/plain", "not an aarch64 ELF\n");
        return;
    }
    std::lock_guard<std::mutex> hold(writeMutex_);
    if (cardAway(fd, card, program)) {
        ::unlink(fresh.c_str());
        return;
    }
    bool const hadBackup = exists(backup);
    bool const confirmed = !hadBackup || programConfirmed(card.dir);
    bool const hadProgram = exists(program);
    std::string note;
    if (confirmed && hadProgram) {
        if (std::rename(program.c_str(), backup.c_str()) != 0) {
            ::unlink(fresh.c_str());
            reply(fd, 500, "text/plain", kRenameFailed);
            return;
        }
        ::sync();
        note = "old one kept as orvelin.bak";
        if (std::rename(fresh.c_str(), program.c_str()) != 0) {
            // The card keeps a working program file: the old one back, or at least the backup.
            if (std::rename(backup.c_str(), program.c_str()) == 0)
                ::sync();
            reply(fd, 500, "text/plain", kRenameFailed);
            return;
        }
    } else {
        note = hadProgram ? "orvelin.bak kept (the replaced one never ran to the end of its start)"
               : hadBackup ? "no orvelin to replace; orvelin.bak kept"
                           : "no orvelin to replace, no orvelin.bak";
        if (std::rename(fresh.c_str(), program.c_str()) != 0) {
            reply(fd, 500, "text/plain", kRenameFailed);
            return;
        }
    }
    ::sync();
    reply(fd, 200, "text/plain",
          "installed " + std::to_string(got) + " bytes (" + note + "); POST /reload to run it\n");
}

// ---- PUT /model?name= ---------------------------------------------------------------------

void RemoteServer::putModel(int fd, std::uint64_t length, std::string const& rawName) {
    if (!modelNameOk(rawName)) {
        reply(fd, 400, "text/plain", "bad model name\n");
        return;
    }
    CardPlaces const card = cardPlaces();
    if (card.root.empty()) {
        reply(fd, 500, "text/plain", "no card folder\n");
        return;
    }
    if (cardAway(fd, card, card.root))
        return;
    if (length < kLeast || length > kMostModel) {
        reply(fd, 400, "text/plain", "bad length\n");
        return;
    }
    std::string const folder = card.root + "/Orvelin/Models";
    std::string const rel = "Orvelin/Models/" + rawName;
    // The folder is made below: through a link it could lie anywhere.
    if (!insideRoot(card.root, folder)) {
        reply(fd, 403, "text/plain", "not allowed: " + rel + "\n");
        return;
    }
    // Asked before the folders are made: on a card mounted elsewhere they would land off it.
    if (cardAway(fd, card, folder))
        return;
    std::error_code ec;
    storage::makeFolders(folder, ec);  // a failure shows when the body is written
    std::string const target = folder + "/" + rawName;
    std::string const temporary = target + ".new";
    UploadClaim claim(*this, temporary);
    if (!claim.owned()) {
        reply(fd, 409, "text/plain", "an upload to that file is already coming in\n");
        return;
    }
    std::uint64_t got = 0;
    if (!receiveToFile(fd, length, temporary, got)) {
        if (!cardAway(fd, card, temporary))
            reply(fd, 400, "text/plain", kUploadFailed);
        return;
    }
    std::lock_guard<std::mutex> hold(writeMutex_);
    if (cardAway(fd, card, target)) {
        ::unlink(temporary.c_str());
        return;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        reply(fd, 500, "text/plain", kRenameFailed);
        return;
    }
    ::sync();
    reply(fd, 200, "text/plain", "installed " + target + " (" + std::to_string(got) + " bytes)\n");
}

}  // namespace orvl
