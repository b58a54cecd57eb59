#pragma once
// Reading values of the program's JSON documents: look-up with a default,
// number conversions that behave the same on every machine, and the JSON
// library's own error texts for values of the wrong kind.
//
// Number rules: a floating number is cut toward zero for an integer field and
// then wraps like an integer of that value; a value that is not finite, or
// too large for a float field, gives the field's default. int32, uint32 and
// float fields also take a JSON bool; int64, uint64 and double fields take
// numbers only.

#include <cstdint>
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

template <class T>
T number(Json const& value, T fallback);
extern template std::int32_t number<std::int32_t>(Json const&, std::int32_t);
extern template std::uint32_t number<std::uint32_t>(Json const&, std::uint32_t);
extern template std::int64_t number<std::int64_t>(Json const&, std::int64_t);
extern template std::uint64_t number<std::uint64_t>(Json const&, std::uint64_t);
extern template float number<float>(Json const&, float);
extern template double number<double>(Json const&, double);

template <class T>
T get(Json const& object, std::string_view key, T fallback) {
    Json const* v = find(object, key);
    return v ? number<T>(*v, fallback) : fallback;
}

inline std::int32_t getInt(Json const& o, std::string_view key, std::int32_t fallback) { return get<std::int32_t>(o, key, fallback); }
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
