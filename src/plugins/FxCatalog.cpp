/*
 * Fills the catalogue with the built-in plug-ins and finds records by id. The constructor makes a
 * record from each definition, creates its instance through load and lists it only if that worked.
 * Presets are handed out once all built-in effects and instruments are in place, and processes
 * follow after that.
 */
#include "plugins/FxCatalog.h"

#include <thread>

#include "fx/BuiltinPlugin.h"
#include "fx/ProcessPlugin.h"
#include "fx/Registry.h"
#include "plugins/ClapHost.h"
#include "plugins/PresetDiscovery.h"
#include "plugins/ScreenPages.h"

namespace orvl {

namespace {

// The pointer is to the record itself, not to its slot in the list, so it survives the list
// growing.
FxPlugin const* findIn(std::vector<std::unique_ptr<FxPlugin>> const& list, std::string const& id) {
    for (auto const& p : list)
        if (p->id == id)
            return p.get();
    return nullptr;
}

std::uint32_t positionIn(std::vector<std::unique_ptr<FxPlugin>> const& list, std::string const& id) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i]->id == id)
            return static_cast<std::uint32_t>(i);
    return FxCatalog::kNotListed;
}

// Creates the record's instance; false leaves the record unlisted.
bool load(FxPlugin& rec) {
    rec.instance = createInstance(rec.factory, rec);
    if (!rec.instance)
        return false;
    // Set after the instance is stored: with release order, a thread that reads the flag with
    // acquire also sees the instance.
    rec.made.store(true, std::memory_order_release);
    rec.loaded.store(true, std::memory_order_release);
    readPluginInfo(rec, rec.instance);
    return true;
}

}  // namespace

FxCatalog::FxCatalog() {
    // Comes before the first instance is created, so the thread that builds the catalogue is
    // already on record by then.
    setCatalogueThread(std::this_thread::get_id());

    std::vector<FxPlugin*> builtins;
    for (fx::EffectDef const* def : inSortOrder(fx::builtinEffects(), [](fx::EffectDef const& d) { return d.order; })) {
        auto rec = std::make_unique<FxPlugin>();
        rec->id = def->id;
        rec->name = def->name;
        rec->vendor = "Orvelin";
        rec->version = def->version;
        rec->category = def->feature;
        rec->builtin = true;
        rec->instrument = def->instrument;
        rec->factory = fx::builtinFactory();
        if (!load(*rec))
            continue;
        rec->hasScreen = screen::offers(rec->instance);
        // Taken before the record is moved into its list; the heap object stays where it is.
        builtins.push_back(rec.get());
        (rec->instrument ? instruments : effects).push_back(std::move(rec));
    }

    // Instruments first, then effects, as the presets are handed out.
    std::vector<FxPlugin*> origin;
    for (FxPlugin* p : builtins)
        if (p->instrument)
            origin.push_back(p);
    for (FxPlugin* p : builtins)
        if (!p->instrument)
            origin.push_back(p);
    std::vector<FoundPreset> found = discoverPresets(fx::builtinPresetFactory());
    givePresets(found, origin);

    for (fx::ProcessDef const* def :
         inSortOrder(fx::builtinProcesses(), [](fx::ProcessDef const& d) { return d.sortOrder; })) {
        auto rec = std::make_unique<FxPlugin>();
        rec->id = def->id;
        rec->name = def->name;
        rec->vendor = "Orvelin";
        rec->version = def->version;
        rec->description = def->scope;
        rec->builtin = true;
        rec->process = true;
        rec->factory = fx::builtinProcessFactory();
        if (load(*rec))
            processes.push_back(std::move(rec));
    }
}

FxCatalog::~FxCatalog() {
    // Fixes the order in which records are destroyed, whatever order the members are declared in.
    refused.clear();
    processes.clear();
    instruments.clear();
    effects.clear();
}

FxCatalog& FxCatalog::get() {
    // Built on the first call, so the thread that makes that call becomes the catalogue thread.
    static FxCatalog catalog;
    return catalog;
}

// Null when no list has the id.
FxPlugin const* FxCatalog::find(std::string const& id) const {
    if (auto* p = findIn(effects, id))
        return p;
    if (auto* p = findIn(instruments, id))
        return p;
    return findIn(processes, id);
}

std::uint32_t FxCatalog::indexOf(std::string const& id) const { return positionIn(effects, id); }
std::uint32_t FxCatalog::instrumentIndex(std::string const& id) const { return positionIn(instruments, id); }

}  // namespace orvl
