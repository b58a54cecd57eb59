#pragma once
// Parameter values as whole numbers: the built-in processes read their
// choices and counts this way. Saturating, and NaN gives 0, so no value can
// reach an undefined conversion.

#include <cmath>
#include <limits>

namespace orvl::proc {

inline int truncated(double v) {
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Nearest whole number, halves away from zero.
inline int rounded(double v) { return truncated(std::round(v)); }

}  // namespace orvl::proc
