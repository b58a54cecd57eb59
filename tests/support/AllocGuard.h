#pragma once
// Counts heap allocations made on the current thread while a guard lives, so
// a test can show that a block of audio-path code allocates nothing:
//
//     orvl::test::AllocGuard guard;
//     sequencer.process(256, 48000, sink);
//     EXPECT_EQ(guard.count(), 0u);

#include <cstddef>

namespace orvl::test {

class AllocGuard {
public:
    AllocGuard();
    ~AllocGuard();
    AllocGuard(AllocGuard const&) = delete;
    AllocGuard& operator=(AllocGuard const&) = delete;

    // Allocations on this thread since the guard was made.
    std::size_t count() const;

private:
    std::size_t start_;
    AllocGuard* outer_;
};

}  // namespace orvl::test
