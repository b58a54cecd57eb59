#pragma once
// The built-in effects and instruments as real CLAP plug-ins: the plug-in
// factory over the registry, the preset-discovery factory over their factory
// presets, and the wrapper that turns one description into a running
// instance owning one Dsp.

#include <string>

#include "fx/EffectDef.h"
#include "clap/ClapAbi.h"
#include "clap/OrvlExtensions.h"

namespace orvl::fx {

// A description's CLAP descriptor with the feature list it points to.
// Stays where it was filled in: the descriptor points into it.
struct BuiltinDescriptor {
    EffectDef const* def = nullptr;
    clap_plugin_descriptor_t desc{};
    char const* features[3]{};

    BuiltinDescriptor() = default;
    BuiltinDescriptor(BuiltinDescriptor const&) = delete;
    BuiltinDescriptor& operator=(BuiltinDescriptor const&) = delete;
};
void describe(EffectDef const& def, BuiltinDescriptor& out);

// Over every description of builtinEffects(), in registry order.
clap_plugin_factory_t const* builtinFactory();

// One instance of a description. The host destroys it through `destroy`.
clap_plugin_t* createPlugin(EffectDef const& def, clap_plugin_descriptor_t const* desc, clap_host_t const* host);

// A description's preset provider descriptor ("<id>.presets").
struct PresetProviderDescriptor {
    EffectDef const* def = nullptr;
    std::string id;
    std::string name;
    clap_preset_discovery_provider_descriptor_t desc{};

    PresetProviderDescriptor() = default;
    PresetProviderDescriptor(PresetProviderDescriptor const&) = delete;
    PresetProviderDescriptor& operator=(PresetProviderDescriptor const&) = delete;
};
void describePresets(EffectDef const& def, PresetProviderDescriptor& out);

// One provider per description that has presets, in registry order.
clap_preset_discovery_factory_t const* builtinPresetFactory();

clap_preset_discovery_provider_t const* createPresetProvider(EffectDef const& def,
                                                             clap_preset_discovery_provider_descriptor_t const* desc,
                                                             clap_preset_discovery_indexer_t const* indexer);

}  // namespace orvl::fx
