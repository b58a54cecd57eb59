#pragma once
// The two locks of the App. The UI lock serialises everything that reads or
// edits the UI's project; the engine mutex guards the engine's objects and is
// held by the audio thread for a whole pass, by the UI only for short swaps.
// Per-thread counters tell whether the project was edited during the
// outermost UI hold, so that its release can ask for a hand-off.

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/ThreadPolicy.h"

namespace orvl {

// Nesting depth of the UI lock on this thread.
inline thread_local std::uint32_t tUiDepth = 0;
// The project was edited during the current outermost hold.
inline thread_local bool tUiEdit = false;
// Open edit holds on this thread.
inline thread_local std::int32_t tEditOpen = 0;

// Recursive, with priority inheritance, so a UI thread holding it for a swap
// runs at the audio thread's priority until it lets go.
class EngineMutex {
public:
    EngineMutex();
    ~EngineMutex();
    EngineMutex(EngineMutex const&) = delete;
    EngineMutex& operator=(EngineMutex const&) = delete;
    void lock();
    void unlock();

private:
    pthread_mutex_t m_;
};

// Raises an atomic maximum; never lowers it.
inline void raiseMax(std::atomic<std::uint64_t>& max, std::uint64_t value) {
    std::uint64_t seen = max.load(std::memory_order_relaxed);
    while (value > seen && !max.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

struct AppLocks {
    static constexpr std::uint64_t kLongHoldUs = 2000;

    explicit AppLocks(Clock const& c) : clock(&c) {}

    std::recursive_mutex uiMutex;
    EngineMutex engineMutex;
    std::atomic<std::uint64_t> renderWaitMaxUs{0};
    std::atomic<std::uint64_t> longHolds{0};
    std::atomic<std::uint64_t> longHoldMaxUs{0};
    std::atomic<bool> edited{true};  // the first pass of the main loop hands the project over
    std::atomic<std::uint64_t> copies{0};
    std::atomic<std::uint64_t> copyMaxUs{0};
    std::atomic<std::uint64_t> swapMaxUs{0};
    Clock const* clock;

    // The UI lock as the guards take it: the one-time complaint on the audio
    // thread, the lock, the depth.
    void lockUi();
    // The outermost release of an edited hold asks for a hand-off.
    void unlockUi();
    // Audio-side engine-mutex holds: the wait goes into renderWaitMaxUs.
    void lockEngineTimed();
    // The locks' part of the audio thread's statistics line; takes the figures and starts them again.
    std::string takeReport();
};

// A UI-lock hold.
class AppReadLock {
public:
    explicit AppReadLock(AppLocks& locks) : locks_(&locks) { locks.lockUi(); }
    ~AppReadLock() { locks_->unlockUi(); }
    AppReadLock(AppReadLock const&) = delete;
    AppReadLock& operator=(AppReadLock const&) = delete;

    // Tells once per process that the audio thread took the UI lock.
    static void audioTookUiLock();

private:
    AppLocks* locks_;
};

// An edit hold: a UI-lock hold whose release always marks the project edited.
// Kept in a std::optional where a handler may or may not take it; emplacing
// into an engaged optional releases the first hold before taking the second.
class AppEditLock {
public:
    explicit AppEditLock(AppLocks& locks) : locks_(&locks) {
        locks.lockUi();
        ++tEditOpen;
    }
    ~AppEditLock() {
        tUiEdit = true;
        --tEditOpen;
        locks_->unlockUi();
    }
    AppEditLock(AppEditLock const&) = delete;
    AppEditLock& operator=(AppEditLock const&) = delete;

private:
    AppLocks* locks_;
};

// An engine-mutex hold of the UI side, timed from the moment it was obtained.
class AppRenderLock {
public:
    explicit AppRenderLock(AppLocks& locks) : locks_(&locks) {
        locks.engineMutex.lock();
        since_ = locks.clock->nowMicros();
    }
    ~AppRenderLock();
    AppRenderLock(AppRenderLock const&) = delete;
    AppRenderLock& operator=(AppRenderLock const&) = delete;

private:
    AppLocks* locks_;
    std::uint64_t since_ = 0;
};

}  // namespace orvl
