/*
 * Chooses the two text lines of an effect slot and applies a plug-in's own preset to a slot. Both
 * texts look the slot's id up in the catalogue and fall back step by step when it isn't listed.
 * loadPluginPreset lets the catalogue instance load the preset, then copies parameter values and
 * state out of it into the slot.
 */
#include "plugins/SlotTexts.h"

#include <algorithm>
#include <cmath>

#include "plugins/ClapHost.h"
#include "plugins/FxCatalog.h"

namespace orvl {

namespace {

char const* const kStock = "stock";

}  // namespace

std::string fxp::slotName(FxSlot const& slot) {
    if (slot.id.empty())
        return "\u2014";
    if (FxPlugin const* p = FxCatalog::get().find(slot.id))
        return p->name;
    if (!slot.name.empty())
        return slot.name;
    if (slot.id == kStock)
        return "Stock";
    return slot.id;
}

std::string fxp::slotDetail(FxSlot const& slot) {
    if (slot.id.empty())
        return {};
    if (slot.bypass)
        return "Bypassed";
    if (slot.id == kStock)
        return "Stock (off)";
    // Reached after the bypass and stock tests, so a bypassed slot reads "Bypassed" even when its
    // plug-in isn't installed.
    if (FxPlugin const* p = FxCatalog::get().find(slot.id))
        return p->summary(slot);
    return "Not installed";
}

bool loadPluginPreset(FxPlugin const& plugin, FxPlugin::OwnPreset const& preset, FxSlot& slot) {
    clap_plugin_t const* instance = plugin.inst();
    if (!instance)
        return false;
    auto const* load = pluginExtension<clap_plugin_preset_load_t>(instance, CLAP_EXT_PRESET_LOAD);
    // Plug-ins built against the extension's draft answer to the compat id alone.
    if (!load)
        load = pluginExtension<clap_plugin_preset_load_t>(instance, CLAP_EXT_PRESET_LOAD_COMPAT);
    if (!load || !load->from_location)
        return false;
    // A path is passed just for file presets; other kinds and an empty key are passed as null.
    char const* location = preset.locationKind == CLAP_PRESET_DISCOVERY_LOCATION_FILE ? preset.location.c_str() : nullptr;
    char const* key = preset.loadKey.empty() ? nullptr : preset.loadKey.c_str();
    if (!load->from_location(instance, preset.locationKind, location, key))
        return false;
    auto const* params = pluginExtension<clap_plugin_params_t>(instance, CLAP_EXT_PARAMS);
    if (params && params->get_value) {
        for (FxParam const& p : plugin.params) {
            double v = 0.0;
            // The finite test must come first, because clamp hands a NaN through unchanged.
            if (params->get_value(instance, p.id, &v) && std::isfinite(v))
                slot.set(p.id, std::clamp(v, p.min, p.max));
        }
    }
    if (plugin.builtin)
        return true;
    auto const* state = pluginExtension<clap_plugin_state_t>(instance, CLAP_EXT_STATE);
    if (state && state->save) {
        StateWriter writer;
        if (state->save(instance, &writer.stream))
            slot.state = std::move(writer.bytes);
    }
    return true;
}

}  // namespace orvl
