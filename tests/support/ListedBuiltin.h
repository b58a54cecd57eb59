#pragma once
// Lists a built-in description that no registry holds in the program's one
// catalogue, for the life of the object: the host then finds it by id, runs
// it in racks and renders through the same wrapper as the real built-ins.
// Made on the catalogue's thread, like every record.

#include <cstring>
#include <optional>

#include "ListedPlugin.h"
#include "fx/BuiltinPlugin.h"
#include "fx/EffectDef.h"
#include "plugins/ClapHost.h"
#include "plugins/FxCatalog.h"
#include "plugins/ScreenPages.h"

namespace orvl::test {

class ListedBuiltin {
public:
    explicit ListedBuiltin(fx::EffectDef const& def) {
        factory_.def = &def;
        fx::describe(def, factory_.desc);
        FxPlugin rec;
        rec.id = def.id;
        rec.name = def.name;
        rec.vendor = "Orvelin";
        rec.version = def.version;
        rec.category = def.feature;
        rec.builtin = true;
        rec.instrument = def.instrument;
        rec.factory = &factory_.table;
        rec.instance = createInstance(rec.factory, rec);
        if (rec.instance) {
            rec.loaded.store(true);
            readPluginInfo(rec, rec.instance);
            rec.hasScreen = screen::offers(rec.instance);
        }
        listed_.emplace(std::move(rec), def.instrument ? ListedPlugin::List::Instruments : ListedPlugin::List::Effects);
    }
    ListedBuiltin(ListedBuiltin const&) = delete;
    ListedBuiltin& operator=(ListedBuiltin const&) = delete;

    FxPlugin const& plugin() const { return listed_->plugin(); }

private:
    // The table comes first, so a factory call finds the rest from it.
    struct Factory {
        clap_plugin_factory_t table{count, descriptor, create};
        fx::BuiltinDescriptor desc;
        fx::EffectDef const* def = nullptr;
    };
    static Factory const& self(clap_plugin_factory_t const* f) { return *reinterpret_cast<Factory const*>(f); }
    static std::uint32_t count(clap_plugin_factory_t const*) { return 1; }
    static clap_plugin_descriptor_t const* descriptor(clap_plugin_factory_t const* f, std::uint32_t index) {
        return index == 0 ? &self(f).desc.desc : nullptr;
    }
    static clap_plugin_t const* create(clap_plugin_factory_t const* f, clap_host_t const* host, char const* id) {
        Factory const& s = self(f);
        if (!host || !id || std::strcmp(id, s.def->id.c_str()) != 0)
            return nullptr;
        return fx::createPlugin(*s.def, &s.desc.desc, host);
    }

    Factory factory_;
    std::optional<ListedPlugin> listed_;
};

}  // namespace orvl::test
