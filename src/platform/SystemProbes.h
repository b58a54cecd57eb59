#pragma once
// Probes of the running system: memory the program may still take for audio,
// per-core CPU times, and the core number of the calling audio thread.

#include <array>
#include <cstdint>
#include <functional>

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

// The core the calling thread renders on: 0 the audio thread, 1 and 2 the
// audio workers, -1 any other thread (its work is not timed).
inline thread_local int tCore = -1;
}  // namespace res

}  // namespace orvl
