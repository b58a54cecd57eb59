/*
 * Calls malloc_trim if __GLIBC__ is defined at this point, otherwise does nothing.
 */
#include "stems/kernels/FreeMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace demucscpp {

void release_free_memory() {
#if defined(__GLIBC__)
    // A pad of 0 requests no extra slack at the heap's top.
    malloc_trim(0);
#endif
}

}  // namespace demucscpp
