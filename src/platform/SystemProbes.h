#pragma once
// Probes of the running system: memory the program may still take for audio,
// per-core CPU times, memory by owner, the processor temperature, free space,
// and the core number of the calling audio thread. The system files are read
// under the root prefix (sys::path), so fixture trees give exact figures.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace orvl {

namespace mem {
// The figure that stands for "could not be read": callers comparing a need
// against it go ahead.
inline constexpr unsigned long kUnknown = 0x3fffffffffffffffUL;
// Memory kept for the system, never offered to audio.
inline constexpr unsigned long kReserve = 0x9600000UL;  // 150 MiB

// Bytes left for audio: the kernel's MemAvailable less the reserve, 0 below it.
unsigned long available();
// The same from a meminfo-style file.
unsigned long availableFrom(char const* path);
// When set, its figure replaces the kernel's (running the memory checks off the device).
std::function<unsigned long()>& freeHook();
}  // namespace mem

namespace res {
struct CpuTimes {
    std::array<std::uint64_t, 4> busy{};   // clock ticks: total minus idle minus iowait
    std::array<std::uint64_t, 4> total{};  // user..steal
    bool valid = false;                    // at least one core line was read
};

CpuTimes cpuTimes();
CpuTimes cpuTimesFrom(char const* path);

// Memory in bytes by owner. samples, plugins and app split the resident size
// in that order (each at most what is left); other is the rest of what is in
// use; all zero when the system total cannot be read.
struct Memory {
    std::uint64_t total = 0;
    std::uint64_t samples = 0;
    std::uint64_t plugins = 0;
    std::uint64_t app = 0;    // the rest of this process
    std::uint64_t other = 0;  // other processes
    std::uint64_t available = 0;

    bool operator==(Memory const&) const = default;
};
// From "/proc/meminfo" and "/proc/self/statm", given the bytes of sample
// audio the program holds and those plug-ins took.
Memory memory(std::uint64_t sampleBytes, std::int64_t pluginBytes);
// Whole degrees Celsius of thermal zone 0 (thousandths rounded half up), -1 when unreadable.
int temperature();
// The bytes an unprivileged writer may still put on the filesystem of path; false on an error.
bool freeBytes(std::string const& path, std::uint64_t& bytes);

// The core the calling thread renders on: 0 the audio thread, 1 and 2 the
// audio workers, -1 any other thread (its work is not timed).
inline thread_local int tCore = -1;

// What the engine's audio load and the plug-in host share per audio core:
// the effects' seconds the host counts during a pass (the load takes them
// when it folds the pass) and the overloaded request the load raises when a
// core stays over its limit, which the host's guard takes by stopping one
// instance. Here because the host is below the engine.
struct CoreShare {
    std::atomic<double> fxSeconds{0.0};
    std::atomic<int> overloaded{0};
};
inline constexpr int kAudioCores = 3;
// The core's figures; `core` is 0 to kAudioCores - 1.
inline CoreShare& coreShare(int core) {
    static CoreShare cores[kAudioCores];
    return cores[static_cast<unsigned>(core) % kAudioCores];
}
// The load's windows so far: a CPU share measured more than two windows ago is stale.
inline std::atomic<std::int32_t>& loadWindows() {
    static std::atomic<std::int32_t> windows{0};
    return windows;
}
}  // namespace res

}  // namespace orvl
