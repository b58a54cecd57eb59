#pragma once
// The pictures the stock delays' pages share. The Classic delays draw their
// echoes as bars on a 48 dB scale in a box right of the dials, left (or
// both) channels above the zero line and right below it; the O2 delays draw
// them over a beat grid in a strip beside the boxes. UI thread only, inside
// an effect's draw; nothing is drawn without the View's canvas.

#include <string>

#include "fx/Dsp.h"

namespace orvl::fx {

namespace acvdelay {

// The picture box right of the dials: under the second column's dials
// (none: the full height), down to y 156.
struct EchoBox {
    float top = 30.0f, height = 126.0f;

    float mid() const { return top + height / 2.0f; }
    // The height full level reaches above or below the zero line.
    float reach() const { return height / 2.0f - 4.0f; }
};

EchoBox echoBox(int secondColumn);
// A level's bar on the 48 dB scale: the reach at 0 dB, nothing from -48 dB
// down or at 0.0001 and below.
float barHeight(EchoBox const& box, float level);
// The inset, the zero line and the dry signal's bar at x 172.
void echoBack(View const& view, EchoBox const& box, float dryLevel);
// An echo at x: `up` above the zero line, `down` below; nothing when both
// are 0.
void echoMark(View const& view, EchoBox const& box, float x, float up, float down);
void echoFrame(View const& view, EchoBox const& box);

}  // namespace acvdelay

namespace o2 {

// The echo strip (118, 29, 198, 34) across `span` seconds: the inset, a
// line every `beat` seconds (every fourth in "text-dim"), the centre line
// at y 46 and the dry impulse at the left.
void echoStrip(View const& view, float beat, float span);
// Where a time stands on the strip.
inline float stripX(float seconds, float span) { return 118.0f + seconds * 198.0f / span; }
void stripFrame(View const& view);
// A delay time for a page header: "1.50 s" from a second up, else "375 ms".
std::string delayText(float seconds);

}  // namespace o2

}  // namespace orvl::fx
