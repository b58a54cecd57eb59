#pragma once
// A clock that moves only when the test says so; one thread may move it while
// others read it.

#include <atomic>

#include "platform/Clock.h"

namespace orvl::test {

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint64_t startMicros = 1'000'000) : now_(startMicros) {}
    std::uint64_t nowMicros() const override { return now_.load(std::memory_order_acquire); }
    void advanceMicros(std::uint64_t us) { now_.fetch_add(us, std::memory_order_acq_rel); }
    void advanceMillis(std::uint64_t ms) { advanceMicros(ms * 1000); }
    void setMicros(std::uint64_t us) { now_.store(us, std::memory_order_release); }

private:
    std::atomic<std::uint64_t> now_;
};

}  // namespace orvl::test
