#include "remote/RemoteStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <sys/statvfs.h>
#include <unistd.h>

#include "engine/AudioLoad.h"
#include "platform/SysRoot.h"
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
    struct statvfs st {};
    if (::statvfs(root.c_str(), &st) != 0)
        return "null";
    return unsignedInteger(static_cast<unsigned long long>(st.f_bavail) * st.f_frsize);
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
        out += "{\"cpu\":" + integer(k == 0 ? 3 : k) + ",\"load\":" + number(load.load[k]) +
               ",\"peak\":" + number(load.peak[k]) + ",\"parts\":{";
        for (int p = 0; p < AudioLoad::kParts; ++p)
            out += std::string(p ? "," : "") + "\"" + kParts[p] + "\":" + number(load.share[k][p]);
        out += "}}";
    };
    if (n > 0) {
        for (int k = 1; k < n; ++k)
            slot(k);
        slot(0);
    }
    out += "],\"dropouts\":" + integer(load.dropouts.load()) + "},";

    unsigned long long total = 0, available = 0;
    if (std::FILE* f = std::fopen(sys::path("/proc/meminfo").c_str(), "r")) {
        char key[64];
        unsigned long long value = 0;
        while (std::fscanf(f, "%63s %llu %*s", key, &value) == 2) {
            if (std::string(key) == "MemTotal:")
                total = value * 1024;
            else if (std::string(key) == "MemAvailable:")
                available = value * 1024;
        }
        std::fclose(f);
    }
    unsigned long long samples = 0, plugins = 0, app = 0, system = 0, freeBytes = 0, totalOut = 0;
    if (total != 0) {
        unsigned long long used = 0;
        if (available < total)
            used = total - available;
        else
            available = total;
        unsigned long long resident = 0;
        if (std::FILE* f = std::fopen(sys::path("/proc/self/statm").c_str(), "r")) {
            unsigned long long size = 0, pages = 0;
            if (std::fscanf(f, "%llu %llu", &size, &pages) == 2)
                resident = pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
            std::fclose(f);
        }
        samples = std::min<unsigned long long>(resident, sampleBytes);
        unsigned long long const left = resident - samples;
        std::int64_t const pluginBytes = pluginMemBytes();
        plugins = std::min<unsigned long long>(left, pluginBytes > 0 ? static_cast<unsigned long long>(pluginBytes) : 0);
        app = left - plugins;
        system = resident < used ? used - resident : 0;
        freeBytes = available;
        totalOut = total;
    }
    out += "\"ram\":{\"total\":" + unsignedInteger(totalOut) + ",\"samples\":" + unsignedInteger(samples) +
           ",\"plugins\":" + unsignedInteger(plugins) + ",\"app\":" + unsignedInteger(app) +
           ",\"system\":" + unsignedInteger(system) + ",\"free\":" + unsignedInteger(freeBytes) + "},";

    out += "\"plugins\":[";
    first = true;
    for (PluginLoad const& p : runningPlugins()) {
        out += first ? "" : ",";
        first = false;
        out += "{\"name\":" + RemoteServer::jsonStr(p.name) + ",\"load\":" + number(p.load) +
               ",\"limit\":" + number(p.limit) + ",\"instrument\":" + (p.instrument ? "true" : "false") + "}";
    }
    out += "],";

    long temperature = -1;
    if (std::FILE* f = std::fopen(sys::path("/sys/class/thermal/thermal_zone0/temp").c_str(), "r")) {
        long milli = 0;
        if (std::fscanf(f, "%ld", &milli) == 1)
            temperature = (milli + 500) / 1000;
        std::fclose(f);
    }
    out += "\"temperature\":" + integer(temperature) + ",";
    std::string const card = storage::externalRoot();
    out += "\"card_free\":" + (card == "/media" ? std::string("null") : freeSpace(card)) + ",";
    out += "\"internal_free\":" + freeSpace(storage::internalRoot()) + "}\n";
    return out;
}

}  // namespace orvl
