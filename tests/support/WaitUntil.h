#pragma once
// Waiting in a test for what another thread or process does: poll the
// condition until it holds. The deadline is only a last guard that turns a
// hang into a failure; it lies far beyond what a machine loaded many times
// over needs, and no test asserts on the time a wait took.

#include <chrono>
#include <thread>

namespace orvl::test {

// Beyond any honest wait, and inside the test runner's own time-out (600 s).
inline constexpr std::chrono::seconds kLastGuard{300};

// Runs step() and then polls done(), a millisecond apart, until done() holds
// or the last guard has passed; whether it held.
template <class Done, class Step>
bool waitUntil(Done&& done, Step&& step) {
    auto const until = std::chrono::steady_clock::now() + kLastGuard;
    for (;;) {
        step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

template <class Done>
bool waitUntil(Done&& done) {
    return waitUntil(done, [] {});
}

}  // namespace orvl::test
