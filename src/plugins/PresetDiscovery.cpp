/*
 * Collects the presets that a plug-in file's providers report, moves recorded preset paths to the
 * plug-in's present folder and deals presets out to plug-in records. discoverPresets hands one
 * Discovery per provider to the indexer and the receiver, and the callbacks recover it from there.
 * The provider declares its extensions and locations during init; get_metadata then runs for the
 * plug-in itself or for each candidate file, with kind, path and fallback name set just before.
 * beginPreset appends an entry, and the callbacks after it fill in the last one.
 */
#include "plugins/PresetDiscovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace orvl {

namespace {

// Bounds the files gathered from one declared location, so a location such as "/" can't grow the
// list without end.
constexpr std::size_t kMaxCandidates = 4096;
constexpr std::size_t kMaxPresets = 4096;

struct Location {
    std::uint32_t kind = 0;
    std::string path;
};

struct Discovery {
    std::vector<std::string> extensions;
    std::vector<Location> locations;
    std::vector<FoundPreset> found;
    // Presets begun by this provider over all its locations; beginPreset compares it with
    // kMaxPresets.
    std::size_t begun = 0;
    // Kind, location and fallback name describe the get_metadata call under way; beginPreset
    // copies them because the receiver's calls don't carry them.
    std::uint32_t kind = 0;
    std::string location;
    std::string fallbackName;
};

Discovery& of(clap_preset_discovery_indexer_t const* indexer) { return *static_cast<Discovery*>(indexer->indexer_data); }
Discovery& of(clap_preset_discovery_metadata_receiver_t const* r) { return *static_cast<Discovery*>(r->receiver_data); }

bool declareFiletype(clap_preset_discovery_indexer_t const* indexer, clap_preset_discovery_filetype_t const* type) {
    // A missing extension is kept as "", which wanted() takes as matching every file.
    of(indexer).extensions.emplace_back(type && type->file_extension ? type->file_extension : "");
    return true;
}
bool declareLocation(clap_preset_discovery_indexer_t const* indexer, clap_preset_discovery_location_t const* loc) {
    if (!loc)
        return false;
    of(indexer).locations.push_back({loc->kind, loc->location ? loc->location : ""});
    return true;
}
bool declareSoundpack(clap_preset_discovery_indexer_t const*, clap_preset_discovery_soundpack_t const*) { return true; }
void const* indexerExtension(clap_preset_discovery_indexer_t const*, char const*) { return nullptr; }

void onError(clap_preset_discovery_metadata_receiver_t const*, int32_t, char const*) {}
bool beginPreset(clap_preset_discovery_metadata_receiver_t const* r, char const* name, char const* loadKey) {
    Discovery& d = of(r);
    FoundPreset f;
    // The file's stem stands in for a missing or empty name. For presets inside the plug-in the
    // fallback is empty too, so the name can stay empty.
    f.preset.name = name && *name ? name : d.fallbackName;
    f.preset.location = d.location;
    f.preset.locationKind = d.kind;
    f.preset.loadKey = loadKey ? loadKey : "";
    d.found.push_back(std::move(f));
    // The entry is stored before the count is checked: the 4096th preset is kept, and its false
    // asks the provider to stop.
    return ++d.begun < kMaxPresets;
}
void addPluginId(clap_preset_discovery_metadata_receiver_t const* r, clap_universal_plugin_id_t const* id) {
    Discovery& d = of(r);
    // An id without an abi counts as a CLAP one; ids of other abis are dropped. Ids reported
    // before the first beginPreset have no entry to join.
    if (d.found.empty() || !id || !id->id || (id->abi && std::strcmp(id->abi, "clap") != 0))
        return;
    d.found.back().pluginIds.emplace_back(id->id);
}
void setSoundpackId(clap_preset_discovery_metadata_receiver_t const*, char const*) {}
void setFlags(clap_preset_discovery_metadata_receiver_t const*, uint32_t) {}
void addCreator(clap_preset_discovery_metadata_receiver_t const*, char const*) {}
void setDescription(clap_preset_discovery_metadata_receiver_t const*, char const*) {}
void setTimestamps(clap_preset_discovery_metadata_receiver_t const*, uint64_t, uint64_t) {}
void addFeature(clap_preset_discovery_metadata_receiver_t const* r, char const* feature) {
    Discovery& d = of(r);
    // The first feature that isn't empty becomes the category; later ones leave it alone.
    if (!d.found.empty() && feature && d.found.back().preset.category.empty())
        d.found.back().preset.category = feature;
}
void addExtraInfo(clap_preset_discovery_metadata_receiver_t const*, char const*, char const*) {}

bool isRegularFile(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Extensions are compared without the dot and with case: "a.tar.gz" has "gz", and "README" has "",
// which matches just an empty declared extension.
bool wanted(std::filesystem::path const& file, std::vector<std::string> const& extensions) {
    if (extensions.empty())
        return true;
    std::string const name = file.filename().string();
    std::size_t const dot = name.rfind('.');
    std::string const ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
    for (std::string const& e : extensions)
        if (e.empty() || e == ext)
            return true;
    return false;
}

// A location that is itself a file is returned without the extension test. A folder is walked with
// its subfolders; one that can't be opened gives an empty list, and an error on the way ends the
// walk with what was gathered so far.
std::vector<std::string> candidates(std::string const& path, std::vector<std::string> const& extensions) {
    if (isRegularFile(path))
        return {path};
    std::vector<std::string> out;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(path, ec), end;
    for (; !ec && it != end && out.size() < kMaxCandidates; it.increment(ec)) {
        std::error_code fileEc;
        if (it->is_regular_file(fileEc) && wanted(it->path(), extensions))
            out.push_back(it->path().string());
    }
    return out;
}

// Cuts at the last dot: "Lead.v2.fxp" gives "Lead.v2", and a name without a dot stays whole.
std::string stem(std::string const& path) {
    std::string name = std::filesystem::path(path).filename().string();
    std::size_t const dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::vector<FoundPreset> discoverPresets(clap_preset_discovery_factory_t const* factory) {
    std::vector<FoundPreset> result;
    if (!factory || !factory->count || !factory->get_descriptor || !factory->create)
        return result;
    std::uint32_t const n = factory->count(factory);
    for (std::uint32_t i = 0; i < n; ++i) {
        clap_preset_discovery_provider_descriptor_t const* desc = factory->get_descriptor(factory, i);
        if (!desc || !desc->id)
            continue;
        // Fresh for each provider, so extensions, locations and the preset count don't leak into
        // the next. It must outlive the provider, which holds pointers to it through the indexer.
        Discovery d;
        clap_preset_discovery_indexer_t indexer{CLAP_VERSION_INIT, "Orvelin", "Orvelin", "", "0.1", &d,
                                                declareFiletype, declareLocation, declareSoundpack, indexerExtension};
        clap_preset_discovery_provider_t const* provider = factory->create(factory, &indexer, desc->id);
        if (!provider)
            continue;
        clap_preset_discovery_metadata_receiver_t receiver{&d, onError, beginPreset, addPluginId, setSoundpackId,
                                                           setFlags, addCreator, setDescription, setTimestamps,
                                                           addFeature, addExtraInfo};
        if (provider->init && provider->init(provider) && provider->get_metadata) {
            for (std::size_t l = 0; l < d.locations.size(); ++l) {
                // Copied, and the loop goes by index, so that a provider declaring another
                // location during get_metadata can't leave a dangling reference when the vector
                // grows.
                Location const loc = d.locations[l];
                if (loc.kind == CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN) {
                    d.kind = loc.kind;
                    d.location.clear();
                    d.fallbackName.clear();
                    // Presets inside the plug-in have no path, so the location is null and the
                    // provider is asked once.
                    provider->get_metadata(provider, loc.kind, nullptr, &receiver);
                    continue;
                }
                for (std::string const& file : candidates(loc.path, d.extensions)) {
                    d.kind = loc.kind;
                    d.location = file;
                    d.fallbackName = stem(file);
                    provider->get_metadata(provider, loc.kind, file.c_str(), &receiver);
                }
            }
        }
        // Runs even when init refused, as create already handed over the object. The found presets
        // own their strings and outlast it.
        if (provider->destroy)
            provider->destroy(provider);
        for (FoundPreset& f : d.found)
            result.push_back(std::move(f));
    }
    return result;
}

// Works in two phases. Until one preset's file turns up under the plug-in's folder, presets are
// probed; that hit gives oldRoot, and the presets after it are moved by prefix without touching
// the disk.
void rebasePresetPaths(FxPlugin& plugin) {
    constexpr int kTries = 8;
    std::string const folder = std::filesystem::path(plugin.path).parent_path().string();
    bool found = false;
    // With oldRoot empty, under() compares nothing and finds '/' at index 0, so every absolute
    // path qualifies.
    std::string oldRoot;  // without its last slash; empty for "/" itself
    int tried = 0;
    // Only whole path components move: "/home/xy" is not under "/home/x".
    auto under = [&](std::string const& loc) {
        return loc.size() > oldRoot.size() && loc.compare(0, oldRoot.size(), oldRoot) == 0 &&
               loc[oldRoot.size()] == '/';
    };
    for (FxPlugin::OwnPreset& preset : plugin.presets) {
        std::string& loc = preset.location;
        if (preset.locationKind != CLAP_PRESET_DISCOVERY_LOCATION_FILE || loc.empty() || loc[0] != '/')
            continue;
        if (found) {
            if (under(loc))
                loc = folder + loc.substr(oldRoot.size());
            continue;
        }
        std::error_code ec;
        // A recorded path that exists means the paths hold on this machine, so nothing is moved.
        // The limit of eight probed presets bounds the disk lookups when the files are simply
        // absent.
        if (tried == kTries || std::filesystem::exists(loc, ec))
            return;
        std::vector<std::string> parts;  // the components after the root
        for (std::size_t at = 1; at < loc.size();) {
            // The last component has no slash after it; min() turns npos into the end of the
            // string. Doubled slashes give no empty parts.
            std::size_t const slash = std::min(loc.find('/', at), loc.size());
            if (slash > at)
                parts.push_back(loc.substr(at, slash - at));
            at = slash + 1;
        }
        // Tries the longest tail first. With folder "/card/fx" and "/home/x/fx/bank/a.p", the
        // tails from "home", "x" and "fx" miss, "/card/fx/bank/a.p" exists, and oldRoot becomes
        // "/home/x/fx". The bare file name is never tried, so at least one folder name has to
        // agree.
        for (std::size_t i = 0; i + 1 < parts.size() && !found; ++i) {
            std::string rest;
            for (std::size_t k = i; k < parts.size(); ++k)
                rest += "/" + parts[k];
            if (std::filesystem::exists(folder + rest, ec)) {
                found = true;
                oldRoot.clear();
                for (std::size_t k = 0; k < i; ++k)
                    oldRoot += "/" + parts[k];
                loc = folder + rest;
            }
        }
        ++tried;
    }
}

void givePresets(std::vector<FoundPreset>& found, std::vector<FxPlugin*> const& origin) {
    for (FoundPreset& f : found) {
        if (f.pluginIds.empty()) {
            // With several records there is no telling whose preset it is, so it is dropped.
            if (origin.size() == 1)
                origin[0]->presets.push_back(f.preset);
            continue;
        }
        for (FxPlugin* p : origin)
            if (std::find(f.pluginIds.begin(), f.pluginIds.end(), p->id) != f.pluginIds.end())
                p->presets.push_back(f.preset);
    }
}

}  // namespace orvl
