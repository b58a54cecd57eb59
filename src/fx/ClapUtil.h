#pragma once
// Helpers the two built-in wrappers (effects and processes) share.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fx/EffectDef.h"
#include "fx/ValueText.h"
#include "clap/ClapAbi.h"
#include "clap/OrvlExtensions.h"

namespace orvl::fx::clapx {

// Copies text zero-terminated into out, cut to the capacity; false for no room.
bool copyText(std::string const& text, char* out, std::uint32_t capacity);

// A built-in's descriptor: the program's version, vendor and empty links.
void fillDescriptor(clap_plugin_descriptor_t& d, std::string const& id, std::string const& name,
                    std::string const& version, char const* description, char const* const* features);

// A cleared parameter record for the parameter at `index`.
void fillParamInfo(ParamDef const& p, std::uint32_t index, std::uint32_t flags, clap_param_info_t* info);

// Stepped for choices and whole numbers, an enum for choices.
std::uint32_t kindFlags(ParamDef const& p);

// Every parameter's default, then each id-value pair whose id is a parameter
// index, clamped and rounded.
std::vector<float> valueList(std::vector<ParamDef> const& params, clap_id const* ids, double const* values,
                             std::uint32_t count);

// A parameter value event from the host, or null when the event is anything
// else (or too short to be one).
clap_event_param_value_t const* paramEvent(clap_event_header_t const* h);

// A load key: a decimal number below `count`.
bool readLoadKey(char const* key, std::size_t count, std::size_t& out);

// clap.params and param-hints over a plug-in's parameter list; only where the
// values live differs between the wrappers. Traits gives:
//   params(p)            the parameter list (fixed for the plug-in's life)
//   kFlags               flags every parameter's record carries
//   value(p, id, out)    the value the host set, id already in range
//   flush(p, in)         applies the value events of `in`
//   summary(...)         param-hints' summary
template <class Traits>
struct ParamCallbacks {
    static std::uint32_t count(clap_plugin_t const* p) noexcept {
        return static_cast<std::uint32_t>(Traits::params(p).size());
    }

    static bool getInfo(clap_plugin_t const* p, std::uint32_t index, clap_param_info_t* info) noexcept {
        std::vector<ParamDef> const& list = Traits::params(p);
        if (index >= list.size() || !info)
            return false;
        fillParamInfo(list[index], index, Traits::kFlags | kindFlags(list[index]), info);
        return true;
    }

    static bool getValue(clap_plugin_t const* p, clap_id id, double* out) noexcept {
        if (id >= Traits::params(p).size() || !out)
            return false;
        return Traits::value(p, id, *out);
    }

    static bool valueToText(clap_plugin_t const* p, clap_id id, double value, char* out,
                            std::uint32_t capacity) noexcept {
        std::vector<ParamDef> const& list = Traits::params(p);
        if (capacity == 0 || !out || id >= list.size())
            return false;
        return copyText(text(list[id], static_cast<float>(value)), out, capacity);
    }

    static bool textToValue(clap_plugin_t const* p, clap_id id, char const* textIn, double* out) noexcept {
        std::vector<ParamDef> const& list = Traits::params(p);
        if (id >= list.size() || !textIn || !out)
            return false;
        float v = 0.0f;
        if (!parseText(list[id], textIn, v))
            return false;
        *out = v;
        return true;
    }

    static void flush(clap_plugin_t const* p, clap_input_events_t const* in, clap_output_events_t const*) noexcept {
        Traits::flush(p, in);
    }

    static std::uint32_t curve(clap_plugin_t const* p, clap_id id) noexcept {
        std::vector<ParamDef> const& list = Traits::params(p);
        return id < list.size() ? list[id].curve : 0;
    }

    static double step(clap_plugin_t const* p, clap_id id, bool) noexcept {
        std::vector<ParamDef> const& list = Traits::params(p);
        return id < list.size() ? stepOf(list[id]) : 0.0;
    }

    static inline clap_plugin_params_t const params{count, getInfo, getValue, valueToText, textToValue, flush};
    static inline orvl_plugin_param_hints_t const hints{curve, step, Traits::summary};
};

// A CLAP plug-in factory over a fixed list of built-in descriptions, built on
// first use. Traits names the Descriptor type (members `def` and `desc`) and
// gives defs() (the descriptions, in order), describe(def, descriptor) and
// create(def, desc, host).
template <class Traits>
struct BuiltinFactory {
    using Descriptor = typename Traits::Descriptor;
    struct Store {
        std::size_t count = 0;
        std::unique_ptr<Descriptor[]> entries;
    };

    static Store const& store() {
        static Store const st = [] {
            Store s;
            auto const& defs = Traits::defs();
            s.count = defs.size();
            s.entries = std::make_unique<Descriptor[]>(s.count);
            for (std::size_t i = 0; i < s.count; ++i)
                Traits::describe(*defs[i], s.entries[i]);
            return s;
        }();
        return st;
    }

    static std::uint32_t count(clap_plugin_factory_t const*) noexcept { return static_cast<std::uint32_t>(store().count); }

    static clap_plugin_descriptor_t const* descriptor(clap_plugin_factory_t const*, std::uint32_t index) noexcept {
        Store const& st = store();
        return index < st.count ? &st.entries[index].desc : nullptr;
    }

    static clap_plugin_t const* create(clap_plugin_factory_t const*, clap_host_t const* host, char const* id) noexcept {
        if (!host || !id || !clap_version_is_compatible(host->clap_version))
            return nullptr;
        Store const& st = store();
        for (std::size_t i = 0; i < st.count; ++i)
            if (st.entries[i].def->id == id)
                return Traits::create(*st.entries[i].def, &st.entries[i].desc, host);
        return nullptr;
    }

    static inline clap_plugin_factory_t const factory{count, descriptor, create};
};

}  // namespace orvl::fx::clapx
