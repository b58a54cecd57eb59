/*
 * Reads and changes the USB gadget's audio channel setup through its configfs files, together with
 * the names the computer sees. setConfig() does a change in a fixed order: unbind the device, take
 * the function links away, write the attributes, link again, bind again, with a way back to the
 * old setup if a step fails. startGuard() starts this same program again as a small watcher that
 * waits on a pipe. When the pipe ends, the watcher restores stock stereo through setConfig(),
 * unless tellGuardReload() was called or the setup is already stock.
 */
#include "platform/UsbChannels.h"

#include "platform/Log.h"
#include "platform/SysRoot.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace orvl::usbch {

namespace {

// Holds the guard's pipe descriptor as decimal digits; its presence is what turns a starting
// process into the guard.
constexpr char const* kGuardEnv = "ORVL_USB_GUARD";
constexpr int kGuardReadFd = 3;  // where the guard finds its pipe after exec

std::string gadget(char const* rel) { return sys::path(kGadget) + rel; }
std::string audioAttr(char const* name) { return gadget("/functions/uac2.audio/") + name; }
std::string linkPath(std::string const& name) { return sys::path(kConfig) + "/" + name; }
// errno 0 would read as "Success", so it is reported as an I/O error.
std::string errorText() { return std::strerror(errno != 0 ? errno : EIO); }

unsigned parseNumber(std::string const& text) {
    // Base 0 takes decimal and "0x" forms: "0x201" and "513" both give 513. An unreadable file
    // arrives as empty text and gives 0.
    return text.empty() ? 0u : static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 0));
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isLink(std::string const& path) {
    struct stat st {};
    // lstat looks at the link itself, so one whose target is gone still counts.
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool allDigits(char const* s) {
    if (*s == '\0')
        return false;
    for (; *s != '\0'; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// The parent pid from /proc/<pid>/stat ("pid (comm) state ppid ..."); the
// name may hold blanks and brackets, so read after the last ')'. -1 unknown.
long parentPid(std::string const& statPath) {
    int fd = ::open(statPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char buf[512];
    ssize_t const n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    buf[n] = '\0';
    char const* close = std::strrchr(buf, ')');
    char state = 0;
    long ppid = -1;
    // "57 (irq/57-dwc3) S 2 ..." gives 2.
    if (close == nullptr || std::sscanf(close + 1, " %c %ld", &state, &ppid) != 2)
        return -1;
    return ppid;
}

std::vector<std::string> collectLinks() {
    std::vector<std::string> links;
    // Known functions come first, in the order of kFunctions, then other links as the folder lists
    // them. relinkWith() links again in this order. Entries that aren't links are left out, so
    // they are never unlinked.
    for (char const* name : kFunctions)
        if (isLink(linkPath(name)))
            links.emplace_back(name);
    if (DIR* dir = ::opendir(sys::path(kConfig).c_str())) {
        while (dirent const* e = ::readdir(dir)) {
            std::string const name = e->d_name;
            if (name == "." || name == "..")
                continue;
            bool listed = false;
            for (auto const& l : links)
                listed = listed || l == name;
            if (!listed && isLink(linkPath(name)))
                links.push_back(name);
        }
        ::closedir(dir);
    }
    return links;
}

// The first octet of host_addr with the locally administered bit set (stock)
// or cleared; addresses too short or not starting with hex are left alone.
void markHostAddr(unsigned chmask) {
    std::string const path = gadget("/functions/ncm.network/host_addr");
    std::string addr = readLine(path);
    if (addr.size() < 17 || !isHex(addr[0]) || !isHex(addr[1]))
        return;
    // 17 characters are "xx:xx:xx:xx:xx:xx"; anything after them is dropped.
    addr.resize(17);
    unsigned octet = static_cast<unsigned>(std::strtoul(addr.substr(0, 2).c_str(), nullptr, 16));
    // With the stock mask 3, 08 becomes 0a; with another mask 0a becomes 08. hostAddrLocal() reads
    // this bit back.
    octet = chmask == 3 ? (octet | 0x02u) : (octet & ~0x02u);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", octet & 0xffu);
    addr[0] = hex[0];
    addr[1] = hex[1];
    writeStr(path, addr);
}

// Waits in read() until no process holds the pipe's write end, which covers a crash as well as a
// normal exit. An 'R' seen at any time before that is remembered and leaves the USB setup alone.
[[noreturn]] void runGuard(int fd) {
    bool reload = false;
    for (;;) {
        char c = 0;
        ssize_t const n = ::read(fd, &c, 1);
        if (n == 1) {
            reload = reload || c == 'R';
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;  // end of file: the program is gone
    }
    if (reload || isStock())
        ::_exit(0);
    std::string error;
    bool const ok = setConfig(kStockStereo, error);
    logLine("usb guard: the app ended; USB audio back to stereo for stock (%s)",
            ok ? "done" : error.c_str());
    std::fflush(stderr);
    ::_exit(0);  // nothing of the program it was started from runs here
}

// A process started as the guard becomes it before main, so none of the
// program's start-up (display, audio, threads) runs in it.
struct GuardEntry {
    // Runs while statics are being initialised, in an order against other source files that the
    // language leaves open. What runGuard() uses must therefore not rely on another file's dynamic
    // initialisation. A value that isn't all digits is ignored and the program starts normally.
    GuardEntry() {
        char const* v = std::getenv(kGuardEnv);
        if (v == nullptr || !allDigits(v))
            return;
        int const fd = std::atoi(v);
        ::unsetenv(kGuardEnv);
        runGuard(fd);
    }
};
GuardEntry const guardEntry;

}  // namespace

// A file that can't be opened and an empty first line both give "", so callers can't tell them
// apart.
std::string readLine(std::string const& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // One bounded read: a device file that never ends must not hang us.
    char buf[4096];
    std::size_t got = 0;
    // Joins short reads until a newline, the end of the file or a full buffer; a longer line is
    // cut at 4096 bytes.
    while (got < sizeof buf) {
        ssize_t const n = ::read(fd, buf + got, sizeof buf - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
        if (std::memchr(buf, '\n', got) != nullptr)
            break;
    }
    ::close(fd);
    std::string line(buf, got);
    std::size_t const end = line.find('\n');
    if (end != std::string::npos)
        line.resize(end);
    return line;
}

bool writeStr(std::string const& path, std::string const& value) {
    // O_TRUNC as a shell's "echo >" does: kernel attributes ignore it, plain files need it.
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string const text = value + "\n";
    // The text goes out in one write, since a kernel attribute takes each write as a complete
    // value; a short write is therefore an error, not something to continue. The result is kept
    // over close(), which may change errno, because callers build their message from errno.
    errno = 0;
    ssize_t const n = ::write(fd, text.data(), text.size());
    int const writeErr = n < 0 ? errno : (static_cast<std::size_t>(n) == text.size() ? 0 : EIO);
    ::close(fd);
    errno = writeErr;
    return writeErr == 0;
}

unsigned mask() { return parseNumber(readLine(audioAttr("p_chmask"))); }

Config current() {
    Config c;
    c.chmask = parseNumber(readLine(audioAttr("p_chmask")));
    c.ssize = static_cast<std::int32_t>(parseNumber(readLine(audioAttr("p_ssize"))));
    c.reqNumber = parseNumber(readLine(audioAttr("req_number")));
    c.terminalType = static_cast<std::int32_t>(parseNumber(readLine(audioAttr("c_terminal_type"))));
    return c;
}

bool ourIdentity() {
    std::string const serial = readLine(gadget("/strings/0x409/serialnumber"));
    std::size_t const n = std::strlen(kSerialSuffix);
    // The serial must be longer than the suffix, so the suffix alone doesn't count as ours.
    return serial.size() > n && serial.compare(serial.size() - n, n, kSerialSuffix) == 0 &&
           readLine(gadget("/strings/0x409/product")) == "Orvelin";
}

void setIdentityFor(unsigned chmask) {
    std::string const serialPath = gadget("/strings/0x409/serialnumber");
    std::string const serial = readLine(serialPath);
    // Keeps the part before the first '-', or the whole serial when there is none: "AB12-x" gives
    // "AB12". An empty result, as from an unreadable file, leaves the serial unwritten, but the
    // product name is still set.
    std::string const base = serial.substr(0, serial.find('-'));
    if (!base.empty())
        writeStr(serialPath, chmask == 3 ? base : base + kSerialSuffix);
    writeStr(gadget("/strings/0x409/product"), chmask == 3 ? "MPC Sample" : "Orvelin");
}

// Expects the device to be unbound, as setConfig() leaves it. The links go first because the audio
// function refuses attribute changes while it is linked into a configuration.
bool relinkWith(Config const& config, std::vector<std::string> const& links, std::string& error) {
    bool ok = true;
    for (auto const& name : links) {
        // A link already gone is fine. After a first failure the loop still tries the rest, but
        // keeps the first message.
        if (::unlink(linkPath(name).c_str()) != 0 && errno != ENOENT && ok) {
            error = "unlink " + name + ": " + errorText();
            ok = false;
        }
    }
    if (ok) {
        if (!writeStr(audioAttr("p_chmask"), std::to_string(config.chmask))) {
            error = "p_chmask: " + errorText();
            ok = false;
        } else if (!writeStr(audioAttr("p_ssize"), std::to_string(config.ssize))) {
            error = "p_ssize: " + errorText();
            ok = false;
        } else {
            char const* name = config.chmask == 3 ? "MPC Sample Audio" : "Orvelin Audio";
            // The results of these writes are not checked: unlike the mask and sample size, a
            // refusal here doesn't fail the change.
            writeStr(audioAttr("function_name"), name);
            writeStr(audioAttr("if_ctrl_name"), name);
            writeStr(audioAttr("req_number"), std::to_string(config.reqNumber));
            // 0 means the terminal type could not be read, so it is not written back.
            if (config.terminalType != 0)
                writeStr(audioAttr("c_terminal_type"), std::to_string(config.terminalType));
            markHostAddr(config.chmask);
        }
    }
    // Runs after a failure too, so that the gadget gets its functions back. A link that was never
    // removed gives EEXIST, which is fine. A failure here replaces an earlier message.
    for (auto const& name : links) {
        std::string const target = gadget("/functions/") + name;
        if (::symlink(target.c_str(), linkPath(name).c_str()) != 0 && errno != EEXIST) {
            error = "link " + name + ": " + errorText();
            ok = false;
        }
    }
    return ok;
}

bool setConfig(Config const& config, std::string& error) {
    std::string const udcPath = gadget("/UDC");
    // The controller's name must be read before unbinding clears it: writing it back is what binds
    // the gadget again.
    std::string const udc = readLine(udcPath);
    if (udc.empty()) {
        error = "the USB device isn't bound";
        return false;
    }
    // The old values and the list of links must be taken now; once relinkWith() has removed the
    // links, the folder no longer shows what to restore.
    Config const before = current();
    std::vector<std::string> const links = collectLinks();
    // An empty line written to UDC unbinds the gadget. From here on, each way out tries to bind it
    // again.
    if (!writeStr(udcPath, "")) {
        error = "unbind: " + errorText();
        return false;
    }
    // A mask that could not be read (0) names no identity to go back to:
    // the strings then stay as they are rather than turning into ours.
    auto restoreIdentity = [&] {
        if (before.chmask != 0)
            setIdentityFor(before.chmask);
    };
    std::string ignored;
    bool const ok = relinkWith(config, links, error);
    if (ok) {
        setIdentityFor(config.chmask);
    } else {
        // Goes back to the old values, then falls through to the bind below. Errors of the way
        // back go to ignored, so the caller sees the one that caused it.
        relinkWith(before, links, ignored);
        restoreIdentity();
    }
    // A successful bind returns ok, which is still false when the old setup was put back.
    if (writeStr(udcPath, udc))
        return ok;
    error = "bind: " + errorText();
    // The new setup would not bind: unbind, restore the old one and bind once more. That last bind
    // isn't checked; the result is false either way.
    writeStr(udcPath, "");
    relinkWith(before, links, ignored);
    restoreIdentity();
    writeStr(udcPath, udc);
    return false;
}

bool hostConfigured() {
    std::string const base = sys::path("/sys/class/udc");
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr)
        return false;
    bool configured = false;
    while (dirent const* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        // Once one controller is configured, || skips reading the state of the rest.
        configured = configured || readLine(base + "/" + e->d_name + "/state") == "configured";
    }
    ::closedir(dir);
    return configured;
}

bool hostAddrLocal() {
    std::string const addr = readLine(gadget("/functions/ncm.network/host_addr"));
    if (addr.size() < 17 || !isHex(addr[0]) || !isHex(addr[1]))
        return false;
    // "0a" gives true, "08" false.
    return (std::strtoul(addr.substr(0, 2).c_str(), nullptr, 16) & 0x02u) != 0;
}

void boostUsbIrq() {
    std::string const proc = sys::path("/proc");
    DIR* dir = ::opendir(proc.c_str());
    if (dir == nullptr)
        return;
    while (dirent const* e = ::readdir(dir)) {
        if (!allDigits(e->d_name))
            continue;
        std::string const pid = e->d_name;
        std::string const name = readLine(proc + "/" + pid + "/comm");
        // Matches names such as "irq/57-dwc3". A process that ended since the folder was read
        // gives an empty name and is skipped.
        if (name.rfind("irq/", 0) != 0 || name.find("dwc3") == std::string::npos)
            continue;
        // Any process may call itself "irq/..dwc3": only kernel threads (children of kthreadd) qualify.
        if (parentPid(proc + "/" + pid + "/stat") != 2)
            continue;
        // The change goes through the hook in sys, whose default refuses it under a root prefix;
        // the log line then says so.
        bool const granted = sys::setProcessScheduler(static_cast<pid_t>(std::atol(pid.c_str())), SCHED_FIFO, 75);
        logLine("usb channels: %s (pid %s) -> SCHED_FIFO %d%s", name.c_str(), pid.c_str(), 75,
                granted ? "" : " (refused)");
    }
    ::closedir(dir);
}

bool isStock() {
    Config const c = current();
    // A terminal type of 0, as an unreadable attribute gives, is accepted; the mask, sample size
    // and request count must match exactly.
    return c.chmask == 3 && c.ssize == 4 && c.reqNumber == 8 && (c.terminalType == 0x201 || c.terminalType == 0) &&
           readLine(gadget("/strings/0x409/product")) == "MPC Sample" &&
           readLine(gadget("/strings/0x409/serialnumber")).find('-') == std::string::npos;
}

// Must come before the program replaces itself or exits: the write end is close-on-exec, so an
// exec ends the pipe just as an exit does. If the guard has died, the write fails with EPIPE and
// gives false, provided SIGPIPE is ignored; otherwise the signal would end the program.
bool tellGuardReload() {
    int const fd = guardFd();
    if (fd < 0)
        return false;
    for (;;) {
        ssize_t const n = ::write(fd, "R", 1);
        if (n == 1)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// The write end of the guard's pipe, or -1 with no guard. Closing it tells the guard that the
// program has ended.
int& guardFd() {
    static int fd = -1;
    return fd;
}

void startGuard() {
    // A guard is already set up; a second call does nothing.
    if (guardFd() >= 0)
        return;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    // Everything the child needs is made here: between fork and exec it may
    // only make async-signal-safe calls (other threads may hold locks).
    std::vector<std::string> envText;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
        if (std::strncmp(*e, kGuardEnv, std::strlen(kGuardEnv)) != 0 || (*e)[std::strlen(kGuardEnv)] != '=')
            envText.emplace_back(*e);
    envText.push_back(std::string(kGuardEnv) + "=" + std::to_string(kGuardReadFd));
    // The pointers lead into envText's strings, so they are taken only after its last push_back:
    // growing the vector could move them.
    std::vector<char*> envp;
    for (auto& s : envText)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    char argv0[] = "orvelin-usb-guard";
    char* argv[] = {argv0, nullptr};

    pid_t const pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    if (pid == 0) {
        // dup2 gives a copy without close-on-exec, so it survives execve. If the pipe already sits
        // on 3, dup2 onto itself would keep the flag, so fcntl clears it instead.
        if (fds[0] != kGuardReadFd) {
            if (::dup2(fds[0], kGuardReadFd) < 0)
                ::_exit(127);
        } else if (::fcntl(kGuardReadFd, F_SETFD, 0) != 0) {
            ::_exit(127);
        }
        // The guard must hold no copy of the write end, or its read would never see the pipe end.
        // Closing 4 to 1023 also drops descriptors that lack close-on-exec.
        for (int fd = kGuardReadFd + 1; fd < 1024; ++fd)
            ::close(fd);
        ::setsid();
        ::execve("/proc/self/exe", argv, envp.data());
        ::_exit(127);
    }
    ::close(fds[0]);
    // Kept open for as long as the program runs.
    guardFd() = fds[1];  // close-on-exec from pipe2
}

}  // namespace orvl::usbch
