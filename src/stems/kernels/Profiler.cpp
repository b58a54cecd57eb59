/*
 * Times the outermost scope on a thread by raising a thread-local depth on entry and lowering it
 * on exit, so a scope must end on the thread that opened it.
 */
#include "stems/kernels/Profiler.h"

#include <chrono>

namespace demucs::prof {

std::atomic<std::int64_t> ns[kKinds];

namespace {

std::int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Scope::Scope(Kind k) noexcept : kind(static_cast<std::int32_t>(k)), start(0) {
    if (depth++ == 0)
        start = now_ns();
}

Scope::~Scope() {
    if (--depth == 0)
        ns[kind].fetch_add(now_ns() - start);
}

}  // namespace demucs::prof
