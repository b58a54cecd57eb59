// The operation profiler: only the outermost scope on a thread counts, and
// every kernel counts under its own kind.
#include "stems/kernels/Profiler.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PoolProbe.h"
#include "TestData.h"
#include "stems/kernels/Conv1d.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/Gemm.h"
#include "stems/kernels/Permute.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {
namespace {

using Counts = std::array<std::int64_t, prof::kKinds>;

// The totals are shared by the whole process and are not reset between tests, so each test takes
// this copy first and looks at what was added since.
Counts counts() {
    Counts c{};
    for (int k = 0; k < prof::kKinds; ++k)
        c[k] = prof::ns[k].load();
    return c;
}

std::int64_t added(Counts const& before, prof::Kind k) {
    return prof::ns[static_cast<int>(k)].load() - before[static_cast<int>(k)];
}

// Lets the steady clock move on, so a scope around it has a time above zero.
void tick() {
    auto const t0 = std::chrono::steady_clock::now();
    // The steady clock never runs backwards, so the first reading that differs is a later one.
    while (std::chrono::steady_clock::now() == t0) {
    }
}

// The inner scope's time is part of the outer one's; adding both would count the same stretch
// twice.
TEST(Profiler, OnlyTheOutermostScopeOfAThreadAddsItsTime) {
    auto const before = counts();
    {
        prof::Scope attention(prof::Kind::attention);
        {
            prof::Scope conv(prof::Kind::conv);
            // depth counts the scopes open on this thread: 1 after attention, 2 after conv.
            EXPECT_EQ(prof::depth, 2);
            tick();
        }
        EXPECT_EQ(added(before, prof::Kind::attention), 0);  // not closed yet
    }
    // A depth left above zero would make later scopes on this thread look nested, and their time
    // would be lost.
    EXPECT_EQ(prof::depth, 0);
    EXPECT_EQ(added(before, prof::Kind::conv), 0);
    EXPECT_GT(added(before, prof::Kind::attention), 0);
}

// The second check compares with the first scope's total, not with zero, so a scope that overwrote
// the total instead of adding to it could fail here.
TEST(Profiler, SequentialOutermostScopesAddBothTimes) {
    auto const before = counts();
    std::int64_t first = 0;
    {
        prof::Scope s(prof::Kind::shuffle);
        tick();
    }
    first = added(before, prof::Kind::shuffle);
    EXPECT_GT(first, 0);
    {
        prof::Scope s(prof::Kind::shuffle);
        tick();
    }
    EXPECT_GT(added(before, prof::Kind::shuffle), first);
}

TEST(Profiler, AnOperationThatThrowsStillAddsItsTime) {
    auto const before = counts();
    // EXPECT_THROW catches the exception, so the stack unwinds and the scope's destructor runs;
    // that is where both the time and the depth are settled.
    auto op = [] {
        prof::Scope s(prof::Kind::norm);
        tick();
        throw std::runtime_error("failed");
    };
    EXPECT_THROW(op(), std::runtime_error);
    EXPECT_EQ(prof::depth, 0);
    EXPECT_GT(added(before, prof::Kind::norm), 0);
}

TEST(Profiler, EveryKernelCountsUnderItsKindAndNothingUnderOther) {
    test::use_pool(2);
    test::Random r(7);
    // Two rows: a one-row operand needs no permutation.
    auto const x = test::random3(r, 2, 48, 300);
    auto const w = test::random3(r, 6, 48, 3);
    auto const wt = test::random3(r, 48, 8, 8);
    auto const b6 = test::random1(r, 6);
    auto const b8 = test::random1(r, 8);
    Eigen::MatrixXf const a = test::random_matrix(r, 70, 20);
    Eigen::MatrixXf const m = test::random_matrix(r, 20, 9);

    struct Case {
        char const* name;
        std::function<void ()> op;
        std::vector<prof::Kind> kinds;
    };
    // The 1-D convolutions list two kinds, so their permutations and their kernel must each be an
    // outermost scope. A scope opened around the whole call would swallow both and fail the case.
    Case const cases[] = {
        {"permute3", [&] { permute3(x, {2, 0, 1}); }, {prof::Kind::shuffle}},
        {"conv1d: two permutations and the 2-D kernel",
         [&] { conv1d<48, 6, 3, 1, 1, 1>(x, w, b6); },
         {prof::Kind::shuffle, prof::Kind::conv}},
        {"conv1d_tr", [&] { conv1d_tr<48, 8, 8, 4, 0, 1>(x, wt, b8); }, {prof::Kind::shuffle, prof::Kind::conv_tr}},
        {"parallel_gemm", [&] {
             Eigen::MatrixXf c;
             parallel_gemm(a, m, c);
         },
         {prof::Kind::gemm}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const before = counts();
        c.op();
        // Kinds outside the list are checked too: their totals must stay exactly as they were, so
        // time booked under a wrong kind fails as surely as time missing from the right one.
        for (int k = 0; k < prof::kKinds; ++k) {
            bool const expected = std::find(c.kinds.begin(), c.kinds.end(), static_cast<prof::Kind>(k)) != c.kinds.end();
            EXPECT_EQ(prof::ns[k].load() > before[k], expected) << prof::kNames[k];
        }
    }
    // This is the total itself, not a difference, so it also covers whatever ran earlier in the
    // process. A test that opens a scope of this kind before this one would break it.
    EXPECT_EQ(prof::ns[static_cast<int>(prof::Kind::other)].load(), 0);
}

}  // namespace
}  // namespace demucs
