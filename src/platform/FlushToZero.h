#pragma once
// Denormals flushed to zero for the life of the object, at every audio entry
// (plug-in process calls, the engine's pass, worker jobs) and in DSP tests and
// benchmarks, so both machines agree on where tiny values become zero and no
// filter tail drops into the slow denormal path. FZ on AArch64; FTZ and DAZ
// on x86_64. The previous control word comes back on destruction.

#include <cstdint>

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace orvl {

class ScopedFlushToZero {
public:
    ScopedFlushToZero() noexcept : saved_(read()) { write(saved_ | kBits); }
    ~ScopedFlushToZero() { write(saved_); }
    ScopedFlushToZero(ScopedFlushToZero const&) = delete;
    ScopedFlushToZero& operator=(ScopedFlushToZero const&) = delete;

    // True when the calling thread flushes denormals now.
    static bool active() noexcept { return (read() & kBits) == kBits; }

private:
#if defined(__aarch64__)
    static constexpr std::uint64_t kBits = std::uint64_t{1} << 24;  // FPCR.FZ
    static std::uint64_t read() noexcept {
        std::uint64_t v;
        asm volatile("mrs %0, fpcr" : "=r"(v));
        return v;
    }
    static void write(std::uint64_t v) noexcept { asm volatile("msr fpcr, %0" : : "r"(v)); }
#elif defined(__x86_64__) || defined(_M_X64)
    static constexpr std::uint64_t kBits = 0x8040;  // MXCSR.FTZ | MXCSR.DAZ
    static std::uint64_t read() noexcept { return _mm_getcsr(); }
    static void write(std::uint64_t v) noexcept { _mm_setcsr(static_cast<unsigned>(v)); }
#else
    // Other machines keep their default; the unit and the build machines are covered above.
    static constexpr std::uint64_t kBits = 0;
    static std::uint64_t read() noexcept { return 0; }
    static void write(std::uint64_t) noexcept {}
#endif
    std::uint64_t saved_;
};

}  // namespace orvl
