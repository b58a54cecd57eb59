/*
 * Splits a batch of numbered jobs between the calling thread and up to two sleeping helper
 * threads. run publishes the job list, opens gate_ with a new batch number and bumps the helpers'
 * wake words; takers then claim indices from nextJob_ and count finished ones in done_. The upper
 * half of gate_ holds the open batch, zero when closed, and the lower half counts the workers
 * inside. run returns only once that count is zero, so the next batch may rewrite the shared
 * fields. start, run and stop must not overlap, since running_, batch_ and threads_ are plain
 * fields.
 */
#include "engine/AudioWorkers.h"

#include <chrono>
#include <cstdio>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/FlushToZero.h"
#include "platform/SystemProbes.h"
#include "platform/ThreadPolicy.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <immintrin.h>
#endif

namespace orvl {

namespace {

inline void cpuRelax() {
#if defined(__x86_64__) || defined(_M_X64)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

constexpr std::uint64_t kLow = 0xFFFFFFFFull;

}  // namespace

void AudioWorkers::wait(std::atomic<std::int32_t>& word, std::int32_t seen) {
    static_assert(sizeof(std::atomic<std::int32_t>) == sizeof(std::int32_t));
    // The kernel sleeps only if the word still equals seen, so a bump just before this call is not
    // lost. It may also return without a wake, which is why the caller tests the word again in a
    // loop.
    syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void AudioWorkers::wake(std::atomic<std::int32_t>& word) {
    syscall(SYS_futex, reinterpret_cast<std::int32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void AudioWorkers::start(std::vector<int> const& cpus, int priority, bool requireRealtime) {
    stop();
    stop_.store(false);
    slots_.store(0);
    started_.store(0);
    int const n = static_cast<int>(std::min<std::size_t>(cpus.size(), kMaxWorkers));
    for (int i = 0; i < n; ++i)
        threads_.emplace_back([this, i, cpu = cpus[static_cast<std::size_t>(i)], priority, requireRealtime] {
            workerMain(i, cpu, priority, requireRealtime);
        });
    // Workers take their slot before they count themselves as started, so slots_ is final once all
    // n have reported. It is below n when some gave up.
    while (started_.load() < n)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    running_ = slots_.load();
}

void AudioWorkers::stop() {
    if (threads_.empty())
        return;
    // The flag goes first: a worker that notices its bumped word must already find stop_ set, or
    // it would go back to sleep and the join would hang.
    stop_.store(true);
    for (auto& word : wakeWords_) {
        word.fetch_add(1);
        wake(word);
    }
    for (auto& t : threads_)
        t.join();
    threads_.clear();
    running_ = 0;
}

void AudioWorkers::takeJobs() {
    JobFn const fn = fn_.load(std::memory_order_relaxed);
    void* const context = context_.load(std::memory_order_relaxed);
    std::int32_t const jobs = jobs_.load(std::memory_order_relaxed);
    for (std::int32_t j = nextJob_.fetch_add(1, std::memory_order_acq_rel); j < jobs;
         j = nextJob_.fetch_add(1, std::memory_order_acq_rel)) {
        fn(context, j);
        done_.fetch_add(1, std::memory_order_release);
    }
}

void AudioWorkers::workerMain(int index, int cpu, int priority, bool requireRealtime) {
    char name[32];
    std::snprintf(name, sizeof name, "audio worker %d", index + 1);
    pthread_setname_np(pthread_self(), name);
    bool const granted = prio::realtime(name, priority, cpu);
    ScopedFlushToZero ftz;
    if (requireRealtime && !granted) {
        started_.fetch_add(1);
        return;
    }
    // Slots go by arrival, not by index: if the first worker gave up, the second gets slot 0. This
    // lets run wake slots 0 to helpers - 1 without gaps.
    int const slot = slots_.fetch_add(1);
    std::atomic<std::int32_t>& word = wakeWords_[slot];
    res::tCore = index + 1;
    std::int32_t seen = word.load(std::memory_order_acquire);
    started_.fetch_add(1);
    for (;;) {
        while (word.load(std::memory_order_acquire) == seen)
            wait(word, seen);
        for (;;) {
            // Remembered before stop_ and gate_ are checked, so a bump that comes in later is
            // noticed at the end of the round and starts another one.
            seen = word.load(std::memory_order_acquire);
            if (stop_.load(std::memory_order_acquire))
                return;
            std::uint64_t g = gate_.load(std::memory_order_acquire);
            bool entered = false;
            // Entry works only while the batch half is non-zero. A worker that wakes after its
            // batch was closed stays out and touches none of the job fields.
            while ((g >> 32) != 0) {
                if (gate_.compare_exchange_weak(g, g + 1, std::memory_order_acq_rel, std::memory_order_acquire)) {
                    entered = true;
                    break;
                }
            }
            if (entered) {
                if (slot < allowed_.load(std::memory_order_relaxed)) {
                    std::uint64_t before = 0;
                    JobFn const fn = fn_.load(std::memory_order_relaxed);
                    void* const context = context_.load(std::memory_order_relaxed);
                    std::int32_t const jobs = jobs_.load(std::memory_order_relaxed);
                    for (std::int32_t j = nextJob_.fetch_add(1, std::memory_order_acq_rel); j < jobs;
                         j = nextJob_.fetch_add(1, std::memory_order_acq_rel)) {
                        fn(context, j);
                        ++before;
                        done_.fetch_add(1, std::memory_order_release);
                    }
                    if (before)
                        helped_.fetch_add(before, std::memory_order_relaxed);
                }
                gate_.fetch_sub(1, std::memory_order_acq_rel);
            }
            if (word.load(std::memory_order_acquire) == seen)
                break;  // nothing new: back to sleep
        }
    }
}

void AudioWorkers::run(JobFn fn, void* context, int jobs, int allowed) noexcept {
    if (jobs <= 0 || !fn)
        return;
    int const helpers = std::min(std::max(allowed, 0), running_);
    if (helpers == 0 || jobs < 2) {
        for (int j = 0; j < jobs; ++j)
            fn(context, j);
        return;
    }
    fn_.store(fn, std::memory_order_relaxed);
    context_.store(context, std::memory_order_relaxed);
    jobs_.store(jobs, std::memory_order_relaxed);
    allowed_.store(helpers, std::memory_order_relaxed);
    nextJob_.store(0, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    // Zero in the upper half means closed, so the number skips it on wrapping.
    if (++batch_ == 0)
        batch_ = 1;
    gate_.store(static_cast<std::uint64_t>(batch_) << 32, std::memory_order_release);
    for (int s = 0; s < helpers; ++s) {
        wakeWords_[s].fetch_add(1, std::memory_order_release);
        wake(wakeWords_[s]);
    }
    takeJobs();
    if (done_.load(std::memory_order_acquire) < jobs) {
        auto const t0 = std::chrono::steady_clock::now();
        while (done_.load(std::memory_order_acquire) < jobs)
            cpuRelax();
        waitedNs_ += static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
    }
    std::uint64_t g = gate_.load(std::memory_order_acquire);
    // Clears the batch half but keeps the count: batch 3 with one worker still inside goes from (3
    // << 32) + 1 to 1. Without the wait that follows, this worker could claim an index from the
    // next batch's reset counter and run it with the old function.
    while (!gate_.compare_exchange_weak(g, g & kLow, std::memory_order_acq_rel, std::memory_order_acquire)) {
    }
    while ((gate_.load(std::memory_order_acquire) & kLow) != 0)
        cpuRelax();
}

}  // namespace orvl
