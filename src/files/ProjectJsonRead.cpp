#include "files/ProjectJsonRead.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvl::jsonread {

namespace {

using Library = nlohmann::json;

}  // namespace

void kindError(Json const& value, char const* wanted) {
    throw Library::type_error::create(302, std::string("type must be ") + wanted + ", but is " + value.typeName(),
                                      static_cast<Library const*>(nullptr));
}

void lookupError(Json const& value) {
    throw Library::type_error::create(306, std::string("cannot use value() with ") + value.typeName(),
                                      static_cast<Library const*>(nullptr));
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
    switch (value.kind()) {
    case Json::Kind::Integer:
        return fromWhole<T>(value.intValue());
    case Json::Kind::Unsigned:
        return fromWhole<T>(value.unsignedValue());
    case Json::Kind::Float:
        return fromFloat<T>(value.floatValue(), fallback);
    case Json::Kind::Bool:
        if constexpr (!kWide<T>)
            return static_cast<T>(value.boolValue() ? 1 : 0);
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
    Json const* v = find(object, key);
    return v ? string(*v) : fallback;
}

int nestingDepth(Json const& value, int limit) {
    int deepest = 0;
    std::vector<std::pair<Json const*, int>> stack{{&value, 0}};
    while (!stack.empty()) {
        auto [v, depth] = stack.back();
        stack.pop_back();
        if (!v->isStructured())
            continue;
        ++depth;
        if (depth > deepest) {
            deepest = depth;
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
    return Library::parse(value.text()).dump(-1, ' ', false, Library::error_handler_t::replace);
}

}  // namespace orvl::jsonread
