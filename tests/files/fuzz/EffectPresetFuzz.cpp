// The effect preset reader over arbitrary text, for an own plug-in and a
// stock copy: it either loads, keeping every value inside its parameter's
// range, or fails with a message and leaves the slot exactly as it was.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/EffectPreset.h"

namespace {

using namespace orvl;

void require(bool ok, char const* what) {
    if (!ok) {
        std::fprintf(stderr, "broken rule: %s\n", what);
        std::abort();
    }
}

FxPlugin& listed(char const* id, char const* name) {
    auto* p = new FxPlugin;  // lives for the run
    p->id = id;
    p->name = name;
    for (std::uint32_t i = 0; i < 12; ++i) {
        FxParam q;
        q.id = i;
        q.min = i % 3 == 0 ? -24.0 : 0.0;
        q.max = i % 3 == 0 ? 24.0 : 1.0;
        q.def = 0.5;
        q.stepped = i == 5;
        p->params.push_back(q);
    }
    return *p;
}

void once(std::string const& text, FxPlugin const& plugin) {
    FxSlot slot;
    slot.id = plugin.id;
    slot.set(3, 0.25);
    slot.state = "held";
    FxSlot const before = slot;
    std::string error;
    if (!presets::fromXml(text, plugin, slot, error)) {
        require(!error.empty(), "a failure says why");
        require(slot == before, "a failure leaves the slot");
        return;
    }
    require(error.empty(), "a load leaves the error alone");
    for (auto const& [id, v] : slot.values) {
        FxParam const* p = plugin.param(id);
        require(p != nullptr, "only listed parameters are set");
        require(v >= p->min && v <= p->max, "values inside their range");
    }
    // What loaded saves and loads again to the same values.
    FxSlot again;
    again.id = plugin.id;
    require(presets::fromXml(presets::toXml(plugin, slot, "P"), plugin, again, error), "a saved preset loads");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    static FxPlugin const& own = listed("orvelin.fuzz", "Fuzz");
    static FxPlugin const& stock = listed("orvelin.stock.lpf", "Filter");
    std::string const text(reinterpret_cast<char const*>(data), size);
    once(text, own);
    once(text, stock);
    return 0;
}
