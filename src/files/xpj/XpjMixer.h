#pragma once
// The maker's mixer strips ("mixable") and the project's mixer: track
// channels, returns, submixes, the main bus and the USB output pairs.

#include <cstdint>

#include <nlohmann/json.hpp>

#include "model/Project.h"

namespace orvl {

// One track's channel: the track's own "volume" and "pan" combine with its
// program strip's.
void trackChannelFromStock(nlohmann::json const& track, MixChannel& channel);
void trackChannelToStock(nlohmann::json& track, MixChannel const& channel);

// Returns, submixes, main bus and USB pairs (the channels come with the tracks).
void mixerFromStock(nlohmann::json const& projectObject, Project& project);
void mixerToStock(nlohmann::json& projectObject, Project const& project);

void stripLevelToStock(nlohmann::json& strip, float level, float pan, double trackVolume, double trackPan);
void audioRouteToStock(nlohmann::json& strip, int destination, int sub, int bits);
void audioRouteToStockIfPresent(nlohmann::json& strip, int destination, int sub, int bits);

// Linear gain of a strip "volume".
inline float stockLevel(double volume) { return static_cast<float>(1.99526 * volume * volume); }

}  // namespace orvl
