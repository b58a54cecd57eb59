#pragma once
// Writing to standard error where stdio cannot be trusted (a signal handler,
// a process on its way down): no allocation, retried until everything is
// written or the write fails.

#include <cstring>

#include <unistd.h>

namespace orvl {

inline void writeStderr(char const* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        ssize_t const n = ::write(STDERR_FILENO, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<std::size_t>(n);
    }
}

}  // namespace orvl
