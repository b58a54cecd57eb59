#pragma once
// A clock that moves only when the test says so.

#include "platform/Clock.h"

namespace orvl::test {

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::uint64_t startMicros = 1'000'000) : now_(startMicros) {}
    std::uint64_t nowMicros() const override { return now_; }
    void advanceMicros(std::uint64_t us) { now_ += us; }
    void advanceMillis(std::uint64_t ms) { now_ += ms * 1000; }
    void setMicros(std::uint64_t us) { now_ = us; }

private:
    std::uint64_t now_;
};

}  // namespace orvl::test
