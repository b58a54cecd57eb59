#pragma once
// A small pool of real-time threads (at most two, each on its own CPU) that
// work through the audio thread's job lists with it. Workers sleep on a futex
// between batches and claim jobs from a shared atomic counter; the audio
// thread always takes part in its own batches and never sleeps in one.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace orvl {

class AudioWorkers {
public:
    using JobFn = void (*)(void* context, int index);
    static constexpr int kMaxWorkers = 2;

    AudioWorkers() = default;
    ~AudioWorkers() { stop(); }
    AudioWorkers(AudioWorkers const&) = delete;
    AudioWorkers& operator=(AudioWorkers const&) = delete;

    // (Re)starts one worker per listed CPU, at most two, at SCHED_FIFO
    // priority; a worker that needs real time and is refused it gives up.
    // Returns when every worker has come up or given up.
    void start(std::vector<int> const& cpus, int priority, bool requireRealtime);
    // Ends and joins all workers; nothing on a stopped pool.
    void stop();
    // One batch on the audio thread: jobs 0..jobs-1, with the workers in
    // slots below allowed taking part. Returns when every job has run and no
    // worker is inside the batch any more.
    void run(JobFn fn, void* context, int jobs, int allowed) noexcept;

    // Workers that took a slot and wait for batches.
    int workers() const { return running_; }
    // Jobs run by workers since start.
    std::uint64_t helped() const { return helped_.load(std::memory_order_relaxed); }
    // Nanoseconds the audio thread spent waiting for workers' last jobs, summed.
    std::uint64_t waitedNs() const { return waitedNs_; }

private:
    void workerMain(int index, int cpu, int priority, bool requireRealtime);
    void takeJobs();
    static void wait(std::atomic<std::int32_t>& word, std::int32_t seen);
    static void wake(std::atomic<std::int32_t>& word);

    std::vector<std::thread> threads_;
    int running_ = 0;
    std::atomic<std::int32_t> wakeWords_[kMaxWorkers]{};
    std::atomic<std::int32_t> slots_{0};
    std::atomic<std::int32_t> started_{0};
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> gate_{0};
    std::atomic<std::int32_t> nextJob_{0};
    std::atomic<std::int32_t> done_{0};
    std::atomic<std::uint64_t> helped_{0};
    std::uint32_t batch_ = 0;
    // Written by the audio thread before the gate opens, read by workers inside it.
    std::atomic<JobFn> fn_{nullptr};
    std::atomic<void*> context_{nullptr};
    std::atomic<std::int32_t> jobs_{0};
    std::atomic<std::int32_t> allowed_{0};
    std::uint64_t waitedNs_ = 0;
};

}  // namespace orvl
