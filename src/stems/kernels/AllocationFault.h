#pragma once
// A seam for tests: makes one of the kernels' own buffer allocations fail as
// exhausted memory would, so a test can show that the failure reaches the
// caller only after every piece has ended and that nothing leaks. Off in the
// program.

namespace demucs {

// The nth kernel buffer allocated from now on (0: the next one, on any
// thread) throws std::bad_alloc instead; a negative nth turns the seam off.
void fail_kernel_allocation(long nth);

namespace detail {

// Called just before a kernel allocates a buffer.
void allocation_point();

}  // namespace detail

}  // namespace demucs
