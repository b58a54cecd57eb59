#pragma once
// Model fields read and written through their FieldSpec: the reader falls
// back to the field's default and keeps the value in its range, the writer
// leaves out a value equal to the default.

#include <algorithm>
#include <cstdint>
#include <type_traits>

#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"
#include "model/FieldDefaults.h"

namespace orvl {

namespace jsonread {

// Narrow integer fields are read as int32 and then clamped or cut to the
// field; the others as their own type.
template <class T>
using ReadAs = std::conditional_t<std::is_integral_v<T> && sizeof(T) < 4, std::int32_t, T>;

// The value under the key (`fallback` when it is missing), clamped to the
// field's range when it has one; without one a narrow integer keeps its low bits.
template <class T>
T read(Json const& object, std::string_view key, FieldSpec<T> const& field, std::type_identity_t<T> fallback) {
    if constexpr (std::is_same_v<T, bool>) {
        return getBool(object, key, fallback);
    } else {
        using W = ReadAs<T>;
        W const v = get<W>(object, key, static_cast<W>(fallback));
        if (!field.ranged)
            return static_cast<T>(v);
        return static_cast<T>(std::clamp(v, static_cast<W>(field.lo), static_cast<W>(field.hi)));
    }
}

template <class T>
T read(Json const& object, std::string_view key, FieldSpec<T> const& field) {
    return read(object, key, field, field.def);
}

// A choice among codes: the value cut to the field, and the default when that
// is not one of the codes lo to hi.
template <class T>
T readChoice(Json const& object, std::string_view key, FieldSpec<T> const& field, std::type_identity_t<T> fallback) {
    using W = ReadAs<T>;
    auto const v = static_cast<T>(get<W>(object, key, static_cast<W>(fallback)));
    return field.holds(v) ? v : field.def;
}

template <class T>
T readChoice(Json const& object, std::string_view key, FieldSpec<T> const& field) {
    return readChoice(object, key, field, field.def);
}

}  // namespace jsonread

// Writes the member unless it holds the field's default.
template <class T>
void memberUnlessDefault(JsonText& w, char const* key, T const& value, FieldSpec<T> const& field) {
    if (value != field.def)
        w.member(key, value);
}

}  // namespace orvl
