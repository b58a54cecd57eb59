#pragma once
// Effect parameters for the sequencer's tests without the plug-in host: the
// lists are given by effect id, and every look-up is counted.

#include <map>
#include <string>
#include <vector>

#include "model/FxTargets.h"

namespace orvl::test {

class ListedTargets final : public FxTargets {
public:
    ListedTargets() = default;
    ListedTargets(std::string const& id, std::vector<FxParam> params) { lists[id] = std::move(params); }

    std::span<FxParam const> params(FxSlot const& slot) const override {
        ++lookups;
        auto const at = lists.find(slot.id);
        return at == lists.end() ? std::span<FxParam const>() : std::span<FxParam const>(at->second);
    }
    // The parameter's name and the value: enough to tell which was asked.
    std::string text(FxSlot const&, FxParam const& param, double value) const override {
        return param.name + "=" + std::to_string(value);
    }

    std::map<std::string, std::vector<FxParam>> lists;
    mutable int lookups = 0;
};

}  // namespace orvl::test
