// The check of the card's start-up scripts, the test of an uploaded start-up
// file and the reboot route, which refuses while any check fails and names
// the file at fault.

#include "remote/Autorun.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "remote/RemoteServer.h"

extern char** environ;

namespace orvl {
namespace autorun {
namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void block(std::uint32_t (&h)[8], unsigned char const* p) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t{p[4 * i]} << 24 | std::uint32_t{p[4 * i + 1]} << 16 | std::uint32_t{p[4 * i + 2]} << 8 |
               std::uint32_t{p[4 * i + 3]};
    for (int i = 16; i < 64; ++i) {
        std::uint32_t const s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        std::uint32_t const s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t const t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        std::uint32_t const t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool exists(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// A list and its scripts, each read once.
struct Listed {
    std::string list;
    std::vector<std::string> paths;
    std::vector<std::string> scripts;
};

// Reads folder's list and the scripts it names, the file name (relative to the
// folder) standing for *content when content is given; false when the list or
// a script is missing, empty or unreadable, or a script path leaves the folder.
bool readListed(std::string const& folder, std::string const& name, std::string const* content, Listed& out) {
    if (content && name == "autorun.json")
        out.list = *content;
    else if (!readAll(folder + "/autorun.json", out.list))
        return false;
    out.paths = scriptPaths(out.list);
    if (out.paths.empty())
        return false;
    out.scripts.clear();
    for (std::string const& p : out.paths) {
        // A script outside the folder is never read, so the check cannot vouch for it.
        if (p.empty() || !RemoteServer::okRel(p))
            return false;
        std::string script;
        if (content && p == name)
            script = *content;
        else if (!readAll(folder + "/" + p, script))
            return false;
        if (script.empty())
            return false;
        out.scripts.push_back(std::move(script));
    }
    return true;
}

std::string checkOf(Listed const& listed) {
    std::string input = listed.list;
    for (std::string const& script : listed.scripts)
        input += script;
    input += kSalt;
    return sha256Hex(input);
}

Held heldOf(Listed const& listed) {
    Held held;
    held.files.emplace_back("autorun.json", sha256Hex(listed.list));
    for (std::size_t i = 0; i < listed.paths.size(); ++i)
        held.files.emplace_back(listed.paths[i], sha256Hex(listed.scripts[i]));
    return held;
}

// sh's own words, kept for the log up to this much.
constexpr std::size_t kShellWords = 4096;

}  // namespace

std::string sha256Hex(std::string const& bytes) {
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    auto const* data = reinterpret_cast<unsigned char const*>(bytes.data());
    std::size_t const n = bytes.size();
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64)
        block(h, data + i);
    unsigned char tail[128] = {};
    std::size_t const rest = n - i;
    for (std::size_t j = 0; j < rest; ++j)
        tail[j] = data[i + j];
    tail[rest] = 0x80;
    std::size_t const len = rest + 1 + 8 <= 64 ? 64 : 128;
    std::uint64_t const bits = static_cast<std::uint64_t>(n) * 8;
    for (int j = 0; j < 8; ++j)
        tail[len - 1 - j] = static_cast<unsigned char>(bits >> (8 * j));
    block(h, tail);
    if (len == 128)
        block(h, tail + 64);
    std::string out;
    char hex[9];
    for (std::uint32_t v : h) {
        std::snprintf(hex, sizeof hex, "%08x", v);
        out += hex;
    }
    return out;
}

// The matches of "path"\s*:\s*"([^"]*)" inside the "scripts" array, scanned by
// hand: a regular expression library may recurse per character of a long capture.
std::vector<std::string> scriptPaths(std::string const& json) {
    std::vector<std::string> paths;
    std::size_t const key = json.find("\"scripts\"");
    if (key == std::string::npos)
        return paths;
    std::size_t const open = json.find('[', key);
    if (open == std::string::npos)
        return paths;
    std::size_t close = json.size();
    int depth = 0;
    for (std::size_t i = open; i < json.size(); ++i) {
        if (json[i] == '[') {
            ++depth;
        } else if (json[i] == ']') {
            if (depth == 1) {
                close = i;
                break;
            }
            --depth;
        }
    }
    std::string const span = json.substr(open, close - open);
    for (std::size_t at = 0;;) {
        std::size_t const word = span.find("\"path\"", at);
        if (word == std::string::npos)
            break;
        std::size_t i = word + 6;
        while (i < span.size() && blank(span[i]))
            ++i;
        bool matched = false;
        if (i < span.size() && span[i] == ':') {
            ++i;
            while (i < span.size() && blank(span[i]))
                ++i;
            if (i < span.size() && span[i] == '"') {
                std::size_t const end = span.find('"', i + 1);
                if (end != std::string::npos) {
                    paths.push_back(span.substr(i + 1, end - i - 1));
                    at = end + 1;
                    matched = true;
                }
            }
        }
        if (!matched)
            at = word + 1;
    }
    return paths;
}

bool readAll(std::string const& path, std::string& text) {
    int const fd = openRegularFile(path.c_str());
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > static_cast<off_t>(kMostBytes)) {
        ::close(fd);
        return false;
    }
    text.clear();
    char buffer[65536];
    for (;;) {
        ssize_t const n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || text.size() + static_cast<std::size_t>(n) > kMostBytes) {
            ::close(fd);
            return n == 0;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string expectedCheck(std::string const& folder, std::string const& name, std::string const* content) {
    Listed listed;
    return readListed(folder, name, content, listed) ? checkOf(listed) : std::string();
}

bool checkOk(std::string const& folder, std::string* reason) {
    std::string const expected = expectedCheck(folder, {}, nullptr);
    std::string actual;
    if (!readAll(folder + "/autorun.check", actual))
        actual.clear();
    if (expected.empty()) {
        if (reason)
            *reason = "autorun.json or a script it lists is missing or empty";
        return false;
    }
    if (actual == expected)
        return true;
    if (reason)
        *reason = "autorun.check doesn't match autorun.json + its scripts";
    return false;
}

bool holds(std::string const& folder, Held& held) {
    Listed listed;
    std::string actual;
    if (!readListed(folder, {}, nullptr, listed) || !readAll(folder + "/autorun.check", actual) ||
        actual != checkOf(listed))
        return false;
    held = heldOf(listed);
    return true;
}

std::string fault(std::string const& folder, Held const* checked) {
    std::string list;
    if (!readAll(folder + "/autorun.json", list)) {
        if (exists(folder + "/autorun.json"))
            return "autorun.json can't be read as a start-up file (a file of at most 1 MiB)";
        return "autorun.json is missing";
    }
    if (list.empty())
        return "autorun.json is empty";
    std::vector<std::string> const paths = scriptPaths(list);
    if (paths.empty())
        return "autorun.json lists no scripts";
    for (std::string const& p : paths)
        if (std::string why = scriptFault(folder, p, false); !why.empty())
            return why;
    std::string actual;
    if (!readAll(folder + "/autorun.check", actual))
        return exists(folder + "/autorun.check") ? "autorun.check can't be read" : "autorun.check is missing";
    Listed listed;
    // Read again: a file may have changed while the ones above were tested.
    if (!readListed(folder, {}, nullptr, listed))
        return "autorun.json or a script it lists changed while it was tested";
    if (actual == checkOf(listed))
        return {};
    Held const now = heldOf(listed);
    if (!checked || checked->files.empty())
        return "autorun.json or a script it lists changed since autorun.check was written";
    if (now.files.front() != checked->files.front())
        return "autorun.json changed since it was checked";
    // The same list names the same scripts in the same order.
    for (std::size_t i = 1; i < now.files.size() && i < checked->files.size(); ++i)
        if (now.files[i] != checked->files[i])
            return now.files[i].first + " changed since it was checked";
    return "autorun.check changed since it was written";
}

bool namesList(std::string const& path) { return RemoteServer::lower(path) == "autorun.json"; }

std::string scriptFault(std::string const& folder, std::string const& path, bool sending) {
    std::string const outside = "autorun.json lists a script outside its folder: \"" + path + "\"";
    if (path.empty() || !RemoteServer::okRel(path))
        return outside;
    // The unit would run its own list as a shell script.
    if (namesList(path))
        return "autorun.json lists itself as a script: \"" + path + "\"";
    std::string const script = folder + "/" + path;
    // The name stays in the folder; a link on its way may still lead out.
    if (!RemoteServer::insideRoot(folder, script))
        return outside;
    std::string bytes;
    if (!readAll(script, bytes)) {
        if (exists(script))
            return path + " can't be read as a start-up script (a file of at most 1 MiB)";
        return "autorun.json lists " + path +
               (sending ? ", which isn't on the card yet: send it first" : ", which isn't on the card");
    }
    if (bytes.empty())
        return path + " is empty";
    if (!shellSyntaxOk(script, path))
        return path + " has a shell syntax error (sh -n)";
    return {};
}

// Only a syntax check: nothing of the script runs. sh's words come through a
// pipe to the log, never straight onto the program's terminal.
bool shellSyntaxOk(std::string const& file, std::string const& name) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    char arg0[] = "sh";
    char arg1[] = "-n";
    std::string path = file;
    char* argv[] = {arg0, arg1, path.data(), nullptr};
    pid_t pid = 0;
    int const spawned = ::posix_spawn(&pid, "/bin/sh", &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return false;
    }
    // Read to the end, so that sh never waits on a full pipe.
    std::string said;
    char buffer[1024];
    for (;;) {
        ssize_t const n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        if (said.size() < kShellWords)
            said.append(buffer, std::min(static_cast<std::size_t>(n), kShellWords - said.size()));
    }
    ::close(out[0]);
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    std::size_t at = 0;
    while (at < said.size()) {
        std::size_t end = said.find('\n', at);
        if (end == std::string::npos)
            end = said.size();
        std::string line = said.substr(at, end - at);
        at = end + 1;
        for (char& c : line)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = ' ';
        if (line.find_first_not_of(' ') != std::string::npos)
            logLine("remote: sh -n %s: %s", name.c_str(), line.c_str());
    }
    return r == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace autorun

bool RemoteServer::startupFileOk(std::string const& name, std::string const& file, std::string const& bytes,
                                 std::string& reason) {
    if (bytes.empty()) {
        reason = name + " would be empty";
        return false;
    }
    if (name == "autorun.json") {
        std::vector<std::string> const paths = autorun::scriptPaths(bytes);
        if (paths.empty()) {
            reason = "autorun.json lists no scripts";
            return false;
        }
        for (std::string const& p : paths) {
            // The check never vouches for a script outside the folder.
            if (p.empty() || !okRel(p)) {
                reason = "autorun.json lists a script outside its folder: \"" + p + "\"";
                return false;
            }
            // The unit would run its own list as a shell script.
            if (autorun::namesList(p)) {
                reason = "autorun.json lists itself as a script: \"" + p + "\"";
                return false;
            }
        }
        return true;
    }
    bool const ok = autorun::shellSyntaxOk(file, name);
    if (!ok)
        reason = name + " has a shell syntax error (sh -n)";
    return ok;
}

bool RemoteServer::listedScriptsOk(CardPlaces const& card, std::string const& list, std::string& reason) {
    for (std::string const& p : autorun::scriptPaths(list)) {
        reason = autorun::scriptFault(card.dir, p, true);
        if (!reason.empty())
            return false;
    }
    return true;
}

void RemoteServer::noteHeld(std::string const& folder, autorun::Held held) {
    std::lock_guard<std::mutex> hold(heldMutex_);
    held_[folder] = std::move(held);
}

std::optional<autorun::Held> RemoteServer::heldBefore(std::string const& folder) const {
    std::lock_guard<std::mutex> hold(heldMutex_);
    auto const it = held_.find(folder);
    if (it == held_.end())
        return std::nullopt;
    return it->second;
}

void RemoteServer::noteHeldChecks(CardPlaces const& card) {
    for (std::string const& dir : autorunDirs(card)) {
        autorun::Held held;
        if (autorun::holds(dir, held))
            noteHeld(dir, std::move(held));
    }
}

void RemoteServer::rebootRoute(int fd) {
    CardPlaces const card = cardPlaces();
    bool ok = !card.dir.empty();
    std::string reason = ok ? std::string() : "no card folder";
    for (std::string const& dir : autorunDirs(card)) {
        if (!ok)
            break;
        autorun::Held held;
        if (autorun::holds(dir, held)) {
            noteHeld(dir, std::move(held));
            continue;
        }
        std::optional<autorun::Held> const checked = heldBefore(dir);
        std::string const why = autorun::fault(dir, checked ? &*checked : nullptr);
        ok = why.empty();  // put right while it was looked at
        if (!ok)
            reason = dir + ": " + why;
    }
    if (!ok) {
        reply(fd, 409, "text/plain", "not rebooting: " + reason + " - the unit would start stock\n");
        return;
    }
    // A reboot would cut a running save short: the main loop names the work
    // that the power key would wait for, or nothing, and then starts no new
    // save until told that this reboot did not go.
    static std::atomic<std::uint64_t> serial{0};
    std::string const token = std::to_string(serial.fetch_add(1) + 1);
    // Every way out but a reboot on its way, or a refusal that held nothing,
    // calls the hold off, a throw included: an answer that comes late still
    // closes the main loop to saves.
    struct CallOff {
        RemoteServer& server;
        std::string const& token;
        bool due = true;
        ~CallOff() {
            if (!due)
                return;
            try {
                auto off = std::make_shared<Job>();
                off->kind = Job::Kind::RebootOff;
                off->arg = token;
                server.queue(std::move(off));
            } catch (...) {
                // The main loop lets go of the hold after its bound.
            }
        }
    } callOff{*this, token};
    Answer const busy = ask(Job::Kind::Reboot, token, settings_.rebootWaitMs);
    if (!busy.answered()) {
        reply(fd, 503, "text/plain", "reboot: " + busy.failure + "\n");
        return;
    }
    if (!busy.text.empty()) {
        callOff.due = false;
        reply(fd, 409, "text/plain", "not rebooting: " + busy.text + " - try again when it has ended\n");
        return;
    }
    reply(fd, 200, "text/plain", "rebooting\n");
    ::shutdown(fd, SHUT_RDWR);
    callOff.due = !settings_.reboot || !settings_.reboot();
}

}  // namespace orvl
