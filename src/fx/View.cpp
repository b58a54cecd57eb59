/*
 * Gives effect pages their drawing and value-reading helpers on top of a table of host functions.
 * Rows and fields read a parameter through the host, clamp it, turn it into text and draw it over
 * the cursor mark. Each host function is tested before its call, so a page can run against a
 * partly filled table: drawing then does nothing, values fall back to defaults and colours to
 * opaque white.
 */
#include "fx/Dsp.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "fx/ValueText.h"

namespace orvl::fx {

// The sign is tested before the cast, since a negative index would turn into a huge unsigned one.
bool View::isParam(int i) const { return effect && i >= 0 && static_cast<std::size_t>(i) < effect->params.size(); }

float View::value(int i) const {
    if (!isParam(i))
        return 0.0f;
    ParamDef const& p = effect->params[static_cast<std::size_t>(i)];
    if (!fns || !fns->value)
        return p.def;
    // The host's value counts as coming from outside, so it is clamped here: NaN arrives at the
    // page as the lower limit.
    return clampValue(p, fns->value(host, static_cast<std::uint32_t>(i)));
}

// The effect's own text is asked for any index: a page may show a text
// that belongs to no single parameter.
std::string View::valueText(int i) const {
    // The effect's callback gets the current values of all parameters in order, or null when it
    // has none, so one text can combine several. An empty answer falls back to the parameter's own
    // text.
    if (effect && effect->textWith) {
        std::vector<float> values;
        values.reserve(effect->params.size());
        for (std::size_t k = 0; k < effect->params.size(); ++k)
            values.push_back(value(static_cast<int>(k)));
        std::string own = effect->textWith(static_cast<std::uint32_t>(i), values.empty() ? nullptr : values.data());
        if (!own.empty())
            return own;
    }
    if (!isParam(i))
        return {};
    return fx::text(effect->params[static_cast<std::size_t>(i)], value(i));
}

// Rows and fields show the parameter's own text, as the knobs' value list does.
std::string View::kindText(int i) const {
    return isParam(i) ? fx::text(effect->params[static_cast<std::size_t>(i)], value(i)) : std::string();
}

std::uint32_t View::color(char const* role) const {
    return fns && fns->color ? fns->color(host, role) : 0xFFFFFFFFu;
}

void View::mark(float x, float y, float w, float h, int i) const {
    // The negative test keeps a row without a parameter from matching a cursor of -1.
    if (i < 0 || i != cursor)
        return;
    // Editing fills the whole area, which is why callers switch to the "on-accent" colours;
    // otherwise only a bar 4 wide marks the place. Callers draw this first, as it would cover
    // their text.
    if (editing)
        fill(x, y + 2, w, h - 4, color("accent"));
    else
        fill(x, y + 2, 4, h - 4, color("accent"));
}

namespace {

std::uint32_t dimmedAlpha(std::uint32_t argb) {
    // Scales the alpha byte alone: 0x80 is 128, times 0.7 is 89.6, rounded to 90, so 0x80FFFFFF
    // becomes 0x5AFFFFFF.
    auto const alpha = static_cast<std::uint32_t>(std::lround(((argb >> 24) & 0xFFu) * 0.7));
    return (alpha << 24) | (argb & 0x00FFFFFFu);
}

}  // namespace

void View::row(float x, float y, float w, float h, int i, std::string const& label, bool dim) const {
    if (!fns)
        return;
    mark(x, y, w, h, i);
    bool const here = i >= 0 && i == cursor;
    // A given label wins over the parameter's name; with neither, the text is empty and nothing is
    // drawn for it.
    std::string const name = !label.empty() ? label : isParam(i) ? effect->params[static_cast<std::size_t>(i)].name : "";
    std::uint32_t const labelColor = here && editing ? dimmedAlpha(color("on-accent")) : color("text-dim");
    // Label and value share the width 55 to 45. At w = 200 the label runs from 8 to 110 and the
    // value from 110 to 196. The 8 at the left clears the cursor bar.
    text(x + 8, y, 0.55f * w - 8, h, name, 16, 0, labelColor);
    // The cursor outranks dim: a dimmed row under the cursor still shows its value in the accent
    // colour.
    std::uint32_t const valueColor = here && editing ? color("on-accent")
                                     : here          ? color("accent")
                                     : dim           ? color("text-dim")
                                                     : color("text");
    text(x + 0.55f * w, y, 0.45f * w - 4, h, kindText(i), 18, 2, valueColor);
}

void View::field(float x, float y, float w, float h, int i, std::string const& label, bool dim) const {
    if (!fns)
        return;
    mark(x, y, w, h, i);
    bool const here = i >= 0 && i == cursor;
    std::string const name = !label.empty() ? label : isParam(i) ? effect->params[static_cast<std::size_t>(i)].name : "";
    std::uint32_t const labelColor = here && editing ? dimmedAlpha(color("on-accent")) : color("text-dim");
    // Stacks what row puts side by side: at h = 33 the label starts at y + 2 and the value at y +
    // 16.5, both 14.5 high. The colour rules are the same as in row.
    text(x + 8, y + 2, w - 10, h / 2 - 2, name, 16, 0, labelColor);
    std::uint32_t const valueColor = here && editing ? color("on-accent")
                                     : here          ? color("accent")
                                     : dim           ? color("text-dim")
                                                     : color("text");
    text(x + 8, y + h / 2, w - 10, h / 2 - 2, kindText(i), 18, 0, valueColor);
}

void View::fill(float x, float y, float w, float h, std::uint32_t argb) const {
    if (fns && fns->fill_rect)
        fns->fill_rect(host, x, y, w, h, argb);
}

void View::stroke(float x, float y, float w, float h, std::uint32_t argb, float width) const {
    if (fns && fns->stroke_rect)
        fns->stroke_rect(host, x, y, w, h, width, argb);
}

void View::line(float x1, float y1, float x2, float y2, std::uint32_t argb, float width) const {
    if (fns && fns->line)
        fns->line(host, x1, y1, x2, y2, width, argb);
}

void View::poly(float const* xy, int points, std::uint32_t argb, float width) const {
    // points counts x/y pairs, so xy must hold twice as many floats. Fewer than two make no line,
    // and the test also keeps a negative count from the unsigned cast.
    if (fns && fns->polyline && xy && points >= 2)
        fns->polyline(host, xy, static_cast<std::uint32_t>(points), width, argb);
}

void View::circle(float cx, float cy, float r, std::uint32_t argb, float width) const {
    constexpr int kSegments = 32;
    // One point more than segments: the last repeats the first at a full turn and closes the
    // outline.
    float xy[2 * (kSegments + 1)];
    for (int k = 0; k <= kSegments; ++k) {
        double const a = 2.0 * std::numbers::pi * k / kSegments;
        xy[2 * k] = cx + r * static_cast<float>(std::cos(a));
        xy[2 * k + 1] = cy + r * static_cast<float>(std::sin(a));
    }
    poly(xy, kSegments + 1, argb, width);
}

void View::text(float x, float y, float w, float h, std::string const& s, int size, int align,
                std::uint32_t argb) const {
    // Size and alignment become unsigned for the host, so negative ones are dropped here before
    // they could wrap.
    if (fns && fns->text && !s.empty() && size > 0 && align >= 0)
        fns->text(host, x, y, w, h, s.c_str(), static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(align),
                  argb);
}

void View::meter(float x, float y, float w, float h, float level, float peak, bool vertical) const {
    if (fns && fns->meter)
        fns->meter(host, x, y, w, h, level, peak, vertical);
}

void View::title(std::string const& name, std::string const& subtitle) const {
    // Both boxes end at 312 and the subtitle starts at 160, so a long name can run into it.
    text(8, 0, 304, 26, name, 22, 0, color("text"));
    if (!subtitle.empty())
        text(160, 0, 152, 26, subtitle, 18, 2, color("text-dim"));
}

void View::redraw() const {
    if (fns && fns->request_redraw)
        fns->request_redraw(host);
}

}  // namespace orvl::fx
