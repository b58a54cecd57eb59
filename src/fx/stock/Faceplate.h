#pragma once
// The faceplate of the Classic effects: a page is a section of up to two
// banks of four controls, the first bank on K1, K2, K3 and the slider, the
// second on the same controls with SHIFT; on the effect's own page the banks
// stand as columns of dials under a title band.
//
// layout runs once while a description is built; the drawing on the UI
// thread inside an effect's draw.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"

namespace orvl::fx {

namespace acvplate {

struct Section {
    std::string title;                           // the page's name
    std::vector<std::vector<std::int32_t>> rows;  // banks of parameter indices, K1, K2, K3, slider
};

// A rectangle of the page an effect keeps for a picture of its own.
struct Area {
    float x = 0, y = 0, w = 0, h = 0;
};

// Replaces def's pages (one per section, each bank's controls lined up with
// its column of dials) and its cursor order (every index of every row, in
// reading order). Leaves every other field alone.
void layout(EffectDef& def, std::vector<Section> const& sections);

}  // namespace acvplate

namespace page {

// The effect's name as the page title, with `info` right-aligned when both
// fit the band.
void plateTitle(View const& view, std::string const& info);

// The title band and the banks as columns of dials, cellWidth wide, up to
// four cells each; `labels` replace the names of the parameters they name.
void faceplate(View const& view, std::vector<std::vector<std::int32_t>> const& banks,
               std::vector<std::pair<std::int32_t, std::string>> const& labels, float cellWidth,
               std::string const& info);

}  // namespace page

}  // namespace orvl::fx
