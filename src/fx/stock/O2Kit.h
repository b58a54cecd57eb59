#pragma once
// What the O2 modulation effects' entries and pages share: the description
// builder (an all-zero record filled in field order) and the column of four
// value boxes down the left of their pages.
//
// The builder runs once per description; the boxes on the UI thread.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/ClassicMod.h"

namespace orvl::fx::o2 {

using acvmod::Identity;

struct Layout {
    std::vector<PageDef> pages;
    std::vector<std::uint32_t> cursor;
};

// An entry's description; the summary may be empty.
EffectDef describe(Identity const& id, std::vector<ParamDef> params, DspFactory make,
                   std::function<std::string(float const*)> summary, Layout layout);

// A 0 .. 1 control shown through its own text.
ParamDef pOwn(char const* name, float def, std::function<std::string(float)> format);

// A song-locked LFO's or loop's cycle number before it has one.
inline constexpr std::int64_t kNoCycle = std::numeric_limits<std::int64_t>::min();

// Value boxes 108 wide and `height` high down x 4 from y 28, one per index.
void boxes(View const& view, std::initializer_list<int> indices, float height = 33.0f);

// x of `hz` on the 198-pixel plots from x 118 that span 20 Hz .. 20 kHz.
float plotX(float hz);

}  // namespace orvl::fx::o2
