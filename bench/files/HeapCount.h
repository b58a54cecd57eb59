#pragma once
// The heap the file benchmarks' program holds, counted through wrapped
// malloc, posix_memalign and free (the link options in CMakeLists.txt; the
// test support's operator new calls the first two).

namespace orvl::bench {

long long heapLive();
long long heapPeak();
// Starts a new peak from what is live now, and returns that.
long long heapPeakFromNow();

}  // namespace orvl::bench
