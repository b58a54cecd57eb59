#pragma once
// A fixed ring between one producer thread and one consumer thread. The slots
// are allocated once, with the ring; pushing and draining allocate nothing and
// take no lock, so either side may be the audio thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace orvl {

template <class T, std::uint32_t N>
class SpscRing {
    static_assert(N > 0 && (N & (N - 1)) == 0, "the indices wrap around: N is a power of two");

public:
    static constexpr std::uint32_t kSlots = N;

    // Producer: the next free slot, or null while the ring is full; publish() hands it over.
    T* claim() {
        std::uint32_t const w = write_.load(std::memory_order_relaxed);
        if (w - read_.load(std::memory_order_acquire) > N - 1)
            return nullptr;
        return &(*slots_)[w % N];
    }
    void publish() { write_.store(write_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    bool push(T const& item) {
        T* slot = claim();
        if (!slot)
            return false;
        *slot = item;
        publish();
        return true;
    }
    // Producer: a push that found the ring full, for the consumer to report.
    void countDrop() { dropped_.fetch_add(1, std::memory_order_relaxed); }
    std::uint32_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

    // Consumer: f on each item there on entry, in its slot; the slots go back together at the end.
    template <class F>
    void drain(F&& f) {
        std::uint32_t const w = write_.load(std::memory_order_acquire);
        std::uint32_t r = read_.load(std::memory_order_relaxed);
        for (; r != w; ++r)
            f(static_cast<T const&>((*slots_)[r % N]));
        read_.store(r, std::memory_order_release);
    }
    // Consumer: f on a copy of each item there on entry, its slot handed back before f runs.
    template <class F>
    void drainCopies(F&& f) {
        std::uint32_t r = read_.load(std::memory_order_relaxed);
        std::uint32_t const w = write_.load(std::memory_order_acquire);
        for (; r != w; ++r) {
            T item = (*slots_)[r % N];
            read_.store(r + 1, std::memory_order_release);
            f(item);
        }
    }
    // Consumer: the oldest item, its slot handed back; false when the ring is empty.
    bool pop(T& out) {
        std::uint32_t const r = read_.load(std::memory_order_relaxed);
        if (r == write_.load(std::memory_order_acquire))
            return false;
        out = (*slots_)[r % N];
        read_.store(r + 1, std::memory_order_release);
        return true;
    }
    // Consumer: everything waiting is dropped unread.
    void discard() { read_.store(write_.load(std::memory_order_acquire), std::memory_order_release); }
    bool empty() const { return read_.load(std::memory_order_acquire) == write_.load(std::memory_order_acquire); }

private:
    std::unique_ptr<std::array<T, N>> slots_ = std::make_unique<std::array<T, N>>();
    std::atomic<std::uint32_t> write_{0};
    std::atomic<std::uint32_t> read_{0};
    std::atomic<std::uint32_t> dropped_{0};
};

}  // namespace orvl
