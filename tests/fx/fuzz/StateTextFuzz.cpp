// Outside texts a built-in reads: state texts from saved projects and
// presets, and value texts typed or sent by a host.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fx/Choices.h"
#include "fx/EffectDef.h"
#include "fx/PluginState.h"
#include "fx/ValueText.h"

using namespace orvl::fx;

namespace {

// Feeds one arbitrary byte string to both text readers, applyStateText for a whole state and
// parseText for each parameter, and traps when an accepted value lies outside its parameter's
// range. The definition mixes parameter kinds so that one input meets many formats.
EffectDef const& fuzzDef() {
    static EffectDef const def = [] {
        EffectDef d;
        d.params = {db("G", -24, 24, 0),   hz("F", 20, 20000, 1000), ms("T", 1, 5000, 100),
                    pct("M", 0, 100, 50),   ratio("R", 1, 20, 4),     pan("P"),
                    choice("C", kReverbRooms), integer("N", -8, 8, 0), q("Q", 0.1f, 18, 0.7f)};
        return d;
    }();
    return def;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    EffectDef const& def = fuzzDef();
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    std::vector<float> values;
    for (ParamDef const& p : def.params)
        values.push_back(p.def);
    bool changed = false;
    applyStateText(def, values, text, changed);
    // The range test is written as a negated "inside" so that NaN, which fails both comparisons,
    // traps too.
    for (std::size_t i = 0; i < def.params.size(); ++i)
        if (!(values[i] >= def.params[i].lo && values[i] <= def.params[i].hi))
            __builtin_trap();
    for (ParamDef const& p : def.params) {
        float v = 0.0f;
        // A refused text is fine; only a value that parseText reports as read has to be in range.
        if (parseText(p, text, v) && !(v >= p.lo && v <= p.hi))
            __builtin_trap();
    }
    return 0;
}
