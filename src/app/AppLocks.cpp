/*
 * Carries out the two locks and their bookkeeping. A UI hold counts its depth per thread, and the
 * outermost release turns the thread's edit mark into the shared edited flag. Waits and long holds
 * of the engine mutex are gathered in atomics until takeReport collects them.
 */
#include "app/AppLocks.h"
#include "platform/Log.h"

#include <cstdio>
#include <system_error>

namespace orvl {

EngineMutex::EngineMutex() {
    pthread_mutexattr_t a;
    pthread_mutexattr_init(&a);
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
    int const rc = pthread_mutex_init(&m_, &a);
    // The mutex does not need its attributes after the init, so they go before the throw and do
    // not leak.
    pthread_mutexattr_destroy(&a);
    if (rc != 0)
        throw std::system_error(rc, std::generic_category(), "engine mutex");
}

EngineMutex::~EngineMutex() { pthread_mutex_destroy(&m_); }

void EngineMutex::lock() {
    int const rc = pthread_mutex_lock(&m_);
    if (rc != 0)
        throw std::system_error(rc, std::generic_category(), "engine mutex");
}

void EngineMutex::unlock() { pthread_mutex_unlock(&m_); }

void AppReadLock::audioTookUiLock() {
    static std::atomic<bool> said{false};
    // The exchange lets exactly one caller see false, even when several arrive together.
    if (!said.exchange(true))
        logLine("BUG: the audio thread took the UI lock");
}

void AppLocks::lockUi() {
    if (tAudioThread)
        AppReadLock::audioTookUiLock();
    uiMutex.lock();  // throws std::system_error; nothing is counted then
    ++tUiDepth;
}

void AppLocks::unlockUi() {
    // The old depth is compared, so only the outermost release passes on the mark; inner ones
    // leave it standing. The flag is set while the lock is still held.
    if (tUiDepth-- == 1 && tUiEdit) {
        tUiEdit = false;
        edited.store(true, std::memory_order_release);
    }
    uiMutex.unlock();
}

void AppLocks::lockEngineTimed() {
    std::uint64_t const t0 = clock->nowMicros();
    engineMutex.lock();
    std::uint64_t const t1 = clock->nowMicros();
    raiseMax(renderWaitMaxUs, t1 > t0 ? t1 - t0 : 0);
}

std::string AppLocks::takeReport() {
    auto ms = [](std::uint64_t us) { return static_cast<double>(us) / 1000.0; };
    // Each exchange reads and clears in one step, so a figure raised meanwhile counts for the next
    // report.
    double const wait = ms(renderWaitMaxUs.exchange(0));
    auto const holds = static_cast<unsigned long long>(longHolds.exchange(0));
    double const holdMax = ms(longHoldMaxUs.exchange(0));
    auto const made = static_cast<unsigned long long>(copies.exchange(0));
    double const copy = ms(copyMaxUs.exchange(0));
    double const swap = ms(swapMaxUs.exchange(0));
    char text[160];
    std::snprintf(text, sizeof text,
                  "render-wait<=%.2fms swap-holds>2ms=%llu (max %.1fms) copies=%llu (copy<=%.1fms swap<=%.2fms)", wait,
                  holds, holdMax, made, copy, swap);
    return text;
}

AppRenderLock::~AppRenderLock() {
    std::uint64_t const now = locks_->clock->nowMicros();
    std::uint64_t const held = now > since_ ? now - since_ : 0;
    // A hold of exactly 2000 microseconds is not counted, one of 2001 is.
    if (held > AppLocks::kLongHoldUs) {
        locks_->longHolds.fetch_add(1, std::memory_order_relaxed);
        raiseMax(locks_->longHoldMaxUs, held);
    }
    locks_->engineMutex.unlock();
}

}  // namespace orvl
