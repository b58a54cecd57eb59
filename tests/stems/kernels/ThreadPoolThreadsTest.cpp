// The separation kernels' thread pool: how jobs are cut, where pieces run and
// in which floating-point mode, exceptions, hooks, failed thread starts and
// the destructor.
#include "stems/kernels/ThreadPool.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Latch.h"
#include "platform/FlushToZero.h"
#include "stems/kernels/Profiler.h"

namespace demucs {
namespace {

using test::Barrier;
using test::Latch;

// One call of a job's function: the half-open range [begin, end) it was given and the thread it
// ran on.
struct Piece {
    int begin;
    int end;
    std::thread::id thread;
};

// Records every piece a job runs.
class Recorder {
public:
    // The function points back at this recorder, which must therefore outlive the job; the lock is
    // there because pieces on several threads append at once.
    std::function<void (int, int)> fn() {
        return [this](int b, int e) {
            std::lock_guard<std::mutex> lock(mutex_);
            pieces_.push_back({b, e, std::this_thread::get_id()});
        };
    }
    std::vector<Piece> sorted() {
        std::lock_guard<std::mutex> lock(mutex_);
        auto v = pieces_;
        // Pieces finish in any order, so they are put in range order before a test compares them
        // with its table.
        std::sort(v.begin(), v.end(), [](Piece const& a, Piece const& b) { return a.begin < b.begin; });
        return v;
    }

private:
    std::mutex mutex_;
    std::vector<Piece> pieces_;
};

std::vector<std::pair<int, int>> ranges(std::vector<Piece> const& pieces) {
    std::vector<std::pair<int, int>> r;
    for (auto const& p : pieces)
        r.emplace_back(p.begin, p.end);
    return r;
}

// Counts the worker threads a pool starts.
void count_starts(ThreadPool& pool, std::atomic<int>& starts) {
    ThreadPool::Seams seams;
    // Holds a reference to the counter, so the counter must live for as long as the pool may start
    // threads. Set before configure, it sees the first start too.
    seams.before_start = [&starts] { ++starts; };
    pool.set_seams(std::move(seams));
}

struct SplitCase {
    char const* name;
    int threads;  // passed to configure; kNever leaves the pool as built
    int n;
    std::vector<std::pair<int, int>> pieces;
    // Threads started by configure and run together. The caller is one of the configured threads,
    // so 4 gives 3.
    int started;
};
// Lies outside the counts the table passes to configure, since 0 is itself a case there.
constexpr int kNever = -100;

// The expected borders are i * n / pieces rounded down: for n 10 in 4 pieces they are 0, 2, 5, 7
// and 10, so piece sizes differ by at most one. There are never more pieces than items, as three
// items on eight threads show.
TEST(ThreadPool, CutsJobsIntoContiguousPiecesWithTheFirstOnTheCaller) {
    SplitCase const cases[] = {
        {"n 0 runs nothing", 4, 0, {}, 3},
        {"negative n runs nothing", 4, -1, {}, 3},
        {"an unconfigured pool runs inline", kNever, 100, {{0, 100}}, 0},
        {"one item runs inline", 4, 1, {{0, 1}}, 3},
        {"four threads cut ten", 4, 10, {{0, 2}, {2, 5}, {5, 7}, {7, 10}}, 3},
        {"eight threads cut three", 8, 3, {{0, 1}, {1, 2}, {2, 3}}, 7},
        {"configure(0) counts as one", 0, 10, {{0, 10}}, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadPool pool;
        std::atomic<int> starts{0};
        count_starts(pool, starts);
        if (c.threads != kNever)
            pool.configure(c.threads, {});
        Recorder rec;
        pool.run(c.n, rec.fn());
        auto const pieces = rec.sorted();
        EXPECT_EQ(ranges(pieces), c.pieces);
        // Read after the job, yet independent of its size: four threads mean three starts even
        // where n is 0 or 1 and no worker is needed.
        EXPECT_EQ(starts.load(), c.started);
        for (auto const& p : pieces) {
            // Piece 0 always runs on the caller; with more pieces the others run on workers.
            if (p.begin == 0 || pieces.size() == 1)
                EXPECT_EQ(p.thread, std::this_thread::get_id()) << p.begin;
            else
                EXPECT_NE(p.thread, std::this_thread::get_id()) << p.begin;
        }
    }
}

TEST(ThreadPool, RunsAJobFromInsideAPieceInlineOnThatThread) {
    ThreadPool pool;
    pool.configure(4, {});
    std::mutex mutex;
    std::vector<std::pair<std::thread::id, std::vector<std::pair<int, int>>>> seen;
    pool.run(4, [&](int, int) {
        EXPECT_TRUE(ThreadPool::in_piece());
        // Needs no lock although it is filled from inside a job: the nested job is expected to run
        // on this thread alone, as the single range {0, 5}.
        std::vector<std::pair<int, int>> inner;
        pool.run(5, [&](int b, int e) {
            EXPECT_TRUE(ThreadPool::in_piece());
            inner.emplace_back(b, e);
        });
        // The nested job must leave the mark as it found it. If it cleared the mark on its way
        // out, the rest of the outer piece would no longer count as being inside one.
        EXPECT_TRUE(ThreadPool::in_piece());
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(std::this_thread::get_id(), inner);
    });
    EXPECT_FALSE(ThreadPool::in_piece());
    ASSERT_EQ(seen.size(), 4u);
    for (auto const& s : seen)
        EXPECT_EQ(s.second, (std::vector<std::pair<int, int>>{{0, 5}}));
    // The outer job is whole afterwards.
    Recorder rec;
    pool.run(4, rec.fn());
    EXPECT_EQ(ranges(rec.sorted()), (std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
}

// The bits of twice the smallest denormal, computed where it cannot be
// folded: zero where denormals are flushed. (Bits, since a comparison of
// floats would itself read the denormal as zero there.)
std::uint32_t twice_the_least_denormal() {
    // The volatile read forces the multiplication to happen at run time, in the mode of the
    // calling thread. The smallest denormal has the bits 1, so a plain thread returns 2.
    volatile float least = std::numeric_limits<float>::denorm_min();
    return std::bit_cast<std::uint32_t>(least * 2.0f);
}

// One pool serves all three cases in turn, so the same two workers meet a plain, a flushing and
// again a plain caller. The order matters: the last case shows that the mode does not stay behind
// on a worker.
TEST(ThreadPool, APieceOnAWorkerFlushesDenormalsExactlyWhenTheJobsCallerDoes) {
    ThreadPool pool;
    pool.configure(3, {});
    struct Case {
        char const* name;
        bool flushes;
    };
    // A worker that ran a flushing job's piece is plain again for the next.
    Case const cases[] = {{"a plain caller", false}, {"a flushing caller", true}, {"a plain caller after it", false}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty in the plain cases; in the flushing one the mode lasts until the end of this pass
        // of the loop.
        std::optional<orvl::ScopedFlushToZero> mode;
        if (c.flushes)
            mode.emplace();
        std::uint32_t const own = twice_the_least_denormal();
        // Makes sure the caller really is in the mode the case names; otherwise agreement between
        // workers and caller would prove nothing.
        ASSERT_EQ(own == 0, c.flushes);
        std::thread::id const caller = std::this_thread::get_id();
        Barrier all(3);  // each thread takes one piece
        std::mutex mutex;
        std::vector<std::uint32_t> on_workers;
        pool.run(3, [&](int, int) {
            // No piece goes on until three threads are inside, so one thread cannot take two
            // pieces and leave a worker untested.
            all.arrive_and_wait();
            if (std::this_thread::get_id() == caller)
                return;
            std::uint32_t const v = twice_the_least_denormal();
            std::lock_guard<std::mutex> lock(mutex);
            on_workers.push_back(v);
        });
        // Two workers give one value each: 2 and 2 under a plain caller, 0 and 0 under a flushing
        // one.
        EXPECT_EQ(on_workers, std::vector<std::uint32_t>(2, own));
    }
}

// The pieces that do not throw are held back until every throw has been made, so they are sure to
// be still running when the first exception is on its way. An early return from run would then
// show as a count of ended pieces below 4.
TEST(ThreadPool, RethrowsOneExceptionOfAPieceOnlyAfterEveryPieceHasEnded) {
    struct Case {
        char const* name;
        std::vector<int> throwing;
    };
    Case const cases[] = {
        {"two of four pieces throw", {1, 3}},
        {"piece 0 on the caller throws", {0}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadPool pool;
        pool.configure(4, {});
        std::atomic<int> thrown{0};
        std::atomic<int> ended{0};
        Latch all_thrown;
        auto throws = [&](int piece) { return std::count(c.throwing.begin(), c.throwing.end(), piece) > 0; };
        std::string caught;
        try {
            pool.run(4, [&](int b, int) {
                // Four items on four threads make pieces of one item, so the begin of a range is
                // also the number of its piece.
                if (throws(b)) {
                    // Counted before the throw, since nothing after it in this piece runs.
                    ++ended;
                    // With {1, 3} the second throw opens the latch, with {0} the first does.
                    if (++thrown == static_cast<int>(c.throwing.size()))
                        all_thrown.open();
                    throw std::runtime_error("piece " + std::to_string(b));
                }
                // The others end only once every throwing piece has thrown.
                all_thrown.wait();
                ++ended;
            });
        } catch (std::runtime_error const& e) {
            caught = e.what();
            // The pieces use locals of this loop by reference, so run may not hand back control,
            // even by an exception, while one is still going.
            EXPECT_EQ(ended.load(), 4);
        }
        // When two pieces throw, either exception may be the one passed on. The text stays empty
        // if nothing was caught, which matches no piece and fails.
        bool const known = std::any_of(c.throwing.begin(), c.throwing.end(),
                                       [&](int p) { return caught == "piece " + std::to_string(p); });
        EXPECT_TRUE(known) << caught;
        EXPECT_FALSE(ThreadPool::in_piece());
        // The next job is clean.
        Recorder rec;
        EXPECT_NO_THROW(pool.run(4, rec.fn()));
        EXPECT_EQ(rec.sorted().size(), 4u);
    }
}

// A balanced job is cut into up to four chunks per thread, but never more chunks than items. With
// 17 items on two threads the borders are i * 17 / 8 rounded down, which leaves the last chunk, 14
// to 17, one item longer.
TEST(ThreadPool, BalancedJobsCoverTheRangeOnceInChunksAndSeeTheSeamsAsRunDoes) {
    struct Case {
        char const* name;
        int threads, n;
        std::vector<std::pair<int, int>> chunks;
        int pieces;  // what the seams see
    };
    Case const cases[] = {
        {"n 0 runs nothing", 3, 0, {}, 0},
        {"an unconfigured pool runs inline", 1, 50, {{0, 50}}, 1},
        {"fewer items than chunks: one each", 3, 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}, 3},
        {"two threads: four chunks each", 2, 17,
         {{0, 2}, {2, 4}, {4, 6}, {6, 8}, {8, 10}, {10, 12}, {12, 14}, {14, 17}}, 2},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadPool pool;
        pool.configure(c.threads, {});
        std::vector<std::pair<int, int>> seen;
        ThreadPool::Seams seams;
        // The hook is told the number of pieces, not of chunks: 17 items on two threads are 8
        // chunks but are reported as (17, 2).
        seams.on_run = [&](int n, int pieces) { seen.emplace_back(n, pieces); };
        pool.set_seams(std::move(seams));
        Recorder rec;
        pool.run_balanced(c.n, rec.fn());
        EXPECT_EQ(ranges(rec.sorted()), c.chunks);
        // Comparing the whole list also checks that the hook fires once per job, and not at all
        // for an empty one.
        if (c.n > 0)
            EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{c.n, c.pieces}}));
        else
            EXPECT_TRUE(seen.empty());
    }
}

TEST(ThreadPool, EachItemRunsOnceAndAThreadHeldOnItsItemTakesNoOther) {
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        ThreadPool pool;
        pool.configure(threads, {});
        int const n = 12;
        std::mutex mutex;
        std::vector<std::pair<int, int>> runs;  // (item, piece) in the order they ran
        // Sized in advance so that each item writes its own slot and the vector never grows during
        // the job.
        std::vector<std::thread::id> ran_by(n);
        std::atomic<int> done{0};
        Latch others_done;
        pool.run_each(n, [&](int i, int piece) {
            EXPECT_GE(piece, 0);
            EXPECT_LT(piece, pool.pieces(n));
            // Item 0's thread stands for a slow core: it holds until the others have taken every other item.
            if (i == 0 && threads > 1)
                others_done.wait();
            {
                std::lock_guard<std::mutex> lock(mutex);
                runs.emplace_back(i, piece);
                ran_by[static_cast<std::size_t>(i)] = std::this_thread::get_id();
            }
            // With n 12 the eleventh finished item releases item 0. Had item 0's thread been given
            // a second item ahead of time, that item could not finish, the count would stop at ten
            // and the job would hang.
            if (++done == n - 1)
                others_done.open();
        });
        ASSERT_EQ(runs.size(), static_cast<std::size_t>(n));
        if (threads == 1) {
            // Inline: in order, as piece 0, on the caller.
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(runs[static_cast<std::size_t>(i)], std::make_pair(i, 0));
                EXPECT_EQ(ran_by[static_cast<std::size_t>(i)], std::this_thread::get_id());
            }
            continue;
        }
        std::vector<int> items;
        for (auto const& r : runs)
            items.push_back(r.first);
        // Twelve entries that sort to 0 through 11 leave no room for an item skipped or run twice.
        std::sort(items.begin(), items.end());
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(items[static_cast<std::size_t>(i)], i);
        // Item 0 logs itself only after its wait, and the others log before they count as done, so
        // it must come last.
        EXPECT_EQ(runs.back().first, 0);
        for (int i = 1; i < n; ++i)
            EXPECT_NE(ran_by[static_cast<std::size_t>(i)], ran_by[0]) << i;
    }
}

TEST(ThreadPool, AnItemThatThrowsIsRethrownOnceEveryThreadHasStoppedTakingItems) {
    ThreadPool pool;
    pool.configure(3, {});
    std::atomic<int> active{0};
    std::atomic<int> ran{0};
    try {
        pool.run_each(30, [&](int i, int) {
            ++active;
            ++ran;
            if (i == 4) {
                // The throw skips the decrement at the end, so this path needs its own.
                --active;
                throw std::runtime_error("item 4");
            }
            --active;
        });
        // Reached only if run_each returns normally; without it a swallowed exception would let
        // the test pass.
        ADD_FAILURE() << "no exception";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "item 4");
        // Zero shows that no thread was still inside an item when the exception reached the
        // caller.
        EXPECT_EQ(active.load(), 0);
    }
    // Items after the throw may still run on the other threads, never twice.
    EXPECT_GE(ran.load(), 5);
    EXPECT_LE(ran.load(), 30);
    Recorder rec;
    EXPECT_NO_THROW(pool.run_balanced(30, rec.fn()));
    // Three threads with four chunks each cut the 30 items into 12, so the failed job has not cost
    // the pool a thread or a chunk.
    EXPECT_EQ(rec.sorted().size(), 12u);
}

TEST(ThreadPool, AnEmptyFunctionThrowsBadFunctionCallInlineAndInPieces) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        ThreadPool pool;
        pool.configure(threads, {});
        // One thread takes the inline path and four take the path through workers; the caller must
        // see the same exception from both.
        EXPECT_THROW(pool.run(8, std::function<void (int, int)>{}), std::bad_function_call);
        Recorder rec;
        EXPECT_NO_THROW(pool.run(8, rec.fn()));
    }
}

// Thread ids a hook ran on.
class HookLog {
public:
    // Copies of the returned function all record into this one log, whichever thread runs them.
    std::function<void ()> hook() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            threads_.insert(std::this_thread::get_id());
            ++calls_;
        };
    }
    std::set<std::thread::id> threads() {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    int calls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }

private:
    std::mutex mutex_;
    std::set<std::thread::id> threads_;
    // Kept beside the set because a second call on the same thread would not change the set's
    // size.
    int calls_ = 0;
};

// A job of n pieces that holds each piece until all n run at once, so every worker takes one.
void run_on_every_thread(ThreadPool& pool, int n) {
    // The pool must have at least n threads, the caller included. With fewer, not all n pieces can
    // be running together and the barrier never opens.
    Barrier barrier(n);
    pool.run(n, [&](int, int) { barrier.arrive_and_wait(); });
}

// The pool goes from 4 threads to 2 and then to 5, with a new hook each time. The three workers of
// the first configure stay through all of it, so the second hook finds no new thread to run on and
// the third finds exactly one.
TEST(ThreadPool, ALowerCountKeepsTheThreadsAndAHookReachesOnlyThreadsThatRanNone) {
    ThreadPool pool;
    std::atomic<int> starts{0};
    count_starts(pool, starts);
    HookLog h, h2, h3;
    pool.configure(4, h.hook());
    run_on_every_thread(pool, 4);
    EXPECT_EQ(starts.load(), 3);
    EXPECT_EQ(h.calls(), 3);
    EXPECT_EQ(h.threads().size(), 3u);
    // The calling thread takes pieces as well but is not a worker, so no hook runs on it.
    EXPECT_EQ(h.threads().count(std::this_thread::get_id()), 0u);

    pool.configure(2, h2.hook());
    EXPECT_EQ(starts.load(), 3);
    // The count includes the caller and is the number in use, not the number started: three
    // workers exist, one of them is used.
    EXPECT_EQ(pool.workers(), 2);
    for (int i = 0; i < 8; ++i) {
        Recorder rec;
        pool.run(10, rec.fn());
        EXPECT_EQ(ranges(rec.sorted()), (std::vector<std::pair<int, int>>{{0, 5}, {5, 10}}));
        run_on_every_thread(pool, 2);
    }
    EXPECT_EQ(h2.calls(), 0);

    // A thread started later runs the hook of its own configure, once.
    pool.configure(5, h3.hook());
    // Five threads are the caller, the three old workers and one new one, so the total of starts
    // goes from 3 to 4.
    EXPECT_EQ(starts.load(), 4);
    run_on_every_thread(pool, 5);
    // The second full job gives the new worker a chance to run its hook again, which the count of
    // 1 below rules out.
    run_on_every_thread(pool, 5);
    EXPECT_EQ(h3.calls(), 1);
    ASSERT_EQ(h3.threads().size(), 1u);
    EXPECT_EQ(h.threads().count(*h3.threads().begin()), 0u);
    EXPECT_EQ(h.calls(), 3);
}

TEST(ThreadPool, AHookStillRunningWhenConfigureReplacesItKeepsItsOwnState) {
    ThreadPool pool;
    HookLog first;
    pool.configure(2, first.hook());
    run_on_every_thread(pool, 2);  // the one worker has run its hook

    Latch entered, release;
    std::string read_back;
    std::string const text(64, 'h');  // heap storage, freed if the hook object were destroyed
    // The text is captured by value, so it lives inside the hook object itself. The hook reads it
    // only after its wait, by which time configure has put another hook in its place.
    pool.configure(3, [&entered, &release, &read_back, text] {
        entered.open();
        release.wait();
        read_back = text;
    });
    // The old worker's pieces wait until the new one is inside its hook, then
    // take every piece: the job ends while the hook still runs.
    pool.run(3, [&](int b, int) {
        if (b > 0)
            entered.wait();
    });
    // Must come before the release: the hook has to be replaced while a worker is still inside it.
    pool.configure(3, [] {});
    release.open();
    // Needs all three threads, so the new worker has left its hook and written read_back before
    // the comparison.
    run_on_every_thread(pool, 3);
    EXPECT_EQ(read_back, text);
}

// The worker count includes the caller. When the third start fails, two started threads and the
// caller remain, so 12 items are cut into three pieces of four; when the first fails, the caller
// runs the whole job.
TEST(ThreadPool, AFailedThreadStartLeavesOnlyWorkersThatCanBeServed) {
    struct Case {
        char const* name;
        int fail_at;  // 1-based start that fails
        int workers;
        std::vector<std::pair<int, int>> pieces;
    };
    Case const cases[] = {
        {"the first start fails", 1, 1, {{0, 12}}},
        {"the third start fails", 3, 3, {{0, 4}, {4, 8}, {8, 12}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadPool pool;
        int starts = 0;
        ThreadPool::Seams seams;
        seams.before_start = [&] {
            // Throws the kind of error std::thread reports when the system has no more threads to
            // give, at the chosen start only.
            if (++starts == c.fail_at)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        };
        pool.set_seams(std::move(seams));
        EXPECT_THROW(pool.configure(8, {}), std::system_error);
        ASSERT_EQ(pool.workers(), c.workers);  // more would make run() wait for pieces no thread takes
        Recorder rec;
        pool.run(12, rec.fn());
        EXPECT_EQ(ranges(rec.sorted()), c.pieces);

        // Once threads start again, configure completes the pool.
        pool.set_seams({});
        pool.configure(4, {});
        EXPECT_EQ(pool.workers(), 4);
        Recorder again;
        pool.run(12, again.fn());
        EXPECT_EQ(ranges(again.sorted()), (std::vector<std::pair<int, int>>{{0, 3}, {3, 6}, {6, 9}, {9, 12}}));
    }
}

TEST(ThreadPoolDeathTest, ExitJoinsAWorkerInTheMiddleOfAPiece) {
    // This style runs the test program afresh for the child process instead of going on from a
    // fork, which matters where threads are involved.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Built before the pool, so they outlive it when exit() destroys the statics.
            static Latch started;
            static Latch stopping;
            static ThreadPool pool;
            ThreadPool::Seams seams;
            seams.on_stop = [] { stopping.open(); };
            pool.set_seams(std::move(seams));
            pool.configure(2, {});
            pool.run(2, [](int b, int) {
                // The caller leaves through exit while the worker is known to be in its piece.
                // Statics are destroyed in reverse order, so the pool goes first and both latches
                // are still there for the worker.
                if (b == 0) {
                    started.wait();
                    std::exit(0);
                }
                started.open();
                stopping.wait();  // the destructor has told the workers to stop
                // Written only after the destructor has begun, so the text can be relied on to
                // appear only if the destructor waits for the worker.
                std::fputs("worker piece finished\n", stderr);
            });
        },
        testing::ExitedWithCode(0), "worker piece finished");
}

TEST(Profiler, AScopeOnAWorkerCountsInItsOwnRightBesideTheCallersScope) {
    ThreadPool pool;
    pool.configure(2, {});
    // The counters are shared by the whole program, so the test compares them with their values at
    // the start rather than with zero.
    auto const conv_before = prof::ns[static_cast<int>(prof::Kind::conv)].load();
    auto const norm_before = prof::ns[static_cast<int>(prof::Kind::norm)].load();
    std::int64_t norm_after_piece = 0;
    {
        prof::Scope outer(prof::Kind::conv);
        pool.run(2, [&](int b, int) {
            if (b == 0)
                return;
            {
                prof::Scope inner(prof::Kind::norm);
                // The caller's scope is open at this moment, yet the worker sees only its own: the
                // depth is kept per thread.
                EXPECT_EQ(prof::depth, 1);
                auto const t0 = std::chrono::steady_clock::now();
                // Spins until the clock moves, so that the scope lasts a measurable time and its
                // counter must rise.
                while (std::chrono::steady_clock::now() == t0) {
                }
            }
            // Read once the inner scope has closed, since a scope adds its time at its end.
            norm_after_piece = prof::ns[static_cast<int>(prof::Kind::norm)].load();
        });
        EXPECT_EQ(prof::ns[static_cast<int>(prof::Kind::conv)].load(), conv_before);  // still open
    }
    EXPECT_GT(norm_after_piece, norm_before);
    EXPECT_GT(prof::ns[static_cast<int>(prof::Kind::conv)].load(), conv_before);
}

}  // namespace
}  // namespace demucs
