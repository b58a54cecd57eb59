/*
 * Turns JSON values into C++ values and reports a wrong kind with the JSON library's own error
 * type. Numbers go through place, which tells whether a value lies below, inside or above the
 * target type; number turns a miss into OutOfRange, while clamped turns it into the nearer end.
 * Two further helpers work on whole values, one measuring nesting and one printing compact text.
 */
#include "files/ProjectJsonRead.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvl::jsonread {

namespace {

using Library = nlohmann::json;

}  // namespace

// The id 302 and the wording match the library's own errors, so a handler can treat both alike.
// The typed null says there is no library value to attach.
void kindError(Json const& value, char const* wanted) {
    throw Library::type_error::create(302, std::string("type must be ") + wanted + ", but is " + value.typeName(),
                                      static_cast<Library const*>(nullptr));
}

void lookupError(Json const& value) {
    throw Library::type_error::create(306, std::string("cannot use value() with ") + value.typeName(),
                                      static_cast<Library const*>(nullptr));
}

// number does not know which key it reads for, so getFound catches its error and adds the name
// here. List elements read directly with number get a message without a key.
void rangeError(std::string_view key, OutOfRange const& e) {
    throw OutOfRange("\"" + std::string(key) + "\": " + e.what());
}

namespace {

// The types that refuse a JSON bool in place.
template <class T>
constexpr bool kWide = std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t> || std::is_same_v<T, double>;

template <class T>
[[noreturn]] void outOfRange(Json const& value) {
    std::string text;
    switch (value.kind()) {
    case Json::Kind::Integer: text = std::to_string(value.intValue()); break;
    case Json::Kind::Unsigned: text = std::to_string(value.unsignedValue()); break;
    // Only floating numbers get here, since place reports no miss for a bool and throws for other
    // kinds. Seventeen digits identify a double exactly and take at most 24 characters, which fits
    // the buffer.
    default: {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g", value.floatValue());
        text = buffer;
    }
    }
    throw OutOfRange(text + " is out of range");
}

// Where a number lies against T's range: below, inside (with its value) or above.
template <class T>
struct Placed {
    // When the side is not 0, value is only a zero and must not be used.
    int side = 0;  // -1 below, 0 inside, 1 above
    T value{};
};

template <class T>
Placed<T> place(Json const& value, T fallback) {
    using L = std::numeric_limits<T>;
    switch (value.kind()) {
    case Json::Kind::Integer: {
        // For an unsigned T the sign is tested before the cast, because -1 would otherwise turn
        // into a huge positive number. For int8, -200 lies below and 200 above.
        std::int64_t const i = value.intValue();
        if constexpr (std::is_floating_point_v<T>)
            return {0, static_cast<T>(i)};
        else if constexpr (std::is_unsigned_v<T>)
            return i < 0 ? Placed<T>{-1} : static_cast<std::uint64_t>(i) > L::max() ? Placed<T>{1} : Placed<T>{0, static_cast<T>(i)};
        else
            return i < L::lowest() ? Placed<T>{-1} : i > L::max() ? Placed<T>{1} : Placed<T>{0, static_cast<T>(i)};
    }
    case Json::Kind::Unsigned: {
        // Never below the range. The comparison is made in 64 bits before narrowing; narrowed
        // first, 256 would pass as 0 for a uint8.
        std::uint64_t const u = value.unsignedValue();
        if constexpr (std::is_floating_point_v<T>)
            return {0, static_cast<T>(u)};
        else
            return u > static_cast<std::uint64_t>(L::max()) ? Placed<T>{1} : Placed<T>{0, static_cast<T>(u)};
    }
    case Json::Kind::Float: {
        double const d = value.floatValue();
        // Reported as inside with the fallback, so number does not throw and clamped does not pick
        // an end by the sign of an infinity.
        if (!std::isfinite(d))
            return {0, fallback};
        if constexpr (std::is_same_v<T, double>) {
            return {0, d};
        } else if constexpr (std::is_same_v<T, float>) {
            // A double past the float range has no float value (and its cast is undefined).
            return std::fabs(d) > static_cast<double>(FLT_MAX) ? Placed<T>{0, fallback} : Placed<T>{0, static_cast<float>(d)};
        } else {
            // Cutting comes before the range test: for a uint8, 255.9 is cut to 255 and fits, -0.9
            // becomes zero and fits, and 256.0 reaches the top and lies above.
            double const whole = std::trunc(d);  // cut toward zero
            // The ends as doubles: 2^63 and 2^64 are exact, so >= and < stay right at the top.
            double const lo = static_cast<double>(L::lowest());
            double const top = std::is_same_v<T, std::int64_t> ? 9223372036854775808.0
                               : std::is_same_v<T, std::uint64_t> ? 18446744073709551616.0
                                                                  : static_cast<double>(L::max()) + 1.0;
            if (whole < lo)
                return {-1};
            if (whole >= top)
                return {1};
            return {0, static_cast<T>(whole)};
        }
    }
    case Json::Kind::Bool:
        if constexpr (!kWide<T>)
            return {0, static_cast<T>(value.boolValue() ? 1 : 0)};
        [[fallthrough]];
    default:
        kindError(value, "number");
    }
}

}  // namespace

template <class T>
T number(Json const& value, T fallback) {
    Placed<T> const p = place<T>(value, fallback);
    if (p.side != 0)
        outOfRange<T>(value);
    return p.value;
}

template <class T>
T clamped(Json const& value, T lo, T hi, T fallback) {
    // The side covers values T cannot hold, the last clamp those it can: for a uint8 limited to 0
    // to 127, both 300 and 200 give 127. A fallback is clamped as well.
    Placed<T> const p = place<T>(value, fallback);
    if (p.side < 0)
        return lo;
    if (p.side > 0)
        return hi;
    return std::clamp(p.value, lo, hi);
}

// The template bodies are visible only here, so other files link to these instances. A new type
// needs a line both here and in the header's extern list.
#define ORVL_JSONREAD_NUMBER(T)                        \
    template T number<T>(Json const&, T);              \
    template T clamped<T>(Json const&, T, T, T);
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

bool boolean(Json const& value) {
    // Nothing is converted: a number 1 throws instead of counting as true.
    if (!value.isBool())
        kindError(value, "boolean");
    return value.boolValue();
}

bool getBool(Json const& object, std::string_view key, bool fallback) {
    Json const* v = find(object, key);
    return v ? boolean(*v) : fallback;
}

std::string string(Json const& value) {
    if (!value.isString())
        kindError(value, "string");
    return std::string(value.str());
}

std::string getString(Json const& object, std::string_view key, std::string fallback) {
    // Only an absent key gives the fallback; a null stored under the key is a value of the wrong
    // kind and throws.
    Json const* v = find(object, key);
    return v ? string(*v) : fallback;
}

int nestingDepth(Json const& value, int limit) {
    int deepest = 0;
    // Each entry pairs a value with the depth of its parent, so for [[1], 2] the outer array
    // counts as 1 and the inner one as 2.
    std::vector<std::pair<Json const*, int>> stack{{&value, 0}};
    while (!stack.empty()) {
        auto [v, depth] = stack.back();
        stack.pop_back();
        if (!v->isStructured())
            continue;
        ++depth;
        if (depth > deepest) {
            deepest = depth;
            // Returns at the first level past the limit, so the result may be less than the true
            // depth: [[[1]]] with limit 1 gives 2.
            if (deepest > limit)
                return deepest;
        }
        for (Json const& child : *v)
            if (child.isStructured())
                stack.emplace_back(&child, depth);
    }
    return deepest;
}

std::string compactText(Json const& value) {
    // Kept records are small and rare: the library prints them, so they keep its exact form.
    if (Library const* lib = value.library())
        return lib->dump(-1, ' ', false, Library::error_handler_t::replace);
    // Parsing the text first sorts the keys and keeps the last of a repeated one. The replace
    // handler prints invalid UTF-8 as the replacement character where the default handler would
    // throw.
    return Library::parse(value.text()).dump(-1, ' ', false, Library::error_handler_t::replace);
}

}  // namespace orvl::jsonread
