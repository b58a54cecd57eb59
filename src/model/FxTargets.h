#pragma once
// Where automation and the Q-Link targets find the parameters of an effect
// slot's plug-in. The plug-in host gives the listed ones; the engine's copy of
// a project has a table made when the copy is published, so that the audio
// thread reads a slot's parameters without looking its effect up by name.

#include <cstddef>
#include <span>
#include <string>

#include "model/FxParam.h"
#include "model/FxSlot.h"

namespace orvl {

class FxTargets {
public:
    virtual ~FxTargets() = default;

    // The parameters the slot's plug-in lists, in its order; none for an empty
    // slot or an effect that nothing lists.
    virtual std::span<FxParam const> params(FxSlot const& slot) const = 0;
    // The plug-in's text for a value of one of the slot's parameters (UI thread).
    virtual std::string text(FxSlot const& slot, FxParam const& param, double value) const = 0;

    // The listed parameter at `index` when it may be automated, else null.
    FxParam const* target(FxSlot const& slot, std::size_t index) const {
        std::span<FxParam const> const list = params(slot);
        return index < list.size() && list[index].automatable ? &list[index] : nullptr;
    }
};

}  // namespace orvl
