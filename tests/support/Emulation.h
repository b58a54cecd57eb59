#pragma once
// Whether the tests run under user-mode emulation of the unit (the AArch64
// step of scripts/dev and the aarch64 test preset set ORVL_EMULATED). The
// emulator starves a guest thread that spins waiting for another, so tests
// that wait on a second thread of their own skip there; they run natively.

#include <cstdlib>

#include <gtest/gtest.h>

namespace orvl::test {

inline bool underEmulation() {
    char const* e = std::getenv("ORVL_EMULATED");
    return e && *e && *e != '0';
}

}  // namespace orvl::test

#define ORVL_SKIP_UNDER_EMULATION()                                                           \
    do {                                                                                      \
        if (::orvl::test::underEmulation())                                                   \
            GTEST_SKIP() << "waits on a thread of its own, which the emulator starves";       \
    } while (0)
