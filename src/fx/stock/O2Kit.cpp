/*
 * Builds effect descriptions by letting the shared modulation builder fill the record and then
 * replacing its summary, pages and cursor order, and gives the effects' pages their common value
 * boxes and frequency axis.
 */
#include "fx/stock/O2Kit.h"

#include <cmath>
#include <utility>

#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx::o2 {

EffectDef describe(Identity const& id, std::vector<ParamDef> params, DspFactory make,
                   std::function<std::string(float const*)> summary, Layout layout) {
    EffectDef d = acvmod::describe(id, std::move(params), std::move(make), acvmod::RateSpec{}, "");
    d.summary = std::move(summary);
    d.pages = std::move(layout.pages);
    d.cursor = std::move(layout.cursor);
    return d;
}

ParamDef pOwn(char const* name, float def, std::function<std::string(float)> format) {
    return withText(stock::pPct(name, def), std::move(format));
}

void boxes(View const& view, std::initializer_list<int> indices, float height) {
    float y = 28.0f;
    for (int index : indices) {
        page::box(view, 4.0f, y, 108.0f, height, index, "", false);
        y += height;
    }
}

// 6.9077554 is ln(1000), the span from 20 Hz to 20 kHz, so 632 Hz lands mid-plot at about 217. hz
// must be above zero.
float plotX(float hz) { return 118.0f + 198.0f * std::log(hz / 20.0f) / 6.9077554f; }

}  // namespace orvl::fx::o2
