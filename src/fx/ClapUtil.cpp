/*
 * Turns parameter definitions into CLAP's C structs and checks ids, events and keys that arrive as
 * raw C data. fillParamInfo writes the given index as the parameter's id and valueList uses ids as
 * positions, so callers must number parameters in list order.
 */
#include "fx/ClapUtil.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "fx/ValueText.h"

namespace orvl::fx::clapx {

// Cuts text that doesn't fit and still returns true: "Phaser" with capacity 4 becomes "Pha" plus
// the terminator.
bool copyText(std::string const& text, char* out, std::uint32_t capacity) {
    if (!out || capacity == 0)
        return false;
    std::size_t const n = std::min<std::size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return true;
}

// Stores only pointers, so the strings and the feature list must outlive d and stay unchanged.
void fillDescriptor(clap_plugin_descriptor_t& d, std::string const& id, std::string const& name,
                    std::string const& version, char const* description, char const* const* features) {
    d.clap_version = CLAP_VERSION_INIT;
    d.id = id.c_str();
    d.name = name.c_str();
    d.vendor = "Orvelin";
    d.url = "";
    d.manual_url = "";
    d.support_url = "";
    d.version = version.c_str();
    d.description = description;
    d.features = features;
}

void fillParamInfo(ParamDef const& p, std::uint32_t index, std::uint32_t flags, clap_param_info_t* info) {
    std::memset(info, 0, sizeof *info);
    info->id = index;
    info->flags = flags;
    info->cookie = nullptr;
    copyText(p.name, info->name, sizeof info->name);
    copyText(p.module, info->module, sizeof info->module);
    info->min_value = p.lo;
    info->max_value = p.hi;
    info->default_value = p.def;
}

std::uint32_t kindFlags(ParamDef const& p) {
    if (p.kind == kChoice)
        return CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
    if (p.kind == kInteger)
        return CLAP_PARAM_IS_STEPPED;
    return 0;
}

// Starts from the defaults, then overlays the values in order: with 3 parameters, ids 2, 7, 2 skip
// the 7, and the last value for 2 wins.
std::vector<float> valueList(std::vector<ParamDef> const& params, clap_id const* ids, double const* values,
                             std::uint32_t count) {
    std::vector<float> list;
    list.reserve(params.size());
    for (ParamDef const& p : params)
        list.push_back(p.def);
    if (!ids || !values)
        return list;
    for (std::uint32_t i = 0; i < count; ++i)
        if (ids[i] < params.size())
            list[ids[i]] = clampValue(params[ids[i]], values[i]);
    return list;
}

clap_event_param_value_t const* paramEvent(clap_event_header_t const* h) {
    // Type numbers count only within their event space, and the size must cover the whole struct
    // before the cast.
    if (!h || h->space_id != CLAP_CORE_EVENT_SPACE_ID || h->type != CLAP_EVENT_PARAM_VALUE ||
        h->size < sizeof(clap_event_param_value_t))
        return nullptr;
    return reinterpret_cast<clap_event_param_value_t const*>(h);
}

// Accepts a whole decimal number below count: with count 20, "12" passes, while "12a", "20" and an
// empty key fail and leave out untouched.
bool readLoadKey(char const* key, std::size_t count, std::size_t& out) {
    if (!key || *key < '0' || *key > '9')
        return false;
    std::size_t const len = std::strlen(key);
    std::uint64_t v = 0;
    auto const [end, ec] = std::from_chars(key, key + len, v);
    if (ec != std::errc() || end != key + len || v >= count)
        return false;
    out = static_cast<std::size_t>(v);
    return true;
}

}  // namespace orvl::fx::clapx
