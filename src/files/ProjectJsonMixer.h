#pragma once
// The mixer keys of the project document's root: returns, main inserts,
// channels, buses, main level and pan, output pairs and the main compressor.

#include <nlohmann/json.hpp>

#include "model/Project.h"

namespace orvl {

// Adds the mixer keys to the root object.
void mixerToJson(Project const& project, nlohmann::json& root);
// Reads the mixer keys of the root; a root without "channels" (older
// documents) moves the tracks' levels and pans into the channels. Throws the
// library's type error on a value of the wrong kind.
void mixerFromJson(nlohmann::json const& root, Project& project);

}  // namespace orvl
