#pragma once
// Helpers the two built-in wrappers (effects and processes) share.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fx/EffectDef.h"
#include "plugins/clap/ClapAbi.h"

namespace orvl::fx::clapx {

// Copies text zero-terminated into out, cut to the capacity; false for no room.
bool copyText(std::string const& text, char* out, std::uint32_t capacity);

// A cleared parameter record for the parameter at `index`.
void fillParamInfo(ParamDef const& p, std::uint32_t index, std::uint32_t flags, clap_param_info_t* info);

// Every parameter's default, then each id-value pair whose id is a parameter
// index, clamped and rounded.
std::vector<float> valueList(std::vector<ParamDef> const& params, clap_id const* ids, double const* values,
                             std::uint32_t count);

// A parameter value event from the host, or null when the event is anything
// else (or too short to be one).
clap_event_param_value_t const* paramEvent(clap_event_header_t const* h);

// A load key: a decimal number below `count`.
bool readLoadKey(char const* key, std::size_t count, std::size_t& out);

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

    static std::uint32_t count(clap_plugin_factory_t const*) { return static_cast<std::uint32_t>(store().count); }

    static clap_plugin_descriptor_t const* descriptor(clap_plugin_factory_t const*, std::uint32_t index) {
        Store const& st = store();
        return index < st.count ? &st.entries[index].desc : nullptr;
    }

    static clap_plugin_t const* create(clap_plugin_factory_t const*, clap_host_t const* host, char const* id) {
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
