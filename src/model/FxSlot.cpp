/*
 * Stores a slot's parameter value by linear scan, overwriting in place to keep the order.
 */
#include "model/FxSlot.h"

namespace orvl {

void FxSlot::set(std::uint32_t paramId, double value) {
    for (auto& pair : values) {
        if (pair.first == paramId) {
            pair.second = value;
            return;
        }
    }
    values.emplace_back(paramId, value);
}

}  // namespace orvl
