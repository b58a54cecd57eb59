#pragma once
// Where the effect presets of a plug-in lie: folders named after its maker
// and name below "Plugin Presets" and "Synths" of each storage root, and
// the preset files found there, sorted by name.

#include <cstdint>
#include <string>
#include <vector>

#include "files/EffectPreset.h"

namespace orvl::presets {

struct Preset {
    std::string path;           // empty for a preset the plug-in itself offers
    std::string name;           // the file's stem, or the plug-in's name of its own preset
    std::int32_t ownIndex = -1;  // index in the plug-in's own presets; -1 for a file
};

std::string folderName(Identity const& identity);
// Two folders a root, roots in the order given.
std::vector<std::string> readDirs(std::vector<std::string> const& roots, Identity const& identity);
// The ".xpl" files directly in those folders, each once, sorted by name ignoring case.
std::vector<Preset> list(std::vector<std::string> const& roots, Identity const& identity);

}  // namespace orvl::presets
