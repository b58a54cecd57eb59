#pragma once
// Instances made ahead of a publish, outside the engine lock, so that the
// racks' sync under the lock only moves them into place.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/FxSlot.h"
#include "plugins/ClapFx.h"
#include "plugins/FxCatalog.h"

namespace orvl {

// 64-bit hash of a state text; the values never leave the process.
std::uint64_t stateHash(std::string const& text);

class FxCache {
public:
    struct Ready {
        std::string id;
        float rate = 0.0f;
        std::uint64_t stateHash = 0;
        std::vector<std::unique_ptr<ClapFx>> instances;  // handed out last first
        std::int32_t failures = 0;
    };

    // Adds one instance (or one failure) for the slot; empty, "stock" and unlisted ids add nothing.
    void prepare(FxSlot const& slot, float rate, int maxFrames);
    // A prepared instance for the slot, if one matches; `failed` tells a prepared failure.
    std::unique_ptr<ClapFx> take(FxSlot const& slot, float rate, bool* failed);
    // End of a sync: whatever no rack took joins `retired`.
    void finish();

    std::unordered_map<FxSlot const*, Ready> entries;
    std::vector<std::unique_ptr<ClapFx>> retired;
    // Where ids are looked up; the process's catalogue unless a test lists its own.
    FxCatalog const* catalog = nullptr;

    FxCatalog const& lookup() const { return catalog ? *catalog : FxCatalog::get(); }
};

}  // namespace orvl
