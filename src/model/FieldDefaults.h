#pragma once
// A model field's default and, where readers keep it in bounds, its range.
// Written once next to the type; the struct's initialiser, the document
// writer's "omit when default" and the reader's fallback and clamp all use it.

#include <limits>

namespace orvl {

template <class T>
struct FieldSpec {
    T def;
    T lo = std::numeric_limits<T>::lowest();
    T hi = std::numeric_limits<T>::max();
    bool ranged = false;  // readers clamp to [lo, hi] only when a range is given

    constexpr FieldSpec(T value) : def(value) {}
    constexpr FieldSpec(T value, T low, T high) : def(value), lo(low), hi(high), ranged(true) {}

    constexpr bool holds(T v) const { return v >= lo && v <= hi; }
    // v held to the range, compared in v's own type; a NaN stays a NaN.
    template <class V>
    constexpr V clamped(V v) const {
        V const low = static_cast<V>(lo), high = static_cast<V>(hi);
        return v < low ? low : high < v ? high : v;
    }
};

}  // namespace orvl
