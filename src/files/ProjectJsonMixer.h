#pragma once
// The mixer keys of the project document's root: returns, main inserts,
// channels, buses, main level and pan, output pairs and the main compressor.

#include <nlohmann/json.hpp>

#include "files/JsonTree.h"

#include "model/Project.h"

namespace orvl {

class JsonText;

// Adds the mixer keys to the root object.
void mixerToJson(Project const& project, nlohmann::json& root);

// The values of the mixer keys, printed (the root's writer puts them among its own keys).
void writeReturns(JsonText& out, std::array<FxReturn, 4> const& returns);
void writeChannels(JsonText& out, std::array<MixChannel, 128> const& channels);
void writeBuses(JsonText& out, std::array<MixBus, 8> const& buses);
void writeUsbOuts(JsonText& out, std::array<MixOut, 8> const& outs);
void writeMainComp(JsonText& out, MainComp const& comp);
// Reads the mixer keys of the root; a root without "channels" (older
// documents) moves the tracks' levels and pans into the channels. Throws the
// library's type error on a value of the wrong kind.
void mixerFromJson(jsonread::Json const& root, Project& project);

}  // namespace orvl
