/*
 * Builds plug-in instances ahead of need and hands each out once. prepare runs once per wanted
 * instance, take then claims them during the sync, and finish clears the rest. Outdated and
 * unclaimed instances move to retired instead of being destroyed here.
 */
#include "engine/FxCache.h"

#include <functional>

namespace orvl {

std::uint64_t stateHash(std::string const& text) {
    // FNV-1a: stable across runs, which makes failures reproducible.
    std::uint64_t h = 1469598103934665603ull;
    // unsigned char keeps bytes above 127 from sign-extending into the upper bits.
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

void FxCache::prepare(FxSlot const& slot, float rate, int maxFrames) {
    if (slot.id.empty() || slot.id == "stock")
        return;
    FxPlugin const* plugin = lookup().find(slot.id);
    if (!plugin)
        return;
    std::uint64_t const h = stateHash(slot.state);
    // The key is the slot's address, so take must get the same object. A new entry has an empty id
    // and therefore always enters the branch below.
    Ready& e = entries[&slot];
    if (e.id != slot.id || e.rate != rate || e.stateHash != h) {
        for (auto& inst : e.instances)
            retired.push_back(std::move(inst));
        e.instances.clear();
        e.failures = 0;
        e.id = slot.id;
        e.rate = rate;
        e.stateHash = h;
    }
    std::unique_ptr<ClapFx> inst = ClapFx::create(*plugin, rate, maxFrames);
    if (!inst) {
        ++e.failures;
        return;
    }
    if (!slot.state.empty())
        inst->loadState(slot.state);
    e.instances.push_back(std::move(inst));
}

std::unique_ptr<ClapFx> FxCache::take(FxSlot const& slot, float rate, bool* failed) {
    if (failed)
        *failed = false;
    auto const it = entries.find(&slot);
    if (it == entries.end())
        return nullptr;
    Ready& e = it->second;
    if (e.id != slot.id || e.rate != rate || e.stateHash != stateHash(slot.state))
        return nullptr;
    std::unique_ptr<ClapFx> inst;
    if (!e.instances.empty()) {
        inst = std::move(e.instances.back());
        e.instances.pop_back();
        // Instances go before failures: with two instances and one failure, the third take reports
        // the failure and erases the entry.
        if (!e.instances.empty())
            return inst;
    } else if (e.failures > 0) {
        --e.failures;
        if (failed)
            *failed = true;
    }
    if (e.failures == 0)
        entries.erase(it);
    return inst;
}

void FxCache::finish() {
    for (auto& [slot, e] : entries)
        for (auto& inst : e.instances)
            retired.push_back(std::move(inst));
    entries.clear();
}

}  // namespace orvl
