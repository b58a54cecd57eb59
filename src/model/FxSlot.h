#pragma once
// One insert-effect or instrument slot as the project stores it.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvl {

struct FxSlot {
    std::string id;         // catalogue id; empty = no effect; "stock" = a maker's effect kept by name
    std::string name;       // the effect's name as stored
    bool bypass = false;
    std::int32_t scBus = 0;  // side-chain source bus, 0 = none
    bool settings = false;   // the effect screen shows the settings list, not the plug-in's page
    std::vector<std::pair<std::uint32_t, double>> values;  // (parameter id, value), in the order first set
    std::string state;       // the plug-in's saved state, raw bytes
    std::string preset;      // name of the preset last loaded

    bool empty() const { return id.empty(); }
    // Replaces the value of the first pair with this id, else appends a pair.
    // Inline: the plug-in catalogue fills slots through it without linking the model.
    void set(std::uint32_t paramId, double value) {
        for (auto& pair : values) {
            if (pair.first == paramId) {
                pair.second = value;
                return;
            }
        }
        values.emplace_back(paramId, value);
    }

    bool operator==(FxSlot const&) const = default;
};

}  // namespace orvl
