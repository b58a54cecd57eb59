#pragma once
// Time as the program reads it: the steady clock, in microseconds and
// milliseconds. Code that keeps time takes a Clock so tests can drive it.

#include <chrono>
#include <cstdint>

namespace orvl {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t nowMicros() const = 0;
    std::uint64_t nowMillis() const { return nowMicros() / 1000; }
};

class SteadyClock final : public Clock {
public:
    std::uint64_t nowMicros() const override {
        auto const since = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
    }
};

// The process's steady clock.
inline Clock const& steadyClock() {
    static SteadyClock const clock;
    return clock;
}

}  // namespace orvl
