/*
 * Lends the SD card to a computer over USB and takes it back. start() runs enable() on a worker
 * thread, which finds the device, unmounts it, switches the USB gadget and writes the device into
 * the LUN file. The flags wasMounted, switched and lunSet record how far that came, and disable()
 * undoes just those steps. stop() does so on a new worker, finish() on the calling thread; both
 * join the earlier worker first, so the flags have one user at a time. The atomic state tells the
 * outside where things stand.
 */
#include "screens/browse/SdAccess.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Log.h"
#include "platform/SysRoot.h"
#include "settings/Storage.h"

extern char** environ;

namespace orvl::usb_msc {

namespace {

int systemUnmount(char const* target) {
    // With another system root set, the real mounts are left alone and the call fails like a
    // refused umount.
    if (!sys::root().empty()) {
        errno = EPERM;
        return -1;
    }
    return ::umount(target);
}

// Replaces the text of an existing file (configfs attributes are never created).
bool writeWhole(std::string const& path, std::string const& text) {
    int const fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        ssize_t const n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    // The descriptor is closed on failure as well, and an error from close counts as a failed
    // write.
    return ::close(fd) == 0 && ok;
}

bool exists(std::string const& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// The reference lets a caller put another function in place. It must set errno when it fails,
// because enable() reads it to choose the message.
Unmount& unmountHook() {
    static Unmount hook = systemUnmount;
    return hook;
}

// Runs a tool and waits for it. Gives its exit code, or -1 when there is nothing to run, it cannot
// be started or a signal ended it.
int run(std::vector<std::string> const& args) {
    if (args.empty() || args.front().empty())
        return -1;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto const& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The program ignores SIGPIPE; the tool it starts gets the default back.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int const spawned = ::posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0)
        return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool findMountIn(std::string const& mountsFile, std::string const& mountPoint, MountRecord& out) {
    std::FILE* f = std::fopen(mountsFile.c_str(), "re");
    if (!f)
        return false;
    // Record by record, so that one odd line cannot shift the fields of the next.
    char* line = nullptr;
    std::size_t capacity = 0;
    bool found = false;
    // Each buffer has one byte more than its sscanf width, for the closing null.
    char device[512], point[512], type[64], options[512];
    while (!found && ::getline(&line, &capacity, f) >= 0) {
        if (std::sscanf(line, "%511s %511s %63s %511s", device, point, type, options) != 4)
            continue;
        // The mount table writes a space in a path as \040, so the field is decoded before it is
        // compared.
        if (storage::decodeMountEscapes(point) != mountPoint)
            continue;
        out.device = storage::decodeMountEscapes(device);
        out.mountPoint = mountPoint;
        out.fsType = type;
        out.options = options;
        found = true;
    }
    std::free(line);
    std::fclose(f);
    return found;
}

bool findMount(std::string const& mountPoint, MountRecord& out) {
    return findMountIn(sys::path(kMounts), mountPoint, out);
}

void SdAccess::start() {
    int expected = idle;
    // Only an idle object starts; a second call while the card is lent or on its way changes
    // nothing.
    if (!state.compare_exchange_strong(expected, preparing))
        return;
    // A worker that has finished is still joinable, and assigning over a joinable thread would end
    // the program.
    if (thread.joinable())
        thread.join();
    thread = std::thread([this] { enable(); });
}

void SdAccess::stop() {
    // Set before anything else: moveOn() leaves only the preparing state, so an enable() still
    // running can no longer report the card as lent.
    state.store(takingBack);
    // The new worker takes over the old one and waits for it, so the caller does not block and
    // disable() never overlaps enable().
    std::thread previous = std::move(thread);
    thread = std::thread([this, previous = std::move(previous)]() mutable {
        if (previous.joinable())
            previous.join();
        if (disable()) {
            state.store(idle);
            return;
        }
        {
            std::lock_guard lock(mutex);
            message = kNotBack;
        }
        state.store(failed);  // the screen stays to say so; its EXIT has nothing left to undo
    });
}

void SdAccess::finish() {
    if (thread.joinable())
        thread.join();
    // A failed enable() may have stopped halfway, with the card unmounted for instance, so every
    // state but idle is undone. Steps already undone are skipped by their flags.
    if (state.load() != idle) {
        disable();
        state.store(idle);
    }
}

std::string SdAccess::messageNow() const {
    std::lock_guard lock(mutex);
    return message;
}

void SdAccess::moveOn(int to) {
    int expected = preparing;
    state.compare_exchange_strong(expected, to);
}

void SdAccess::fail(char const* text) {
    {
        std::lock_guard lock(mutex);
        // The text is stored before the state changes, so whoever sees failed finds the message
        // ready.
        message = text;
    }
    moveOn(failed);
}

void SdAccess::enable() {
    std::string device;
    char resolved[PATH_MAX];
    if (::realpath(sys::path(kCardByPath).c_str(), resolved) != nullptr)
        device = resolved;
    else if (exists(sys::path(kCardFallback)))
        device = sys::path(kCardFallback);
    else
        return fail("No SD card found");

    // The record is read before unmounting, since disable() needs its type and options to mount
    // the card the same way again.
    bool const mounted = findMount(mountPoint, mount);
    wasMounted.store(mounted);
    if (mounted && unmountHook()(mountPoint.c_str()) != 0) {
        // errno is saved before other calls can change it. The card is still mounted here, so the
        // flag is cleared and disable() will not mount it twice.
        int const error = errno;
        wasMounted.store(false);
        return fail(error == EBUSY ? "SD card is in use" : "Could not unmount SD card");
    }

    switched = run({kGadgetTool, "switch", "sd-access"}) == 0;
    if (!switched)
        return fail("USB switch failed");

    std::string const lun = sys::path(kLunFile);
    // The LUN file may appear some time after the switch, so it is awaited for at most lunChecks
    // pauses. If it never comes, the write below fails.
    for (int i = 0; i < lunChecks && !exists(lun); ++i)
        std::this_thread::sleep_for(lunGap);
    if (!writeWhole(lun, device))
        return fail("USB drive not available");
    lunSet = true;
    moveOn(lent);
}

bool SdAccess::disable() {
    bool back = true;
    // Undone in reverse order: the computer loses the card before it is mounted here, so the two
    // do not use its file system at once. The lone newline clears the device from the LUN file.
    if (lunSet) {
        writeWhole(sys::path(kLunFile), "\n");
        lunSet = false;
    }
    if (switched) {
        run({kGadgetTool, "switch", ""});
        switched = false;
    }
    if (wasMounted.load()) {
        if (::mkdir(mountPoint.c_str(), 0755) != 0 && errno != EEXIST)
            logLine("sd access: cannot make %s: %s", mountPoint.c_str(), std::strerror(errno));
        if (run({"mount", "-t", mount.fsType, "-o", mount.options, mount.device, mountPoint}) != 0) {
            logLine("sd access: cannot mount %s on %s again", mount.device.c_str(), mountPoint.c_str());
            back = false;
        }
        // Cleared even when mounting failed, so a later finish() does not try again.
        wasMounted.store(false);
    }
    return back;
}

}  // namespace orvl::usb_msc
