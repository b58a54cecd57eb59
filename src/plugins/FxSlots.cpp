/*
 * Builds a fresh effect slot from the catalogue's record of a plug-in.
 */
#include "plugins/FxSlots.h"

#include <cctype>

#include "plugins/FxCatalog.h"

namespace orvl::fxp {

namespace {

// Only letters and digits count, in capitals: "Dry/Wet" and "dry wet" both give DRYWET, while
// "Reverb Mix" gives REVERBMIX and does not match.
bool isMixParam(std::string const& name) {
    std::string key;
    for (unsigned char c : name)
        if (std::isalnum(c))
            key.push_back(static_cast<char>(std::toupper(c)));
    return key == "MIX" || key == "DRYWET";
}

}  // namespace

FxSlot make(std::string const& id, bool mixFull) {
    FxSlot slot;
    slot.id = id;
    FxPlugin const* plugin = FxCatalog::get().find(id);
    if (!plugin) {
        slot.name = id;
        return slot;
    }
    slot.name = plugin->name;
    for (FxParam const& p : plugin->params)
        slot.set(p.id, mixFull && isMixParam(p.name) ? p.max : p.def);
    return slot;
}

}  // namespace orvl::fxp
