#pragma once
// The one process-wide pool on which every separation kernel cuts its work:
// run(n, fn) splits [0, n) into at most workers() contiguous pieces, runs
// piece 0 on the calling thread and the others on worker threads, and
// returns when all have ended, rethrowing the first exception a piece threw.
// One job runs at a time; a run() made from inside a piece runs inline, so a
// kernel may call another kernel from its pieces. Until configure() is called
// there are no threads and every job runs inline on its caller. A piece on a
// worker flushes denormals to zero exactly when the job's caller does, so the
// values of a job do not depend on which thread ran which piece.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace demucs {

class ThreadPool {
public:
    // Seams for tests, empty in the program; set them while no job runs.
    struct Seams {
        // Runs before each worker thread is started; throwing stands for a failed start.
        std::function<void ()> before_start;
        // Sees every run() that has work: its n and the pieces it is cut into (1 when inline).
        std::function<void (int n, int pieces)> on_run;
        // Runs in the destructor once the workers are told to stop, before they are joined.
        std::function<void ()> on_stop;
    };

    // The kernels use get(); a pool of its own is for tests.
    ThreadPool() = default;
    ~ThreadPool();
    ThreadPool(ThreadPool const&) = delete;
    ThreadPool& operator=(ThreadPool const&) = delete;

    static ThreadPool& get();

    // Sets how many threads share a job (the caller included; below 1 counts
    // as 1) and the hook each worker thread runs once, before the first piece
    // it takes after the hook was set (its scheduling; it leaves the
    // floating-point mode alone), and starts the missing worker threads.
    // Threads are never stopped: after a smaller count the extra ones stay.
    // Waits for a job in flight. A thread that cannot be started throws
    // std::system_error, with workers() cut to the threads there are plus one.
    void configure(int threads, std::function<void ()> thread_init);

    // Calls fn(begin, end) once per piece of [0, n); nothing when n < 1. The
    // pieces run at the same time and must write disjoint data. Inline, fn
    // is called as it is, so that a caller's loop stays as fast as a plain
    // call where there is one thread.
    template <class Fn>
    void run(int n, Fn const& fn) {
        if (n < 1)
            return;
        int const p = plan(n);
        if (p == 1)
            fn(0, n);
        else
            dispatch(n, p, fn);
    }

    // As run(), for work whose values do not depend on where [0, n) is cut:
    // up to four chunks per thread, each thread taking the next as it
    // becomes free, so that a thread that runs slower takes fewer. The seams
    // see the same n and pieces as for run().
    void run_balanced(int n, std::function<void (int, int)> const& fn);

    // Calls fn(i, piece) once for each i in [0, n), on the pool's threads at
    // once: each takes the next index as it becomes free, so a thread that
    // runs slower takes fewer. piece, below pieces(n), names the thread's
    // share of the job (for its scratch space); the seams see n cut into that
    // many pieces. Inline, in order, as piece 0, where run() is inline.
    void run_each(int n, std::function<void (int, int)> const& fn);
    // The most pieces run_each(n) may use.
    int pieces(int n) const { return std::max(1, std::min(workers(), n)); }

    // The calling thread's flag that it is running a piece of a parallel job.
    static bool& in_piece();

    // Threads that share one job, the calling thread included (1 until configured).
    int workers() const { return workers_.load(std::memory_order_relaxed); }

    void set_seams(Seams seams) { seams_ = std::move(seams); }

private:
    void worker_loop();
    // The pieces a job of n > 0 runs as (1 where it runs inline on the caller), told to the seams.
    int plan(int n);
    // Runs fn on p > 1 pieces of [0, n), the first on the calling thread.
    void dispatch(int n, int p, std::function<void (int, int)> const& fn);

    std::mutex run_mutex_;    // one job or reconfiguration at a time
    std::mutex state_mutex_;  // guards everything below up to error_
    std::condition_variable work_cv_;
    std::condition_variable done_cv_;
    std::vector<std::thread> worker_threads_;  // only grows; changed under run_mutex_
    // Shared so that a worker can run the hook while a later configure replaces it.
    std::shared_ptr<std::function<void ()> const> thread_init_;
    std::function<void (int, int)> const* job_ = nullptr;
    std::atomic<std::int32_t> workers_{1};  // read by kernels on any thread
    std::int32_t job_n_ = 0;
    std::int32_t job_pieces_ = 0;
    std::int32_t next_piece_ = 0;
    bool job_flushes_ = false;  // the job's caller flushes denormals
    // Changed under state_mutex_; also read without it by threads that spin
    // briefly for a new job or the job's end before they sleep.
    std::atomic<std::int32_t> pieces_left_{0};
    std::atomic<std::int32_t> generation_{0};
    bool stop_ = false;
    std::exception_ptr error_;
    Seams seams_;
};

}  // namespace demucs
