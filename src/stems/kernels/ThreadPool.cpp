#include "stems/kernels/ThreadPool.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/FlushToZero.h"

namespace demucs {

namespace {

// Start of piece g of n cut into p: the pieces cover [0, n) once and differ by at most one.
int piece_start(int n, int g, int p) {
    return static_cast<int>(static_cast<std::int64_t>(n) * g / p);
}

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Waking a sleeping thread costs tens of microseconds, more than a short
// piece: before they sleep, workers watch for the next job and the caller for
// the end of its job this long.
constexpr auto kSpin = std::chrono::microseconds(50);

// run_balanced's chunks per thread: enough that a thread a quarter slower
// than the others holds them up by little, few enough that each chunk's own
// set-up costs little.
constexpr int kChunksPerThread = 4;

template <typename Done>
void spin_until(Done done) {
    auto const until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 1;; ++i) {
        if (done())
            return;
        cpu_relax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return;
    }
}

}  // namespace

ThreadPool& ThreadPool::get() {
    static ThreadPool pool;
    return pool;
}

bool& ThreadPool::in_piece() {
    thread_local bool flag = false;
    return flag;
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard<std::mutex> state(state_mutex_);
        stop_ = true;
    }
    work_cv_.notify_all();
    if (seams_.on_stop)
        seams_.on_stop();
    // A worker inside a piece finishes and reports it before it sees stop_.
    for (auto& t : worker_threads_)
        t.join();
}

void ThreadPool::configure(int threads, std::function<void ()> thread_init) {
    threads = std::max(threads, 1);
    auto hook = std::make_shared<std::function<void ()> const>(std::move(thread_init));
    std::lock_guard<std::mutex> running(run_mutex_);
    {
        std::lock_guard<std::mutex> state(state_mutex_);
        thread_init_ = std::move(hook);
    }
    try {
        while (static_cast<int>(worker_threads_.size()) < threads - 1) {
            if (seams_.before_start)
                seams_.before_start();
            worker_threads_.emplace_back([this] { worker_loop(); });
        }
    } catch (...) {
        // run() must never wait for pieces that no thread would take.
        workers_.store(static_cast<int>(worker_threads_.size()) + 1, std::memory_order_relaxed);
        throw;
    }
    workers_.store(threads, std::memory_order_relaxed);
}

int ThreadPool::plan(int n) {
    int const p = std::min(workers(), n);
    int const pieces = p < 2 || in_piece() ? 1 : p;
    if (seams_.on_run)
        seams_.on_run(n, pieces);
    return pieces;
}

void ThreadPool::run_balanced(int n, std::function<void (int, int)> const& fn) {
    if (n < 1)
        return;
    int const p = plan(n);
    if (p == 1) {
        fn(0, n);
        return;
    }
    int const chunks = std::min(n, kChunksPerThread * p);
    std::atomic<int> next{0};
    dispatch(p, p, [&](int, int) {
        for (int c = next.fetch_add(1, std::memory_order_relaxed); c < chunks;
             c = next.fetch_add(1, std::memory_order_relaxed))
            fn(piece_start(n, c, chunks), piece_start(n, c + 1, chunks));
    });
}

void ThreadPool::run_each(int n, std::function<void (int, int)> const& fn) {
    if (n < 1)
        return;
    int const p = plan(n);
    if (p == 1) {
        for (int i = 0; i < n; ++i)
            fn(i, 0);
        return;
    }
    std::atomic<int> next{0};
    dispatch(p, p, [&](int piece, int) {
        for (int i = next.fetch_add(1, std::memory_order_relaxed); i < n;
             i = next.fetch_add(1, std::memory_order_relaxed))
            fn(i, piece);
    });
}

void ThreadPool::dispatch(int n, int p, std::function<void (int, int)> const& fn) {
    std::unique_lock<std::mutex> running(run_mutex_);
    {
        std::lock_guard<std::mutex> state(state_mutex_);
        job_ = &fn;
        job_n_ = n;
        job_pieces_ = p;
        next_piece_ = 1;
        job_flushes_ = orvl::ScopedFlushToZero::active();
        pieces_left_ = p - 1;
        error_ = nullptr;
        ++generation_;
    }
    work_cv_.notify_all();

    in_piece() = true;
    try {
        fn(0, piece_start(n, 1, p));
    } catch (...) {
        std::lock_guard<std::mutex> state(state_mutex_);
        if (!error_)
            error_ = std::current_exception();
    }
    in_piece() = false;

    spin_until([this] { return pieces_left_.load(std::memory_order_relaxed) == 0; });
    std::exception_ptr error;
    {
        std::unique_lock<std::mutex> state(state_mutex_);
        done_cv_.wait(state, [this] { return pieces_left_.load(std::memory_order_relaxed) == 0; });
        error = std::move(error_);
        error_ = nullptr;
        job_ = nullptr;
    }
    running.unlock();
    if (error)
        std::rethrow_exception(error);
}

void ThreadPool::worker_loop() {
    std::int32_t seen = 0;   // generation of the last job whose pieces this thread saw all claimed
    bool hook_done = false;  // the hook runs at most once in a thread's life
    auto const has_work = [&] { return stop_ || (generation_ != seen && next_piece_ < job_pieces_); };
    std::unique_lock<std::mutex> state(state_mutex_);
    for (;;) {
        if (!has_work()) {
            std::int32_t const now = generation_.load(std::memory_order_relaxed);
            state.unlock();
            spin_until([&] { return generation_.load(std::memory_order_relaxed) != now; });
            state.lock();
            work_cv_.wait(state, has_work);
        }
        if (stop_)
            return;
        if (!hook_done && thread_init_ && *thread_init_) {
            hook_done = true;
            auto hook = thread_init_;
            state.unlock();
            (*hook)();
            state.lock();
            if (stop_)
                return;
            if (next_piece_ >= job_pieces_) {
                seen = generation_;
                continue;
            }
        }
        int const g = next_piece_++;
        if (next_piece_ >= job_pieces_)
            seen = generation_;
        auto const* job = job_;
        int const n = job_n_;
        int const p = job_pieces_;
        bool const flushes = job_flushes_;
        state.unlock();

        in_piece() = true;
        {
            std::optional<orvl::ScopedFlushToZero> mode;
            if (flushes)
                mode.emplace();
            try {
                (*job)(piece_start(n, g, p), piece_start(n, g + 1, p));
            } catch (...) {
                std::lock_guard<std::mutex> guard(state_mutex_);
                if (!error_)
                    error_ = std::current_exception();
            }
        }
        in_piece() = false;

        state.lock();
        if (pieces_left_.fetch_sub(1, std::memory_order_relaxed) == 1)
            done_cv_.notify_one();
    }
}

}  // namespace demucs
