#include "fx/Dsp.h"

#include <cmath>
#include <numbers>

#include "fx/ValueText.h"

namespace orvl::fx {

bool View::isParam(int i) const { return def && i >= 0 && static_cast<std::size_t>(i) < def->params.size(); }

float View::value(int i) const {
    if (!isParam(i))
        return 0.0f;
    ParamDef const& p = def->params[static_cast<std::size_t>(i)];
    if (!fn || !fn->value)
        return p.def;
    return clampValue(p, fn->value(host, static_cast<std::uint32_t>(i)));
}

std::string View::valueText(int i) const {
    if (!isParam(i))
        return {};
    return fx::text(def->params[static_cast<std::size_t>(i)], value(i));
}

std::uint32_t View::color(char const* role) const { return fn && fn->color ? fn->color(host, role) : 0; }

void View::mark(float x, float y, float w, float h, int i) const {
    if (i < 0 || i != cursor)
        return;
    if (editing)
        fill(x, y + 2, w, h - 4, color("accent"));
    else
        fill(x, y + 2, 4, h - 4, color("accent"));
}

namespace {

std::uint32_t dimmedAlpha(std::uint32_t argb) {
    auto const alpha = static_cast<std::uint32_t>(std::lround(((argb >> 24) & 0xFFu) * 0.7));
    return (alpha << 24) | (argb & 0x00FFFFFFu);
}

}  // namespace

void View::row(float x, float y, float w, float h, int i, std::string const& label, bool dim) const {
    if (!fn)
        return;
    mark(x, y, w, h, i);
    bool const here = i >= 0 && i == cursor;
    std::string const name = !label.empty() ? label : isParam(i) ? def->params[static_cast<std::size_t>(i)].name : "";
    std::uint32_t const labelColor = here && editing ? dimmedAlpha(color("on-accent")) : color("text-dim");
    text(x + 8, y, 0.55f * w - 8, h, name, 16, 0, labelColor);
    std::uint32_t const valueColor = here && editing ? color("on-accent")
                                     : here          ? color("accent")
                                     : dim           ? color("text-dim")
                                                     : color("text");
    text(x + 0.55f * w, y, 0.45f * w - 4, h, valueText(i), 18, 2, valueColor);
}

void View::field(float x, float y, float w, float h, int i, std::string const& label, bool dim) const {
    if (!fn)
        return;
    mark(x, y, w, h, i);
    bool const here = i >= 0 && i == cursor;
    std::string const name = !label.empty() ? label : isParam(i) ? def->params[static_cast<std::size_t>(i)].name : "";
    std::uint32_t const labelColor = here && editing ? dimmedAlpha(color("on-accent")) : color("text-dim");
    text(x + 8, y + 2, w - 10, h / 2 - 2, name, 16, 0, labelColor);
    std::uint32_t const valueColor = here && editing ? color("on-accent")
                                     : here          ? color("accent")
                                     : dim           ? color("text-dim")
                                                     : color("text");
    text(x + 8, y + h / 2, w - 10, h / 2 - 2, valueText(i), 18, 0, valueColor);
}

void View::fill(float x, float y, float w, float h, std::uint32_t argb) const {
    if (fn && fn->fill_rect)
        fn->fill_rect(host, x, y, w, h, argb);
}

void View::stroke(float x, float y, float w, float h, float lineWidth, std::uint32_t argb) const {
    if (fn && fn->stroke_rect)
        fn->stroke_rect(host, x, y, w, h, lineWidth, argb);
}

void View::line(float x1, float y1, float x2, float y2, float lineWidth, std::uint32_t argb) const {
    if (fn && fn->line)
        fn->line(host, x1, y1, x2, y2, lineWidth, argb);
}

void View::poly(float const* xy, std::uint32_t count, float lineWidth, std::uint32_t argb) const {
    if (fn && fn->polyline && xy && count >= 2)
        fn->polyline(host, xy, count, lineWidth, argb);
}

void View::circle(float cx, float cy, float r, float lineWidth, std::uint32_t argb) const {
    constexpr int kSegments = 32;
    float xy[2 * (kSegments + 1)];
    for (int k = 0; k <= kSegments; ++k) {
        double const a = 2.0 * std::numbers::pi * k / kSegments;
        xy[2 * k] = cx + r * static_cast<float>(std::cos(a));
        xy[2 * k + 1] = cy + r * static_cast<float>(std::sin(a));
    }
    poly(xy, kSegments + 1, lineWidth, argb);
}

void View::text(float x, float y, float w, float h, std::string const& s, std::uint32_t sizePx, std::uint32_t align,
                std::uint32_t argb) const {
    if (fn && fn->text && !s.empty())
        fn->text(host, x, y, w, h, s.c_str(), sizePx, align, argb);
}

void View::meter(float x, float y, float w, float h, float level, float peak, bool vertical) const {
    if (fn && fn->meter)
        fn->meter(host, x, y, w, h, level, peak, vertical);
}

void View::title(std::string const& s) const { text(8, 0, 304, 26, s, 22, 0, color("text")); }

void View::redraw() const {
    if (fn && fn->request_redraw)
        fn->request_redraw(host);
}

}  // namespace orvl::fx
