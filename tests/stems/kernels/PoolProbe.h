#pragma once
// Watches the process-wide pool's jobs for a test: the n and pieces of every
// run() while the probe lives.

#include <mutex>
#include <utility>
#include <vector>

#include "stems/kernels/ThreadPool.h"

namespace demucscpp::test {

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

}  // namespace demucscpp::test
