/*
 * Answers parameter questions for a slot by looking its id up in the catalogue on each call; an
 * empty slot skips the lookup and, like an unknown id, gives no parameters and the text "-".
 */
#include "plugins/CatalogueTargets.h"

#include "plugins/FxCatalog.h"

namespace orvl {

namespace {

class CatalogueTargets final : public FxTargets {
public:
    // The span views the plug-in's own list and holds no copy.
    std::span<FxParam const> params(FxSlot const& slot) const override {
        FxPlugin const* plugin = slot.empty() ? nullptr : FxCatalog::get().find(slot.id);
        return plugin ? std::span<FxParam const>(plugin->params) : std::span<FxParam const>();
    }
    std::string text(FxSlot const& slot, FxParam const& param, double value) const override {
        FxPlugin const* plugin = slot.empty() ? nullptr : FxCatalog::get().find(slot.id);
        return plugin ? plugin->text(param.id, value, slot) : std::string("-");
    }
};

}  // namespace

FxTargets const& catalogueTargets() {
    static CatalogueTargets const targets;
    return targets;
}

}  // namespace orvl
