#pragma once
// Between the stages of a forward pass nearly every kernel buffer is freed,
// but the allocator keeps the pages, in every worker thread's own arena; the
// next stage's buffers, of other sizes, then take new ones. Handing the free
// pages back before the stages that set the peak keeps the process's peak
// near what is in use.

namespace demucscpp {

// Returns the allocator's free pages to the system (glibc; nothing elsewhere).
void release_free_memory();

}  // namespace demucscpp
