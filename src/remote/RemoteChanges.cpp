// POST /mkdir?, /rename? and /delete?: folder changes of the Files and Plugins
// tabs, each checked against the autorun guard, done under the write lock and
// flushed to the storage before the answer.

#include "remote/RemoteServer.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include <unistd.h>

namespace orvl {
namespace fs = std::filesystem;
namespace {

bool startsWith(std::string const& s, char const* prefix) { return s.rfind(prefix, 0) == 0; }

char const kAutorun[] = "the autorun folder can't be changed from here\n";
char const kTaken[] = "that name is taken\n";
char const kRenameFailed[] = "Rename failed.\n";

bool somethingAt(std::string const& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

void RemoteServer::changeFiles(int fd, std::string const& request) {
    CardPlaces const card = cardPlaces();
    std::string root, rel, full;
    if (!target(fd, request, card, root, rel, full))
        return;
    enum class Op { Mkdir, Rename, Delete };
    Op const op = startsWith(request, "/mkdir?") ? Op::Mkdir : startsWith(request, "/rename?") ? Op::Rename : Op::Delete;
    std::size_t const slash = rel.rfind('/');
    std::string const parentRel = slash == std::string::npos ? std::string() : rel.substr(0, slash);
    std::string const parentFull = parentRel.empty() ? root : root + "/" + parentRel;
    // A link itself may be deleted wherever it points; anything else stays inside the root.
    if (!insideRoot(root, op == Op::Delete ? parentFull : full)) {
        reply(fd, 403, "text/plain", "not allowed: " + rel + "\n");
        return;
    }
    if (touchesAutorun(card, root, rel)) {
        reply(fd, 403, "text/plain", rel.empty() ? "not the storage itself\n" : kAutorun);
        return;
    }
    std::lock_guard<std::mutex> hold(writeMutex_);
    if (cardAway(fd, card, full))
        return;
    std::error_code ec;
    if (op == Op::Mkdir) {
        if (somethingAt(full)) {
            reply(fd, 409, "text/plain", kTaken);
            return;
        }
        if (!fs::create_directories(full, ec) || ec) {
            reply(fd, 500, "text/plain", "New folder failed.\n");
            return;
        }
    } else if (op == Op::Delete) {
        if (!somethingAt(full)) {
            reply(fd, 404, "text/plain", "no such file: " + rel + "\n");
            return;
        }
        fs::remove_all(full, ec);
        if (ec) {
            reply(fd, 500, "text/plain", "Delete failed.\n");
            return;
        }
    } else {
        std::string to;
        if (!param(request, "to", to) || to.empty() || to.find('/') != std::string::npos || !okRel(to)) {
            reply(fd, 400, "text/plain", "bad name\n");
            return;
        }
        std::string const newRel = parentRel.empty() ? to : parentRel + "/" + to;
        std::string const newFull = root + "/" + newRel;
        if (!insideRoot(root, newFull)) {
            reply(fd, 403, "text/plain", "not allowed: " + newRel + "\n");
            return;
        }
        if (touchesAutorun(card, root, newRel)) {
            reply(fd, 403, "text/plain", kAutorun);
            return;
        }
        if (!fs::exists(full, ec)) {
            reply(fd, 404, "text/plain", "no such file: " + rel + "\n");
            return;
        }
        bool const taken = fs::exists(newFull, ec);
        if (taken && !fs::equivalent(full, newFull, ec)) {
            reply(fd, 409, "text/plain", kTaken);
            return;
        }
        std::string const oldName = slash == std::string::npos ? rel : rel.substr(slash + 1);
        if (to != oldName && taken) {
            // The same file under another spelling (only the letter case differs on a card
            // that ignores case): through a temporary name, so the new spelling sticks.
            std::string const temp =
                parentFull + "/" + (to.size() + 12 > 200 ? std::string("orvl-rename.tmp") : to + ".orvl-rename");
            if (somethingAt(temp) || std::rename(full.c_str(), temp.c_str()) != 0) {
                reply(fd, 500, "text/plain", kRenameFailed);
                return;
            }
            if (std::rename(temp.c_str(), newFull.c_str()) != 0) {
                std::rename(temp.c_str(), full.c_str());
                reply(fd, 500, "text/plain", kRenameFailed);
                return;
            }
            // Two names of one file (hard links) make the second step do nothing: the
            // temporary name goes, the file stays under its new name.
            if (somethingAt(temp) && fs::equivalent(temp, newFull, ec))
                ::unlink(temp.c_str());
        } else if (std::rename(full.c_str(), newFull.c_str()) != 0) {
            reply(fd, 500, "text/plain", kRenameFailed);
            return;
        }
    }
    ::sync();
    reply(fd, 200, "text/plain", "ok\n");
}

}  // namespace orvl
