#include "plugins/TestProcedures.h"

#include <dlfcn.h>

#include "plugins/PresetDiscovery.h"
#include "plugins/TestRunner.h"
#include "plugins/clap/ClapAbi.h"

namespace orvl {

std::string reportField(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string listPresets(std::string const& file) {
    testStage = "listing its presets";
    std::string report;
    // Runs only in the test child, which ends without closing the file.
    void* lib = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return report;
    auto const* entry = static_cast<clap_plugin_entry_t const*>(::dlsym(lib, "clap_entry"));
    if (entry == nullptr || entry->init == nullptr || !entry->init(file.c_str())) return report;
    clap_preset_discovery_factory_t const* factory = nullptr;
    if (entry->get_factory != nullptr) {
        factory = static_cast<clap_preset_discovery_factory_t const*>(
            entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
        if (factory == nullptr)
            factory = static_cast<clap_preset_discovery_factory_t const*>(
                entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT));
    }
    for (FoundPreset const& found : discoverPresets(factory)) {
        auto const& p = found.preset;
        std::string ids;
        for (auto const& id : found.pluginIds) {
            if (!ids.empty()) ids += ' ';
            ids += reportField(id);
        }
        report += "PRESET\t" + std::to_string(p.locationKind) + "\t" + reportField(p.location) + "\t" +
                  reportField(p.loadKey) + "\t" + reportField(p.name) + "\t" + reportField(p.category) + "\t" +
                  ids + "\n";
    }
    if (entry->deinit != nullptr) entry->deinit();
    return report;
}

}  // namespace orvl
