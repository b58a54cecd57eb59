#pragma once
// Reading values of the program's JSON documents: look-up with a default,
// number conversions that behave the same on every machine, and the JSON
// library's own error texts for values of the wrong kind.
//
// Number rules: a floating number is cut toward zero for an integer field; a
// number that the field's type cannot hold fails the read ("<key>: <value> is
// out of range"), never wrapping; a value that is not finite, or too large for
// a float field, gives the field's default. A field with a range of its own
// (`clamped`, FieldSpec ranges) takes the nearest end instead of failing.
// Fields of 32 bits or fewer also take a JSON bool; int64, uint64 and double
// fields take numbers only.

#include <algorithm>
#include <array>
#include <cstdint>
#include <climits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "files/JsonTree.h"

namespace orvl::jsonread {

// The library's "type must be <wanted>, but is <kind>" error.
[[noreturn]] void kindError(Json const& value, char const* wanted);
// The library's error for a look-up with a default on a value that is not an object.
[[noreturn]] void lookupError(Json const& value);

// The value under the key (the last one when it repeats), null when the key
// is absent; throws when `object` is not an object.
inline Json const* find(Json const& object, std::string_view key) {
    if (!object.isObject())
        lookupError(object);
    return object.member(key);
}

// A number the field's type cannot hold; caught with the document's other errors.
class OutOfRange : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

template <class T>
T number(Json const& value, T fallback);
// The number taken to the nearest of lo and hi when it lies outside them.
template <class T>
T clamped(Json const& value, T lo, T hi, T fallback);

#define ORVL_JSONREAD_NUMBER(T)                                   \
    extern template T number<T>(Json const&, T);                  \
    extern template T clamped<T>(Json const&, T, T, T);
ORVL_JSONREAD_NUMBER(std::int8_t)
ORVL_JSONREAD_NUMBER(std::uint8_t)
ORVL_JSONREAD_NUMBER(std::int16_t)
ORVL_JSONREAD_NUMBER(std::uint16_t)
ORVL_JSONREAD_NUMBER(std::int32_t)
ORVL_JSONREAD_NUMBER(std::uint32_t)
ORVL_JSONREAD_NUMBER(std::int64_t)
ORVL_JSONREAD_NUMBER(std::uint64_t)
ORVL_JSONREAD_NUMBER(float)
ORVL_JSONREAD_NUMBER(double)
#undef ORVL_JSONREAD_NUMBER

// The key's name in front of a range error from reading its value.
[[noreturn]] void rangeError(std::string_view key, OutOfRange const& e);

// As get below, for the member `v` already found under `key` (null: absent).
template <class T>
T getFound(Json const* v, std::string_view key, T fallback) {
    if (!v)
        return fallback;
    try {
        return number<T>(*v, fallback);
    } catch (OutOfRange const& e) {
        rangeError(key, e);
    }
}

template <class T>
T get(Json const& object, std::string_view key, T fallback) {
    return getFound<T>(find(object, key), key, fallback);
}

// The value under the key in [lo, hi]; a missing key gives the fallback, clamped too.
template <class T>
T getClampedFound(Json const* v, std::type_identity_t<T> fallback, std::type_identity_t<T> lo, std::type_identity_t<T> hi) {
    return v ? clamped<T>(*v, lo, hi, fallback) : std::clamp(fallback, lo, hi);
}

template <class T>
T getClamped(Json const& object, std::string_view key, std::type_identity_t<T> fallback, std::type_identity_t<T> lo,
             std::type_identity_t<T> hi) {
    return getClampedFound<T>(find(object, key), fallback, lo, hi);
}

inline std::int32_t getInt(Json const& o, std::string_view key, std::int32_t fallback) { return get<std::int32_t>(o, key, fallback); }
// For a member that clamps or repairs the value itself: any number, a value
// beyond 32 bits taken to the nearest end, so that the member's own rule applies.
inline std::int32_t getIntSaturated(Json const& o, std::string_view key, std::int32_t fallback) {
    return getClamped<std::int32_t>(o, key, fallback, INT32_MIN, INT32_MAX);
}
inline std::uint32_t getU32(Json const& o, std::string_view key, std::uint32_t fallback) { return get<std::uint32_t>(o, key, fallback); }
inline std::int64_t getI64(Json const& o, std::string_view key, std::int64_t fallback) { return get<std::int64_t>(o, key, fallback); }
inline std::uint64_t getU64(Json const& o, std::string_view key, std::uint64_t fallback) { return get<std::uint64_t>(o, key, fallback); }
inline float getFloat(Json const& o, std::string_view key, float fallback) { return get<float>(o, key, fallback); }
inline double getDouble(Json const& o, std::string_view key, double fallback) { return get<double>(o, key, fallback); }

bool boolean(Json const& value);
bool getBool(Json const& object, std::string_view key, bool fallback);
// The string itself; throws when the value is not a string.
std::string string(Json const& value);
std::string getString(Json const& object, std::string_view key, std::string fallback);

// The members under `keys` (given in byte order, each once) of a record the
// reader asks for many members: one walk over an object in the writer's form
// (keys ascending, each once), else one look-up each. Throws as find does
// when `object` is not an object.
template <std::size_t N>
constexpr bool inByteOrder(std::array<std::string_view, N> const& keys) {
    for (std::size_t i = 1; i < N; ++i)
        if (!(keys[i - 1] < keys[i]))
            return false;
    return true;
}

template <std::size_t N>
void findMembers(Json const& object, std::array<std::string_view, N> const& keys, std::array<Json const*, N>& found) {
    if (!object.isObject())
        lookupError(object);
    found.fill(nullptr);
    if (!object.ascending()) {
        for (std::size_t i = 0; i < N; ++i)
            found[i] = object.member(keys[i]);
        return;
    }
    // Byte order of short keys (a plain loop beats memcmp for them).
    auto less = [](std::string_view a, std::string_view b) {
        std::size_t const n = a.size() < b.size() ? a.size() : b.size();
        for (std::size_t k = 0; k < n; ++k)
            if (a[k] != b[k])
                return static_cast<unsigned char>(a[k]) < static_cast<unsigned char>(b[k]);
        return a.size() < b.size();
    };
    std::size_t i = 0;
    for (Json const& m : object) {
        std::string_view const key = m.key();
        while (i < N && less(keys[i], key))
            ++i;
        if (i == N)
            return;
        if (keys[i] == key)
            found[i++] = &m;
    }
}

// Visits the elements of a list value the way the library walks a value:
// an array element by element, an object value by value (by key), null as
// nothing, anything else as a list of that one value. A deferred list is
// parsed one element at a time. A visitor that returns bool stops the walk
// by returning false.
template <class F>
void forEach(Json const& list, F&& f) {
    auto visit = [&f](Json const& e) {
        if constexpr (std::is_void_v<decltype(f(e))>) {
            f(e);
            return true;
        } else {
            return static_cast<bool>(f(e));
        }
    };
    if (list.deferred()) {
        JsonDoc scratch;
        bool whole = true;
        JsonDoc::forEachDeferred(list, scratch, [&](Json const& e) { return whole = visit(e); });
        if (whole)
            list.markWalked();
        return;
    }
    if (list.isNull())
        return;
    if (list.isArray()) {
        for (Json const& e : list)
            if (!visit(e))
                return;
        return;
    }
    if (list.isObject()) {
        for (Json const* e : list.sortedMembers())
            if (!visit(*e))
                return;
        return;
    }
    visit(list);
}

// forEach over the value under the key; an absent key is an empty list.
template <class F>
void forEachIn(Json const& object, std::string_view key, F&& f) {
    if (Json const* v = find(object, key))
        forEach(*v, f);
}

// Deepest nesting of arrays and objects below and including `value`
// (a scalar is 0), counted without recursion; stops counting past `limit`.
int nestingDepth(Json const& value, int limit);

// The value's text in the library's compact form (keys in byte order, each
// once), as a kept record is stored.
std::string compactText(Json const& value);

}  // namespace orvl::jsonread
