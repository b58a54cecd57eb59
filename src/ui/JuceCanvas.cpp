/*
 * Carries out a plug-in page's drawing calls on the JUCE graphics of the frame being painted. Page
 * coordinates are shifted by the origin given at construction. Colours arrive as ARGB numbers,
 * which a page can get from color(), except in meter(), which takes its own from the theme. Each
 * operation that draws opens a Timed first, so its cost reaches the shared total even when it
 * returns early; color() and value() are plain lookups and stay untimed.
 */
#include "ui/JuceCanvas.h"

#include <cmath>
#include <cstring>

#include "model/FxSlot.h"
#include "plugins/FxPlugin.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

struct RoleName {
    char const* name;
    juce::Colour Theme::*member;
};
constexpr RoleName kRoles[] = {
    {"base", &Theme::base},     {"surface", &Theme::surface}, {"inset", &Theme::inset}, {"line", &Theme::line},
    {"text", &Theme::text},     {"text-dim", &Theme::textDim}, {"accent", &Theme::accent}, {"good", &Theme::good},
    {"warn", &Theme::warn},     {"wave", &Theme::wave},
};

// Snaps the requested pixel size to one of four kit heights: 17 gives kFontSmall, 20 kFontLabel,
// 25 kFontValue and 26 kFontLarge. It is only where text() starts, which may go smaller to fit.
float startHeight(std::uint32_t size) {
    if (size < 18) return kFontSmall;
    if (size <= 20) return kFontLabel;
    if (size <= 25) return kFontValue;
    return kFontLarge;
}

// In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int even(float v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// A null or unknown role falls back to the text colour, so a page gets a usable colour for any
// name. "on-accent" stands outside the table because it is worked out from the accent and is no
// member of Theme.
std::uint32_t JuceCanvas::color(char const* role) {
    Theme const& t = theme();
    if (role != nullptr) {
        for (RoleName const& r : kRoles)
            if (std::strcmp(role, r.name) == 0) return (t.*r.member).getARGB();
        if (std::strcmp(role, "on-accent") == 0) return t.accent.contrasting(1.0f).getARGB();
    }
    return t.text.getARGB();
}

double JuceCanvas::value(std::uint32_t paramId) {
    if (slot != nullptr)
        for (auto const& [id, v] : slot->values)
            if (id == paramId) return v;
    if (plugin != nullptr)
        if (FxParam const* p = plugin->param(paramId)) return p->def;
    return 0.0;
}

void JuceCanvas::fillRect(float x, float y, float w, float h, std::uint32_t argb) {
    Timed timed(&total);
    g->setColour(juce::Colour(argb));
    g->fillRect(juce::Rectangle<float>(x + ox, y + oy, w, h));
}

void JuceCanvas::strokeRect(float x, float y, float w, float h, float lineWidth, std::uint32_t argb) {
    Timed timed(&total);
    g->setColour(juce::Colour(argb));
    g->drawRect(juce::Rectangle<float>(x + ox, y + oy, w, h), lineWidth);
}

void JuceCanvas::line(float x1, float y1, float x2, float y2, float lineWidth, std::uint32_t argb) {
    Timed timed(&total);
    g->setColour(juce::Colour(argb));
    g->drawLine(x1 + ox, y1 + oy, x2 + ox, y2 + oy, lineWidth);
}

void JuceCanvas::polyline(float const* xy, std::uint32_t count, float lineWidth, std::uint32_t argb) {
    Timed timed(&total);
    // xy holds count pairs, x at 2 * i and y at 2 * i + 1, so three points read six floats. A
    // single point makes no line.
    if (xy == nullptr || count < 2) return;
    juce::Path p;
    p.preallocateSpace(static_cast<int>(3 * count));
    p.startNewSubPath(xy[0] + ox, xy[1] + oy);
    for (std::uint32_t i = 1; i < count; ++i) p.lineTo(xy[2 * i] + ox, xy[2 * i + 1] + oy);
    g->setColour(juce::Colour(argb));
    g->strokePath(p, juce::PathStrokeType(lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void JuceCanvas::text(float x, float y, float w, float h, char const* text, std::uint32_t sizePx, std::uint32_t align,
                      std::uint32_t argb) {
    Timed timed(&total);
    if (text == nullptr) return;
    juce::String const s{juce::CharPointer_UTF8(text)};
    juce::Font font(startHeight(sizePx), juce::Font::bold);
    // Shrinks by half a pixel at a time until the line fits w or reaches kMinPluginText; the max
    // keeps the last step from going below that. A line still too wide then is left for
    // drawFittedText to shorten.
    while (font.getHeight() > kMinPluginText) {
        juce::GlyphArrangement ga;
        ga.addLineOfText(font, s, 0.0f, 0.0f);
        if (ga.getBoundingBox(0, -1, true).getWidth() <= w) break;
        font = font.withHeight(std::max(kMinPluginText, font.getHeight() - 0.5f));
    }
    g->setColour(juce::Colour(argb));
    g->setFont(font);
    fitTextLog(*g, s, even(w), 1);
    juce::Justification const j = align == 1   ? juce::Justification::centred
                                  : align == 2 ? juce::Justification::centredRight
                                               : juce::Justification::centredLeft;
    g->drawFittedText(s, even(x + ox), even(y + oy), even(w), even(h), j, 1, 1.0f);
}

void JuceCanvas::meter(float x, float y, float w, float h, float level, float peak, bool vertical) {
    Timed timed(&total);
    Theme const& t = theme();
    float const bx = x + ox, by = y + oy;
    g->setColour(t.inset);
    g->fillRect(juce::Rectangle<float>(bx, by, w, h));
    // The results serve as fractions of the meter's length. A vertical bar grows from the bottom:
    // with h 100 and l 0.25 it starts 75 below the top and is 25 high.
    float const l = panelMeterPos(level);
    float const p = panelMeterPos(peak);
    g->setColour(t.wave);
    if (vertical) g->fillRect(juce::Rectangle<float>(bx, by + h - h * l, w, h * l));
    else g->fillRect(juce::Rectangle<float>(bx, by, std::max(0.0f, w * l), h));
    // Both tests use the raw peak, not its position on the scale. The limits keep the 2 px mark
    // inside the meter: at w 100 and p 1 it covers 98 to 100.
    if (peak > 0.000001f) {
        g->setColour(peak >= 1.0f ? t.warn : t.text);
        if (vertical) g->fillRect(juce::Rectangle<float>(bx, by + h - std::max(h * p, 2.0f), w, 2.0f));
        else g->fillRect(juce::Rectangle<float>(bx + std::min(w - 2.0f, w * p), by, 2.0f, h));
    }
}

void JuceCanvas::image(float x, float y, std::uint32_t w, std::uint32_t h, std::uint32_t const* argbPixels,
                       std::uint32_t stride) {
    Timed timed(&total);
    // stride counts pixels, not bytes: with a stride of 80, row 2 starts at pixel 160. The caller
    // must supply (h - 1) * stride + w pixels.
    if (argbPixels == nullptr || stride < w) return;
    if (w < 1 || w > kMaxImageSide || h < 1 || h > kMaxImageSide) return;
    // The image is not cleared, because the loops below write every pixel. The inner scope
    // releases the pixel access before the image is drawn.
    juce::Image img(juce::Image::ARGB, static_cast<int>(w), static_cast<int>(h), false);
    {
        juce::Image::BitmapData data(img, juce::Image::BitmapData::writeOnly);
        for (std::uint32_t r = 0; r < h; ++r)
            for (std::uint32_t c = 0; c < w; ++c)
                data.setPixelColour(static_cast<int>(c), static_cast<int>(r),
                                    juce::Colour(argbPixels[static_cast<std::size_t>(r) * stride + c]));
    }
    g->drawImageAt(img, static_cast<int>(std::lround(x + ox)), static_cast<int>(std::lround(y + oy)), false);
}

}  // namespace orvl
