#pragma once
// Always-on timing counters per kind of operation. A timed operation opens a
// Scope of its kind as its first action; only the outermost scope on a thread
// adds its steady-clock time to the counter of its kind, so nested operations
// count under the kind of the one around them. A scope on a pool worker is the
// outermost on that thread and counts in its own right: the counters together
// may exceed the wall-clock time of a run.

#include <atomic>
#include <cstdint>

namespace demucs::prof {

enum class Kind : std::int32_t { gemm = 0, attention, conv, conv_tr, norm, shuffle, other };

inline constexpr int kKinds = 7;
inline constexpr char const* kNames[kKinds] = {"gemm", "attention", "conv", "conv-tr", "norm", "shuffle", "other"};

// Nanoseconds per kind, added to by scopes and zeroed by the stem separator before a run.
extern std::atomic<std::int64_t> ns[kKinds];
// Scopes open on the calling thread.
inline thread_local std::int32_t depth = 0;

struct Scope {
    explicit Scope(Kind k) noexcept;
    ~Scope();
    Scope(Scope const&) = delete;
    Scope& operator=(Scope const&) = delete;

    std::int32_t kind;
    std::int64_t start;  // steady-clock nanoseconds, taken only by the outermost scope
};

}  // namespace demucs::prof
