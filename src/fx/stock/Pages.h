#pragma once
// The drawing pieces the stock effects' own pages share: a parameter as a
// dial, as a value box with a level bar or as a plain field, and a
// frequency-response plot. They draw through the View alone (nothing
// without its canvas operations), take every colour from a theme role and
// keep nothing between calls. UI thread only, inside an effect's draw.

#include <cstdint>
#include <functional>
#include <string>

#include "fx/Dsp.h"

namespace orvl::fx::page {

// The text a page shows for any parameter index, with the effect's current
// values: the effect's own text when it gives one, else the parameter's.
std::string valueText(View const& view, int index);

// A role's colour with its alpha scaled by `factor` (rounded).
std::uint32_t scaledAlpha(std::uint32_t argb, double factor);

// Where a parameter's shown value sits in its range, 0 .. 1 (logarithmic
// for a log curve above 0); 0 for no parameter or an empty range.
float position(View const& view, int index);

// Parameter `index` as a 270-degree dial with its label (the parameter's
// name when empty) and value text in the cell (x, y, w, h).
void dial(View const& view, float x, float y, float w, float h, int index, std::string const& label);
// One dial row of the Classic pages: a cell 32.5 high.
void dialRow(View const& view, int index, std::string const& label, float x, float y, float width = 152.0f);

// A labelled value box: "inset" (or "good" for a switch that reads "On"),
// with a level bar for a continuous parameter.
void box(View const& view, float x, float y, float w, float h, int index, std::string const& label, bool dim);
// A label over a value, no background.
void field(View const& view, float x, float y, float w, float h, int index, std::string const& label, bool dim);
// `response` (dB at a frequency in Hz) over 20 Hz .. 20 kHz on a log axis,
// lo (bottom) to hi (top) dB, with grid lines at 100 Hz, 1 kHz and 10 kHz.
void curve(View const& view, float x, float y, float w, float h, std::function<float(float)> const& response,
           float lo, float hi);

}  // namespace orvl::fx::page

// The Classic pages name the same row.
namespace orvl::fx::acvdrive {
using page::dialRow;
}
namespace orvl::fx::acvfilt {
using page::dialRow;
}
