#pragma once
// Finding a plug-in file's own presets through its preset-discovery factory.

#include <string>
#include <vector>

#include "plugins/FxPlugin.h"
#include "clap/ClapAbi.h"

namespace orvl {

struct FoundPreset {
    FxPlugin::OwnPreset preset;
    std::vector<std::string> pluginIds;
};

// Runs every provider of the factory; a null factory finds nothing.
std::vector<FoundPreset> discoverPresets(clap_preset_discovery_factory_t const* factory);

// Hands each found preset to every record of one origin that it names; a
// preset naming no id goes to the origin's only record, if it has one.
void givePresets(std::vector<FoundPreset>& found, std::vector<FxPlugin*> const& origin);

// Moves a card plug-in's file presets recorded under another machine's
// folders to where they lie next to the plug-in file.
void rebasePresetPaths(FxPlugin& plugin);

}  // namespace orvl
