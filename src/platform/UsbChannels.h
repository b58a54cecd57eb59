#pragma once
// The unit's USB gadget in configfs: its UAC2 audio form (stock stereo or
// sixteen channels), the identity that goes with it, whether a computer has
// configured it, the controller's interrupt threads, and the guard process
// that puts the stock form back when the program ends. Every path goes under
// the root prefix (platform/SysRoot.h). Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvl::usbch {

struct Config {
    std::uint32_t chmask = 0;     // playback channel mask
    std::int32_t ssize = 0;       // sample size in bytes
    std::uint32_t reqNumber = 0;  // USB requests
    std::int32_t terminalType = 0;  // capture terminal type; 0: left unwritten
};

inline constexpr Config kStockStereo{3, 4, 8, 0x201};
inline constexpr Config kSixteen{0xFFFF, 4, 16, 0x603};

inline constexpr std::array<char const*, 3> kFunctions{"uac2.audio", "ncm.network", "midi.midi"};
inline constexpr char const* kGadget = "/sys/kernel/config/usb_gadget/ac50";
inline constexpr char const* kConfig = "/sys/kernel/config/usb_gadget/ac50/configs/c.1";
inline constexpr char const* kSerialSuffix = "-ORVELINLN";

// The first line of a file without its newline; empty when unreadable.
std::string readLine(std::string const& path);
// Opens write-only (never creates), writes value and "\n" in one write; true
// when every byte went. On failure errno says why.
bool writeStr(std::string const& path, std::string const& value);

unsigned mask();  // 0: no USB audio function
Config current();
bool ourIdentity();
void setIdentityFor(unsigned chmask);
bool relinkWith(Config const& config, std::vector<std::string> const& links, std::string& error);
bool setConfig(Config const& config, std::string& error);
bool hostConfigured();
bool hostAddrLocal();
void boostUsbIrq();

// The guard: a separate process (this program started again in its guard
// mode) that restores the stock form when the program ends, unless "R" was
// written to guardFd() first.
void startGuard();
int& guardFd();
// Writes the "R" that keeps the gadget as it is for a program that starts
// again (the reload). False without a guard, or when the guard is gone and
// the write fails (EPIPE, with SIGPIPE ignored).
bool tellGuardReload();

// The stock form in full: what the guard leaves alone.
bool isStock();

}  // namespace orvl::usbch
