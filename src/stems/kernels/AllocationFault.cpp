/*
 * One atomic countdown shared by all threads picks which allocation throws.
 */
#include "stems/kernels/AllocationFault.h"

#include <atomic>
#include <new>

namespace demucs {

namespace {

std::atomic<long> countdown{-1};

}  // namespace

void fail_kernel_allocation(long nth) { countdown.store(nth < 0 ? -1 : nth); }

namespace detail {

void allocation_point() {
    if (countdown.load(std::memory_order_relaxed) < 0)
        return;
    // fetch_sub returns the old value, so from 1 the first call passes, the second throws and
    // leaves the count negative, off again.
    if (countdown.fetch_sub(1) == 0)
        throw std::bad_alloc();
}

}  // namespace detail

}  // namespace demucs
