/*
 * Plots an attack-decay-sustain-release outline as one line of five points laid left to right,
 * each segment starting where the previous one ended. The helper turns each time into a 0 to 1
 * share of its widest segment.
 */
#include "fx/instruments/Kit.h"

#include <algorithm>
#include <cmath>

namespace orvl::fx::page {

namespace {

// The square root keeps short times visible: 1 of 100 takes 0.1 of the width, not 0.01.
float share(float time, float max) {
    float const r = max > 0.0f ? time / max : 0.0f;
    return std::sqrt(std::clamp(r, 0.0f, 1.0f));
}

}  // namespace

void envelope(View const& v, float x, float y, float w, float h, float attack, float decay, float sustain,
              float release, float attackMax, float decayMax, float releaseMax) {
    v.fill(x, y, w, h, v.color("inset"));
    float const bottom = y + h - 6.0f;
    float const top = y + 6.0f;
    float const span = w - 16.0f;
    float const aw = 0.28f * span * share(attack, attackMax);
    float const dw = 0.28f * span * share(decay, decayMax);
    float const sw = 0.2f * span;
    float const rw = 0.24f * span * share(release, releaseMax);
    // NaN sustain reads as silence rather than leaving the graph.
    float const level = std::isnan(sustain) ? 0.0f : std::clamp(sustain, 0.0f, 1.0f);
    float const sh = bottom - (bottom - top) * level;
    v.line(x + 4.0f, bottom, x + w - 4.0f, bottom, v.color("line"), 1.0f);
    // With all times at their maxima the parts add up to 0.28 + 0.28 + 0.2 + 0.24 = 1, so x4 ends
    // 8 units inside the right edge.
    float const x0 = x + 8.0f, x1 = x0 + aw, x2 = x1 + dw, x3 = x2 + sw, x4 = x3 + rw;
    float const pts[10] = {x0, bottom, x1, top, x2, sh, x3, sh, x4, bottom};
    v.poly(pts, 5, v.color("accent"), 2.0f);
    v.stroke(x, y, w, h, v.color("line"), 1.0f);
}

}  // namespace orvl::fx::page
