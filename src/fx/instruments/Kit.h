#pragma once
// What the built-in instruments share: the band-limited step correction of
// their oscillators and the envelope graph of their pages. blep is safe on
// the audio thread; envelope draws on the UI thread through the View.

#include "fx/Dsp.h"

namespace orvl::fx {

// The correction that smooths a unit step at the wrap of a phase t (0 .. 1)
// moving by dt per sample: a polynomial over the one sample on each side of
// the wrap, 0 elsewhere. A square adds blep(p) - blep(frac(p + 0.5)).
inline float blep(float t, float dt) {
    if (t < dt) {
        float const x = t / dt;
        return 2.0f * x - x * x - 1.0f;
    }
    if (t > 1.0f - dt) {
        float const x = (t - 1.0f) / dt;
        return x * x + 2.0f * x + 1.0f;
    }
    return 0.0f;
}

}  // namespace orvl::fx

namespace orvl::fx::page {

// An attack-decay-sustain-release graph in (x, y, w, h): the times share
// the width in fixed parts (attack and decay 28 %, sustain 20 %, release
// 24 % at their maxima, on a square-root scale), the sustain level the
// height. Times are in any one unit with their maxima (above 0); sustain 0..1.
void envelope(View const& v, float x, float y, float w, float h, float attack, float decay, float sustain,
              float release, float attackMax, float decayMax, float releaseMax);

}  // namespace orvl::fx::page
