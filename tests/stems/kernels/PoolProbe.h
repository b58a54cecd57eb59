#pragma once
// The process-wide pool in the kernel tests: its thread count, and a probe
// that watches its jobs.

#include <mutex>
#include <utility>
#include <vector>

#include "Emulation.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs::test {

// Sets the pool to `threads` and returns the count it got. The AArch64
// emulation cannot start a thread at all, so there it stays at one and every
// job runs on the caller; tests of how jobs are cut skip there.
inline int use_pool(int threads) {
    int const t = orvl::test::underEmulation() ? 1 : threads;
    ThreadPool::get().configure(t, {});
    return t;
}

// The n and pieces of every run() while the probe lives.
class PoolProbe {
public:
    PoolProbe() {
        ThreadPool::Seams seams;
        seams.on_run = [this](int n, int pieces) {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.emplace_back(n, pieces);
        };
        ThreadPool::get().set_seams(std::move(seams));
    }
    ~PoolProbe() { ThreadPool::get().set_seams({}); }
    PoolProbe(PoolProbe const&) = delete;
    PoolProbe& operator=(PoolProbe const&) = delete;

    // (n, pieces) of each job so far, in order.
    std::vector<std::pair<int, int>> jobs() {
        std::lock_guard<std::mutex> lock(mutex_);
        return jobs_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int, int>> jobs_;
};

}  // namespace demucs::test
