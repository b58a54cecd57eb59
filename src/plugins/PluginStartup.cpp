/*
 * Runs the plug-in part of start-up in a fixed order: test cache, card folders, scans, then the
 * clearing of unused RAM copies. The environment names the folders, and one whose variable is
 * unset is skipped.
 */
#include "plugins/PluginStartup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/Log.h"
#include "plugins/FxCatalog.h"
#include "plugins/PluginLoading.h"
#include "plugins/TestCache.h"

namespace orvl {

namespace {

struct PluginFolder {
    char const* variable;
    char const* cardFolder;
};
constexpr PluginFolder kFolders[] = {
    {"ORVL_PLUGINS_DIR", "Plugins"},
    {"ORVL_FX_DIR", "FX"},
    {"ORVL_INSTRUMENTS_DIR", "Instruments"},
    {"ORVL_PROCESSES_DIR", "Processes"},
};

}  // namespace

void startPlugins(double splashSeconds, std::string const& internalRoot) {
    auto const started = std::chrono::steady_clock::now();
    setPluginTestCache(internalRoot + "/Orvelin/plugin-tests.cache");
    char const* external = std::getenv("ORVL_EXTERNAL");
    // With ORVL_EXTERNAL set to /card, the FX folder pairs with /card/Orvelin/FX. Without it no
    // pair exists, so no RAM copy is deleted or brought back.
    if (external != nullptr && *external != '\0')
        for (PluginFolder const& f : kFolders)
            if (char const* local = std::getenv(f.variable))
                setPluginSource(local, std::string(external) + "/Orvelin/" + f.cardFolder);
    for (PluginFolder const& f : kFolders) {
        char const* folder = std::getenv(f.variable);
        if (folder == nullptr)
            continue;
        logLine("plugins: scanning %s", folder);
        for (FxCatalog::ScanResult const& r : FxCatalog::get().scanPluginFolder(folder))
            logLine("plugins: %s %s: %s", r.file.c_str(), r.id.c_str(),
                    r.problem.empty() ? "listed" : r.problem.c_str());
    }
    // Must follow both loops: it goes through the records the scans listed and deletes only copies
    // whose card file the pairs can find.
    FxCatalog::get().dropUnusedFiles();
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    logLine("plugin folders: %.2f s (splash up %.2f s after start)", seconds, splashSeconds);
}

}  // namespace orvl
