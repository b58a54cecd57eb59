#include "remote/RemoteStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/AudioLoad.h"
#include "platform/SystemProbes.h"
#include "plugins/RunningPlugins.h"
#include "remote/RemoteServer.h"
#include "settings/Storage.h"

namespace orvl {
namespace {

// At most 15 decimal places, trailing zeros dropped; null for what JSON cannot hold.
std::string number(double v) {
    if (!std::isfinite(v))
        return "null";
    char text[64];
    std::snprintf(text, sizeof text, "%.15f", v);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

std::string integer(long long v) { return std::to_string(v); }
std::string unsignedInteger(unsigned long long v) { return std::to_string(v); }

std::string freeSpace(std::string const& root) {
    std::uint64_t bytes = 0;
    return res::freeBytes(root, bytes) ? unsignedInteger(bytes) : "null";
}

}  // namespace

std::string statsJson(std::int32_t audioCores, std::uint64_t sampleBytes) {
    AudioLoad const& load = res::audio();
    std::string out = "{\"cpu\":{\"cores\":[";
    bool first = true;
    int const n = std::min<std::int32_t>(audioCores, AudioLoad::kCores);
    auto slot = [&](int k) {
        static char const* const kParts[AudioLoad::kParts] = {"samples", "plugins", "fx", "mix", "io"};
        out += first ? "" : ",";
        first = false;
        out += "{\"cpu\":" + integer(k == 0 ? 3 : k) + ",\"load\":" + number(load.load[k].load(std::memory_order_relaxed)) +
               ",\"peak\":" + number(load.peak[k].load(std::memory_order_relaxed)) + ",\"parts\":{";
        for (int p = 0; p < AudioLoad::kParts; ++p)
            out += std::string(p ? "," : "") + "\"" + kParts[p] + "\":" + number(load.share[k][p].load(std::memory_order_relaxed));
        out += "}}";
    };
    if (n > 0) {
        for (int k = 1; k < n; ++k)
            slot(k);
        slot(0);
    }
    out += "],\"dropouts\":" + integer(load.dropouts.load()) + "},";

    res::Memory const m = res::memory(sampleBytes, pluginMemBytes());
    out += "\"ram\":{\"total\":" + unsignedInteger(m.total) + ",\"samples\":" + unsignedInteger(m.samples) +
           ",\"plugins\":" + unsignedInteger(m.plugins) + ",\"app\":" + unsignedInteger(m.app) +
           ",\"system\":" + unsignedInteger(m.other) + ",\"free\":" + unsignedInteger(m.available) + "},";

    out += "\"plugins\":[";
    first = true;
    for (PluginLoad const& p : runningPlugins()) {
        out += first ? "" : ",";
        first = false;
        out += "{\"name\":" + RemoteServer::jsonStr(p.name) + ",\"load\":" + number(p.load) +
               ",\"limit\":" + number(p.limit) + ",\"instrument\":" + (p.instrument ? "true" : "false") + "}";
    }
    out += "],";

    int const temperature = res::temperature();
    out += "\"temperature\":" + integer(temperature) + ",";
    std::string const card = storage::externalRoot();
    out += "\"card_free\":" + (card == "/media" ? std::string("null") : freeSpace(card)) + ",";
    out += "\"internal_free\":" + freeSpace(storage::internalRoot()) + "}\n";
    return out;
}

}  // namespace orvl
