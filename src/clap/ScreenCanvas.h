#pragma once
// The drawing surface a plug-in page draws on, and the focus the screen hands
// the page: the C++ face of the screen host's table (OrvlExtensions.h), whose
// slot order is fixed; the table forwards to these operations one for one.

#include <cstdint>

#include "clap/OrvlExtensions.h"

namespace orvl {

// The page of settings shown, the parameter id under the cursor (-1 for none)
// and whether it is being edited; passed to a plug-in's page as is.
using ScreenFocus = ::orvl_screen_focus_t;

class ScreenCanvas {
public:
    virtual ~ScreenCanvas() = default;

    // ARGB of a theme role: "base", "surface", "inset", "line", "text",
    // "text-dim", "accent", "on-accent", "good", "warn", "wave"; any other
    // role gives the text colour.
    virtual std::uint32_t color(char const* role) = 0;
    // The edited slot's value of a parameter.
    virtual double value(std::uint32_t paramId) = 0;
    virtual void fillRect(float x, float y, float w, float h, std::uint32_t argb) = 0;
    virtual void strokeRect(float x, float y, float w, float h, float lineWidth, std::uint32_t argb) = 0;
    virtual void line(float x1, float y1, float x2, float y2, float lineWidth, std::uint32_t argb) = 0;
    virtual void polyline(float const* xy, std::uint32_t count, float lineWidth, std::uint32_t argb) = 0;
    // align 0 left, 1 centre, 2 right, vertically centred; the font is chosen
    // by size and shrunk to fit the width.
    virtual void text(float x, float y, float w, float h, char const* text, std::uint32_t sizePx,
                      std::uint32_t align, std::uint32_t argb) = 0;
    // Linear levels shown on a dB scale.
    virtual void meter(float x, float y, float w, float h, float level, float peak, bool vertical) = 0;
    virtual void image(float x, float y, std::uint32_t w, std::uint32_t h, std::uint32_t const* argbPixels,
                       std::uint32_t stride) = 0;
};

}  // namespace orvl
