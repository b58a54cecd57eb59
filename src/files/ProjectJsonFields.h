#pragma once
// Model fields read and written through their FieldSpec: the reader falls
// back to the field's default and keeps the value in its range, the writer
// leaves out a value equal to the default.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"
#include "model/FieldDefaults.h"

namespace orvl {

namespace jsonread {

// The readers below, for the member `v` already found under `key` (null: absent).
template <class T>
T readFound(Json const* v, std::string_view key, FieldSpec<T> const& field, std::type_identity_t<T> fallback) {
    if constexpr (std::is_same_v<T, bool>) {
        return v ? boolean(*v) : fallback;
    } else {
        if (!field.ranged)
            return getFound<T>(v, key, fallback);
        return getClampedFound<T>(v, fallback, field.lo, field.hi);
    }
}

template <class T>
T readFound(Json const* v, std::string_view key, FieldSpec<T> const& field) {
    return readFound(v, key, field, field.def);
}

template <class T>
T readChoiceFound(Json const* v, FieldSpec<T> const& field, std::type_identity_t<T> fallback) {
    if (!v)
        return fallback;
    // Read wide, so that no code outside the type can pass as one inside it.
    std::int32_t const code = clamped<std::int32_t>(*v, std::numeric_limits<std::int32_t>::lowest(),
                                                    std::numeric_limits<std::int32_t>::max(), field.def);
    return code >= static_cast<std::int32_t>(field.lo) && code <= static_cast<std::int32_t>(field.hi)
               ? static_cast<T>(code)
               : field.def;
}

template <class T>
T readChoiceFound(Json const* v, FieldSpec<T> const& field) {
    return readChoiceFound(v, field, field.def);
}

// The value under the key (`fallback` when it is missing), taken to the
// nearest end of the field's range when it has one; without a range, a
// value the field's type cannot hold fails the read.
template <class T>
T read(Json const& object, std::string_view key, FieldSpec<T> const& field, std::type_identity_t<T> fallback) {
    return readFound(find(object, key), key, field, fallback);
}

template <class T>
T read(Json const& object, std::string_view key, FieldSpec<T> const& field) {
    return read(object, key, field, field.def);
}

// A choice among codes: the default when the value is not one of the codes lo to hi.
template <class T>
T readChoice(Json const& object, std::string_view key, FieldSpec<T> const& field, std::type_identity_t<T> fallback) {
    return readChoiceFound(find(object, key), field, fallback);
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
