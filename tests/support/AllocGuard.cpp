// Replaces the global allocation functions with counting ones. The counter is
// per thread, so work on other threads never shows up in a guard.
#include "AllocGuard.h"

#include <cstdlib>
#include <new>

namespace {

// Only ever rises: freeing does not lower it and no guard resets it. Guards work with differences,
// so an outer guard also counts what is allocated under an inner one.
thread_local std::size_t tAllocations = 0;
thread_local orvl::test::AllocGuard* tGuard = nullptr;

// Counts the attempt before making it, so a failed one counts too. Failure comes back as null,
// which the callers turn into bad_alloc or pass on. An align of 0 asks for malloc's own alignment.
void* allocate(std::size_t size, std::size_t align) {
    ++tAllocations;
    // malloc may return null for size 0, which would look like a failure here, while new must give
    // a real pointer.
    if (size == 0)
        size = 1;
    void* p = nullptr;
    if (align > alignof(std::max_align_t)) {
        if (posix_memalign(&p, align, size) != 0)
            p = nullptr;
    } else {
        p = std::malloc(size);
    }
    return p;
}

}  // namespace

namespace orvl::test {

AllocGuard::AllocGuard() : start_(tAllocations), outer_(tGuard) { tGuard = this; }
AllocGuard::~AllocGuard() { tGuard = outer_; }
// Must be called on the thread that made the guard, because it reads the calling thread's counter.
std::size_t AllocGuard::count() const { return tAllocations - start_; }

}  // namespace orvl::test

void* operator new(std::size_t size) {
    if (void* p = allocate(size, 0))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size, 0))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = allocate(size, static_cast<std::size_t>(align)))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = allocate(size, static_cast<std::size_t>(align)))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return allocate(size, 0); }
// Memory from malloc and from posix_memalign is released alike by free, so every form of delete
// can ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
