/*
 * Draws parameters as dials, boxes and fields, and a response curve, from what the View reports at
 * the moment of the call. Each control looks up its parameter, label and value text by index, then
 * paints background, focus mark and text in that order, because later shapes cover earlier ones. A
 * focused control gets a narrow accent strip and one being edited is filled with accent, which is
 * why the text colours switch along with it.
 */
#include "fx/stock/Pages.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvl::fx::page {

namespace {

// Null for an index outside the effect's parameters or a View without an effect; callers then fall
// back to an empty label, position 0 or no level bar.
ParamDef const* paramOf(View const& view, int index) {
    if (!view.effect || index < 0 || static_cast<std::size_t>(index) >= view.effect->params.size())
        return nullptr;
    return &view.effect->params[static_cast<std::size_t>(index)];
}

std::string labelOf(View const& view, int index, std::string const& label) {
    if (!label.empty())
        return label;
    ParamDef const* p = paramOf(view, index);
    return p ? p->name : std::string();
}

// The sign test keeps a negative index from matching a negative cursor.
bool focused(View const& view, int index) { return index >= 0 && index == view.cursor; }

// The point at `degrees` on radius r around (cx, cy); y grows downwards.
void pointAt(float cx, float cy, float r, float degrees, float* xy) {
    float const a = degrees * 3.1415927f / 180.0f;
    xy[0] = cx + r * std::cos(a);
    xy[1] = cy + r * std::sin(a);
}

// Stepped positions: choices, or a step above 1.01 % of the range; 0 for a
// continuous parameter.
long positionsOf(ParamDef const& p) {
    if (!p.choices.empty())
        return static_cast<long>(p.choices.size());
    double const range = static_cast<double>(p.hi) - p.lo;
    // A range of 0 .. 1 in steps of 0.01 stays continuous, while steps of 0.5 give lround(2) + 1 =
    // 3 positions.
    if (p.lo < p.hi && p.step > range * 0.0101)
        return std::lround(range / p.step) + 1;
    return 0;
}

}  // namespace

std::string valueText(View const& view, int index) { return view.valueText(index); }

std::uint32_t scaledAlpha(std::uint32_t argb, double factor) {
    // Only the top byte changes: 255 at 0.35 becomes 89, and a factor above 1 stops at 255 instead
    // of spilling over.
    auto const a = static_cast<std::uint32_t>(std::lround(((argb >> 24) & 0xFFu) * factor));
    return ((a > 255u ? 255u : a) << 24) | (argb & 0x00FFFFFFu);
}

float position(View const& view, int index) {
    ParamDef const* p = paramOf(view, index);
    // Written as a negated comparison so that bounds that are not numbers also end here; equal
    // bounds would divide by zero below.
    if (!p || !(p->lo < p->hi))
        return 0.0f;
    float const v = view.value(index);
    // Equal ratios take equal distances: 200 in 20 .. 20000 sits at one third.
    if (p->curve == kCurveLog && p->lo > 0.0f)
        return std::log(v / p->lo) / std::log(p->hi / p->lo);
    float const t = (v - p->lo) / (p->hi - p->lo);
    // A value that is not a number fails the first comparison and gives 0.
    return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
}

void dial(View const& view, float x, float y, float w, float h, int index, std::string const& label) {
    if (!view.fns)
        return;
    bool const here = focused(view, index);
    bool const edit = here && view.editing;
    if (here)
        view.fill(x, y + 1, edit ? w : 4, h - 2, view.color("accent"));

    float const half = h / 2;
    // The radius leaves 3 units above and below and stops at 12: a cell 32.5 high gets 12, one 24
    // high gets 9.
    float const r = half - 3 < 12 ? half - 3 : 12;
    float const cx = x + 10 + r, cy = y + half;
    float const p = position(view, index);
    // Angles run clockwise because y grows downwards: 135 is lower left, 270 straight up for a
    // position of 0.5, and 405 lower right.
    float const angle = 135.0f + 270.0f * p;

    std::uint32_t const onAccent = view.color("on-accent");
    std::uint32_t const track = edit ? scaledAlpha(onAccent, 0.35) : view.color("line");
    // 24 points enclose 23 segments, hence the division by 23 that lands the last point on 405
    // degrees.
    float xy[2 * 24];
    for (int i = 0; i < 24; ++i)
        pointAt(cx, cy, r, 135.0f + static_cast<float>(i) * 270.0f / 23.0f, xy + 2 * i);
    view.poly(xy, 24, track, 3);

    float const sweep = angle - 135.0f;
    // Near zero the arc would be a mere dot, so only the track and pointer are drawn.
    if (p > 0.002f) {
        // Segments of at most 12 degrees: a position of 0.5 sweeps 135 degrees and takes 12 steps,
        // 13 points.
        int const steps = std::max(2, static_cast<int>(std::ceil(sweep / 12.0f)));
        std::vector<float> arc(2 * static_cast<std::size_t>(steps + 1));
        for (int j = 0; j <= steps; ++j)
            pointAt(cx, cy, r, 135.0f + static_cast<float>(j) * sweep / static_cast<float>(steps),
                    arc.data() + 2 * j);
        view.poly(arc.data(), steps + 1, edit ? onAccent : view.color("accent"), 3);
    }
    float tip[2];
    pointAt(cx, cy, r - 2, angle, tip);
    view.line(cx, cy, tip[0], tip[1], edit ? onAccent : view.color("text"), 2);

    // The text takes what remains to the right of the dial, less a margin of 2.
    float const tx = cx + r + 8, tw = x + w - tx - 2;
    view.text(tx, y + 1, tw, half - 1, labelOf(view, index, label), 16, 0,
              edit ? scaledAlpha(onAccent, 0.7) : view.color("text-dim"));
    view.text(tx, cy, tw, half - 1, valueText(view, index), 18, 0,
              edit ? onAccent : here ? view.color("accent") : view.color("text"));
}

void dialRow(View const& view, int index, std::string const& label, float x, float y, float width) {
    dial(view, x, y, width, 32.5f, index, label);
}

void box(View const& view, float x, float y, float w, float h, int index, std::string const& label, bool dim) {
    ParamDef const* p = paramOf(view, index);
    long const positions = p ? positionsOf(*p) : 0;
    std::string const value = valueText(view, index);
    if (!view.fns)
        return;
    // Both tests are needed: a two-way choice with other words is no switch, and a longer list may
    // contain "On" as well.
    bool const on = positions == 2 && value == "On";
    bool const here = focused(view, index);
    bool const edit = here && view.editing;

    view.fill(x, y + 1, w, h - 2, view.color(on ? "good" : "inset"));
    // Painted over the background, so while editing the accent hides "good"; the colours below
    // therefore test edit before on.
    if (here)
        view.fill(x, y + 1, edit ? w : 4, h - 2, view.color("accent"));
    std::uint32_t const labelColor = edit ? scaledAlpha(view.color("on-accent"), 0.7)
                                     : on ? scaledAlpha(view.color("base"), 0.75)
                                          : view.color("text-dim");
    // The text ends 10 units before the right edge, 4 clear of the level bar.
    view.text(x + 8, y + 1, w - 18, h / 2 - 1, labelOf(view, index, label), 16, 0, labelColor);
    // dim counts last, so a focused box or a switch that is on never looks dimmed.
    char const* valueRole = edit ? "on-accent" : on ? "base" : here ? "accent" : dim ? "text-dim" : "text";
    view.text(x + 8, y + h / 2, w - 18, h / 2 - 1, value, 18, 0, view.color(valueRole));

    if (p && positions == 0) {
        float const track = h - 8;
        // The bar fills from the bottom: a height of 33 gives a track of 25, and position 0.3
        // fills its lowest 7.5.
        float const filled = track * position(view, index);
        view.fill(x + w - 6, y + 4, 3, track, scaledAlpha(view.color("line"), 0.8));
        view.fill(x + w - 6, y + 4 + track - filled, 3, filled, view.color(edit ? "on-accent" : "accent"));
    }
}

void field(View const& view, float x, float y, float w, float h, int index, std::string const& label, bool dim) {
    std::string const value = valueText(view, index);
    if (!view.fns)
        return;
    bool const here = focused(view, index);
    bool const edit = here && view.editing;
    if (here)
        view.fill(x, y + 2, edit ? w : 4, h - 4, view.color("accent"));
    // Wider than in box, as no level bar has to be kept clear.
    view.text(x + 8, y + 2, w - 10, h / 2 - 2, labelOf(view, index, label), 16, 0,
              edit ? scaledAlpha(view.color("on-accent"), 0.7) : view.color("text-dim"));
    char const* valueRole = edit ? "on-accent" : here ? "accent" : dim ? "text-dim" : "text";
    view.text(x + 8, y + h / 2, w - 10, h / 2 - 2, value, 18, 0, view.color(valueRole));
}

void curve(View const& view, float x, float y, float w, float h, std::function<float(float)> const& response,
           float lo, float hi) {
    if (!view.fns)
        return;
    view.fill(x, y, w, h, view.color("inset"));
    // ln 1000, the three decades from 20 Hz to 20 kHz; 1 kHz falls at ln 50 / ln 1000, 0.566 of
    // the width.
    float const decades = std::log(1000.0f);
    for (float f : {100.0f, 1000.0f, 10000.0f}) {
        float const gx = x + w * std::log(f / 20.0f) / decades;
        view.line(gx, y, gx, y + h, view.color("line"), 1);
    }
    // The zero line is drawn only when 0 dB lies strictly inside the range; for -24 .. +12 it sits
    // a third of the way down.
    if (lo < 0.0f && hi > 0.0f) {
        float const y0 = y + h * hi / (hi - lo);
        view.line(x, y0, x + w, y0, view.color("text-dim"), 1);
    }
    int const n = static_cast<int>(w) / 2;
    // A plot narrower than 2 units has no steps, and dividing by n would fail.
    if (n > 0) {
        std::vector<float> xy(2 * static_cast<std::size_t>(n + 1));
        for (int i = 0; i <= n; ++i) {
            float const t = static_cast<float>(i) / static_cast<float>(n);
            float const db = response(20.0f * std::pow(1000.0f, t));
            // A response that is not a number sits on the floor.
            float const c = db > lo ? (db < hi ? db : hi) : lo;
            xy[2 * static_cast<std::size_t>(i)] = x + w * t;
            xy[2 * static_cast<std::size_t>(i) + 1] = y + h * (hi - c) / (hi - lo);
        }
        view.poly(xy.data(), n + 1, view.color("accent"), 2);
    }
    // Drawn last so that the border covers the ends of the grid lines and the curve.
    view.stroke(x, y, w, h, view.color("line"), 1);
}

}  // namespace orvl::fx::page
