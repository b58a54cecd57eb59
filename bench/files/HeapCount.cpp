/*
 * Keeps a running total of the heap bytes in use and the highest total seen, in two atomics. The
 * wrappers add a block's usable size once an allocation has succeeded and subtract the same
 * measure before the block is freed, so the two sides balance whatever size was asked for.
 */
#include "HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cstddef>

namespace {

std::atomic<long long> gLive{0};
std::atomic<long long> gPeak{0};

void count(void* p) {
    if (!p)
        return;
    auto const size = static_cast<long long>(malloc_usable_size(p));
    long long const live = gLive.fetch_add(size, std::memory_order_relaxed) + size;
    long long peak = gPeak.load(std::memory_order_relaxed);
    // A failed exchange loads the newer peak, so the loop ends when another thread has already
    // stored one as high.
    while (live > peak && !gPeak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
}

}  // namespace

extern "C" void* __real_malloc(std::size_t n);
extern "C" int __real_posix_memalign(void** p, std::size_t align, std::size_t n);
extern "C" void __real_free(void* p);

extern "C" void* __wrap_malloc(std::size_t n) {
    void* p = __real_malloc(n);
    count(p);
    return p;
}

extern "C" int __wrap_posix_memalign(void** p, std::size_t align, std::size_t n) {
    int const result = __real_posix_memalign(p, align, n);
    if (result == 0)
        count(*p);
    return result;
}

extern "C" void __wrap_free(void* p) {
    if (p)
        gLive.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
    __real_free(p);
}

namespace orvl::bench {

long long heapLive() { return gLive.load(); }
long long heapPeak() { return gPeak.load(); }
long long heapPeakFromNow() {
    long long const now = gLive.load();
    gPeak.store(now);
    return now;
}

}  // namespace orvl::bench
