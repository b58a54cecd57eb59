#include "files/ProjectJsonRead.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace orvl::jsonread {

void kindError(Json const& value, char const* wanted) {
    throw Json::type_error::create(302, std::string("type must be ") + wanted + ", but is " + value.type_name(), &value);
}

void lookupError(Json const& value) {
    throw Json::type_error::create(306, std::string("cannot use value() with ") + value.type_name(), &value);
}

Json const* find(Json const& object, char const* key) {
    if (!object.is_object())
        lookupError(object);
    auto const it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

namespace {

template <class T>
constexpr bool kWide = std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint64_t> || std::is_same_v<T, double>;

// Integers wrap to the field's width (two's complement), as a cast does.
template <class T, class I>
T fromWhole(I whole) {
    return static_cast<T>(whole);
}

template <class T>
T fromFloat(double d, T fallback) {
    if (!std::isfinite(d))
        return fallback;
    if constexpr (std::is_same_v<T, double>) {
        return d;
    } else if constexpr (std::is_same_v<T, float>) {
        // A double past the float range has no float value (and its cast is undefined).
        return std::fabs(d) > static_cast<double>(FLT_MAX) ? fallback : static_cast<float>(d);
    } else {
        constexpr double kTwo63 = 9223372036854775808.0;
        constexpr double kTwo64 = 18446744073709551616.0;
        if (d >= kTwo63)
            return fromWhole<T>(d < kTwo64 ? static_cast<std::uint64_t>(d) : std::numeric_limits<std::uint64_t>::max());
        if (d < -kTwo63)
            return fromWhole<T>(std::numeric_limits<std::int64_t>::min());
        return fromWhole<T>(static_cast<std::int64_t>(d));  // cut toward zero
    }
}

}  // namespace

template <class T>
T number(Json const& value, T fallback) {
    switch (value.type()) {
    case Json::value_t::number_integer:
        return fromWhole<T>(value.get_ref<Json::number_integer_t const&>());
    case Json::value_t::number_unsigned:
        return fromWhole<T>(value.get_ref<Json::number_unsigned_t const&>());
    case Json::value_t::number_float:
        return fromFloat<T>(value.get_ref<Json::number_float_t const&>(), fallback);
    case Json::value_t::boolean:
        if constexpr (!kWide<T>)
            return static_cast<T>(value.get_ref<Json::boolean_t const&>() ? 1 : 0);
        [[fallthrough]];
    default:
        kindError(value, "number");
    }
}

template std::int32_t number<std::int32_t>(Json const&, std::int32_t);
template std::uint32_t number<std::uint32_t>(Json const&, std::uint32_t);
template std::int64_t number<std::int64_t>(Json const&, std::int64_t);
template std::uint64_t number<std::uint64_t>(Json const&, std::uint64_t);
template float number<float>(Json const&, float);
template double number<double>(Json const&, double);

bool boolean(Json const& value) {
    if (!value.is_boolean())
        kindError(value, "boolean");
    return value.get_ref<Json::boolean_t const&>();
}

bool getBool(Json const& object, char const* key, bool fallback) {
    Json const* v = find(object, key);
    return v ? boolean(*v) : fallback;
}

std::string getString(Json const& object, char const* key, std::string fallback) {
    Json const* v = find(object, key);
    if (!v)
        return fallback;
    if (!v->is_string())
        kindError(*v, "string");
    return v->get_ref<Json::string_t const&>();
}

int nestingDepth(Json const& value, int limit) {
    int deepest = 0;
    std::vector<std::pair<Json const*, int>> stack{{&value, 0}};
    while (!stack.empty()) {
        auto [v, depth] = stack.back();
        stack.pop_back();
        if (!v->is_structured())
            continue;
        ++depth;
        if (depth > deepest) {
            deepest = depth;
            if (deepest > limit)
                return deepest;
        }
        for (Json const& child : *v)
            if (child.is_structured())
                stack.emplace_back(&child, depth);
    }
    return deepest;
}

}  // namespace orvl::jsonread
