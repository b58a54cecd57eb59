#pragma once
// Lending the unit's SD card to a computer as a USB drive: the card is
// unmounted here, the gadget switched to its mass-storage form by the stock
// system's tool and the block device handed to LUN 0; taking it back undoes
// exactly the steps that were done and mounts the card again. The work runs
// on threads of its own; the screen reads `state` atomically and `message`
// under `mutex`. Every system path goes under the root prefix
// (platform/SysRoot.h); the tools are found through the search path.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvl::usb_msc {

inline constexpr char const* kCardByPath = "/dev/disk/by-path/platform-fe2b0000.mmc";
inline constexpr char const* kCardFallback = "/dev/mmcblk1";
inline constexpr char const* kLunFile = "/sys/kernel/config/usb_gadget/ac50/functions/mass_storage.block/lun.0/file";
inline constexpr char const* kBusyMarker = "/run/orvelin/sd-busy";
inline constexpr char const* kMounts = "/proc/mounts";
inline constexpr char const* kGadgetTool = "az0x-usb-gadget";
// The taking back's failure, shown as the lending's own are.
inline constexpr char const* kNotBack = "Could not mount SD card";

struct MountRecord {
    std::string device;
    std::string mountPoint;
    std::string fsType;
    std::string options;
};

// Starts args[0] through the search path with this environment and waits:
// its exit status, or -1 when it cannot start, the wait fails or a signal ended it.
int run(std::vector<std::string> const& args);

// The first record of the mount table whose mount point, unescaped, is
// mountPoint. findMount reads the system's table.
bool findMount(std::string const& mountPoint, MountRecord& out);
bool findMountIn(std::string const& mountsFile, std::string const& mountPoint, MountRecord& out);

// The unmount call: 0, or -1 with errno set. With a root prefix the mount
// table is a fixture, so by default nothing reaches the kernel and the
// unmount is refused (EPERM). Replaceable so that tests answer for it.
using Unmount = int (*)(char const* target);
Unmount& unmountHook();

class SdAccess {
public:
    enum State : int { idle = 0, preparing = 1, lent = 2, takingBack = 3, failed = 4 };

    explicit SdAccess(std::string cardMountPoint) : mountPoint(std::move(cardMountPoint)) {}
    ~SdAccess() { finish(); }
    SdAccess(SdAccess const&) = delete;
    SdAccess& operator=(SdAccess const&) = delete;

    // Idle only: preparing, with enable on `thread`.
    void start();
    // Taking back: a new `thread` waits for the previous one, runs disable,
    // then idle (failed, with kNotBack, when the card is not mounted again).
    void stop();
    void enable();
    // False when the card was mounted before and is not mounted again.
    bool disable();
    // Joins `thread`; undoes what is still done unless idle, and is idle then.
    void finish();
    std::string messageNow() const;

    std::string mountPoint;
    std::atomic<int> state{idle};
    mutable std::mutex mutex;
    std::string message;
    std::thread thread;
    MountRecord mount;
    std::atomic<bool> wasMounted{false};
    bool switched = false;
    bool lunSet = false;

    // How long enable waits for the gadget's LUN to appear.
    int lunChecks = 100;
    std::chrono::milliseconds lunGap{200};

private:
    void fail(char const* text);
    void moveOn(int to);
};

}  // namespace orvl::usb_msc
