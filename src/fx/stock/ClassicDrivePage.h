#pragma once
// The pages of the Classic drive effects: the drive page (dial rows down the
// left, a transfer plot on the right, optionally under one more row), the EQ
// page (dial rows beside a response plot), the transfer plot itself and the
// picture of a sample-and-hold on a test sine that the decimator and the
// resampler draw. They draw through the View alone and keep nothing between
// calls. UI thread only, inside an effect's draw.

#include <functional>
#include <vector>

#include "fx/Dsp.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

namespace acvdrive {

// The whole number lo .. hi a parameter shows on the page, from the View's
// value as `set` reads it.
int shownStep(View const& view, int index, int lo = 0, int hi = 100);

// The effect's display name at the top left.
void pageTitle(View const& view);

// The title, dial rows 104 wide in columns 106 apart from x 4 (a negative
// entry leaves its place empty) and the transfer plot of `curve` beside
// them.
void drivePageNarrow(View const& view, std::vector<std::vector<int>> const& columns,
                     std::function<float(float)> const& curve);

// The title, a dial row for each entry of `rows` that is 0 or more (a
// negative entry leaves its place empty) and the transfer plot of `curve`;
// with `extra` 0 or more, that parameter's row at the top right and the plot
// below it.
void drivePageWide(View const& view, std::vector<int> const& rows, int extra, std::function<float(float)> const& curve);

// The title, the rows and `response` (dB at a frequency) over -24 .. +24 dB.
void eqPage(View const& view, std::vector<int> const& rows, std::function<float(float)> const& response);

}  // namespace acvdrive

namespace acvpage {

// The square transfer plot: -1 .. 1 in and out, centre lines, the identity
// diagonal and `curve`.
void transfer(View const& view, float x, float y, float size, std::function<float(float)> const& curve);

// The page of the decimator and the resampler: the title, dial rows for
// parameters 0, 1 and 2, and two periods of a sine through a sample-and-
// hold that takes a new value every 1 / step frames, blended across each
// crossing as the effects do, truncated to steps of 1 / scale (scale 0:
// not truncated) and mixed with the sine: the sine in "text-dim", the
// result in "accent", in the box (164, 30, 152, 126).
void holdPage(View const& view, float step, float scale, float mix);

}  // namespace acvpage

}  // namespace orvl::fx
