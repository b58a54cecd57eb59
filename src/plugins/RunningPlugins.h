#pragma once
// What the system screen and the remote status show of the plug-ins: the
// running instances with their share of the audio time, busiest first, and
// the memory plug-ins hold. Cheap enough for every refresh; any thread.

#include <cstdint>
#include <string>
#include <vector>

namespace orvl {

struct PluginLoad {
    std::string name;
    float load = 0.0f;    // share of the audio time; 0 when the measurement is stale
    float limit = 0.9f;   // the core load above which the audio side stops plug-ins
    bool instrument = false;
};

std::vector<PluginLoad> runningPlugins();
// What loading the card plug-ins' files and creating the running instances added.
std::int64_t pluginMemBytes();

}  // namespace orvl
