#pragma once
// Holds a preview or resample render at its memory check, so a test acts while the render
// is known to be under way: the render thread waits there until the test
// opens the gate or the render's cancel flag is set. Other threads (the
// test's own) get the machine's figure at once. Make the gate before the
// screens it holds and let it go after them.

#include <atomic>
#include <thread>

#include "platform/SystemProbes.h"

namespace orvl::test {

class PreviewGate {
public:
    PreviewGate() : tester_(std::this_thread::get_id()) {
        mem::freeHook() = [this] {
            if (std::this_thread::get_id() == tester_)
                return mem::kUnknown;
            entered_.store(true, std::memory_order_release);
            for (;;) {
                if (open_.load(std::memory_order_acquire))
                    return figure_.load(std::memory_order_relaxed);
                std::atomic<bool> const* cancel = cancel_.load(std::memory_order_acquire);
                if (cancel && cancel->load(std::memory_order_acquire)) {
                    cancelled_.store(true, std::memory_order_release);
                    return mem::kUnknown;
                }
                std::this_thread::yield();
            }
        };
    }
    ~PreviewGate() { mem::freeHook() = nullptr; }
    PreviewGate(PreviewGate const&) = delete;
    PreviewGate& operator=(PreviewGate const&) = delete;

    // The render's cancel flag that lets it through.
    void watch(std::atomic<bool> const& cancel) { cancel_.store(&cancel, std::memory_order_release); }
    // Lets the render through with `figure` as the free memory it finds.
    void open(unsigned long figure = mem::kUnknown) {
        figure_.store(figure, std::memory_order_relaxed);
        open_.store(true, std::memory_order_release);
    }
    bool entered() const { return entered_.load(std::memory_order_acquire); }
    // The render went on because it was cancelled.
    bool sawCancel() const { return cancelled_.load(std::memory_order_acquire); }

private:
    std::thread::id tester_;
    std::atomic<std::atomic<bool> const*> cancel_{nullptr};
    std::atomic<unsigned long> figure_{mem::kUnknown};
    std::atomic<bool> open_{false};
    std::atomic<bool> entered_{false};
    std::atomic<bool> cancelled_{false};
};

// A figure of free memory that every thread gets, for the render's memory check.
class FreeMemory {
public:
    explicit FreeMemory(unsigned long bytes) {
        mem::freeHook() = [bytes] { return bytes + mem::kReserve; };
    }
    ~FreeMemory() { mem::freeHook() = nullptr; }
    FreeMemory(FreeMemory const&) = delete;
    FreeMemory& operator=(FreeMemory const&) = delete;
};

}  // namespace orvl::test
