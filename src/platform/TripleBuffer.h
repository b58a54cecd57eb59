#pragma once
// The newest of a stream of values from one writer thread to one reader
// thread: the writer fills its own slot and swaps it in, the reader swaps out
// the freshest; neither waits, allocates or takes a lock.

#include <array>
#include <atomic>
#include <cstdint>

namespace orvl {

template <class T>
class TripleBuffer {
public:
    // Writer: the slot to fill; publish() makes it the newest.
    T& back() { return slots_[writer_]; }
    void publish() { writer_ = state_.exchange(writer_ | kFresh, std::memory_order_acq_rel) & kIndex; }
    // Reader: the newest value into out when one was published since the last take; false otherwise.
    bool take(T& out) {
        if (!(state_.load(std::memory_order_acquire) & kFresh))
            return false;
        std::uint32_t const prev = state_.exchange(reader_, std::memory_order_acq_rel);
        reader_ = prev & kIndex;
        out = slots_[reader_];
        return true;
    }

private:
    static constexpr std::uint32_t kFresh = 4;  // the middle slot holds a value not taken yet
    static constexpr std::uint32_t kIndex = 3;
    std::array<T, 3> slots_{};
    std::uint32_t writer_ = 0;
    std::uint32_t reader_ = 1;
    std::atomic<std::uint32_t> state_{2};  // the middle slot's index and kFresh
};

}  // namespace orvl
