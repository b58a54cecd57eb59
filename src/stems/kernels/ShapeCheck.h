#pragma once
// The kernels' checks of the shapes they are given: a wrong shape is a
// caller's fault that would otherwise read or write outside a buffer, so the
// check stays in every build (the optimised one drops assert()).

#include <stdexcept>

namespace demucs {

// Throws std::invalid_argument with what when ok is false.
inline void check_shape(bool ok, char const* what) {
    if (!ok)
        throw std::invalid_argument(what);
}

}  // namespace demucs
