/*
 * Draws the Classic effects' pages from the View's current values, with dial rows on the left and
 * a plot on the right. The drive pages pass their curve on to acvpage::transfer and the EQ page
 * passes its response to page::curve, while holdPage works out its own plot by running a HoldClock
 * over a sine. Each page returns at once when view.fns is null; pageTitle and rowsDown do not test
 * it, so their callers must do so first.
 */
#include "fx/stock/ClassicDrivePage.h"

#include <cmath>
#include <numbers>
#include <string>

#include "fx/stock/ClassicDrive.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace acvdrive {

int shownStep(View const& view, int index, int lo, int hi) { return acvValue(view.value(index), lo, hi); }

void pageTitle(View const& view) { view.title(view.effect ? view.effect->name : std::string()); }

namespace {

// A row's place comes from its index, not from the rows drawn before it: {0, -1, 2} puts parameter
// 2 at y 93 and leaves y 60.5 empty.
void rowsDown(View const& view, std::vector<int> const& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] >= 0)
            page::dialRow(view, rows[i], "", 4.0f, 28.0f + 32.5f * static_cast<float>(i), 152.0f);
}

}  // namespace

void drivePageNarrow(View const& view, std::vector<std::vector<int>> const& columns,
                     std::function<float(float)> const& curve) {
    if (!view.fns)
        return;
    pageTitle(view);
    // Two columns end at x 214, just left of the plot at 218. A third would start at 216 and run
    // under it.
    for (std::size_t c = 0; c < columns.size(); ++c)
        for (std::size_t r = 0; r < columns[c].size(); ++r)
            if (columns[c][r] >= 0)
                page::dialRow(view, columns[c][r], "", 4.0f + 106.0f * static_cast<float>(c),
                              28.0f + 32.5f * static_cast<float>(r), 104.0f);
    acvpage::transfer(view, 218.0f, 30.0f, 98.0f, curve);
}

void drivePageWide(View const& view, std::vector<int> const& rows, int extra, std::function<float(float)> const& curve) {
    if (!view.fns)
        return;
    pageTitle(view);
    rowsDown(view, rows);
    // Parameter 0 is a valid extra row, so only a negative value means none. Both plot sizes are
    // centred on x 240, the middle of the right-hand column.
    if (extra >= 0) {
        page::dialRow(view, extra, "", 164.0f, 28.0f, 152.0f);
        acvpage::transfer(view, 193.25f, 62.5f, 93.5f, curve);
    } else {
        acvpage::transfer(view, 177.0f, 30.0f, 126.0f, curve);
    }
}

void eqPage(View const& view, std::vector<int> const& rows, std::function<float(float)> const& response) {
    if (!view.fns)
        return;
    pageTitle(view);
    rowsDown(view, rows);
    page::curve(view, 164.0f, 30.0f, 152.0f, 126.0f, response, -24.0f, 24.0f);
}

}  // namespace acvdrive

namespace acvpage {

void transfer(View const& view, float x, float y, float size, std::function<float(float)> const& curve) {
    if (!view.fns)
        return;
    view.fill(x, y, size, size, view.color("inset"));
    std::uint32_t const line = view.color("line");
    float const mid = size / 2.0f;
    view.line(x + mid, y, x + mid, y + size, line, 1.0f);
    view.line(x, y + mid, x + size, y + mid, line, 1.0f);
    // y grows downwards, so the identity runs from bottom left to top right.
    view.line(x, y + size, x + size, y, line, 1.0f);
    // One point for a size below 1, which draws no curve.
    int const n = static_cast<int>(size);
    if (n >= 1) {
        // n steps need n + 1 points: size 98 gives 99, with in = -1 at i = 0, 0 at i = 49 and 1 at
        // i = 98.
        std::vector<float> xy(2 * static_cast<std::size_t>(n + 1));
        for (int i = 0; i <= n; ++i) {
            float const in = 2.0f * static_cast<float>(i) / static_cast<float>(n) - 1.0f;
            float const c = curve(in);
            // A NaN fails the first comparison and becomes -1, so the point still lands inside the
            // box.
            float const out = c > -1.0f ? (c < 1.0f ? c : 1.0f) : -1.0f;
            xy[2 * static_cast<std::size_t>(i)] = x + static_cast<float>(i) * size / static_cast<float>(n);
            xy[2 * static_cast<std::size_t>(i) + 1] = y + 0.5f * size * (1.0f - out);
        }
        view.poly(xy.data(), n + 1, view.color("accent"), 2.0f);
    }
    view.stroke(x, y, size, size, line, 1.0f);
}

void holdPage(View const& view, float step, float scale, float mix) {
    if (!view.fns)
        return;
    acvdrive::pageTitle(view);
    for (int i = 0; i < 3; ++i)
        page::dialRow(view, i, "", 4.0f, 28.0f + 32.5f * static_cast<float>(i), 152.0f);
    constexpr int kPoints = 152;
    constexpr float kX = 164.0f, kY = 30.0f, kW = 152.0f, kH = 126.0f;
    std::vector<float> sine(2 * kPoints), held(2 * kPoints);
    acvdrive::HoldClock clock;
    clock.setStep(step);
    // A scale of 0 turns truncation off, so it must not reach the division.
    float const unscale = scale > 0.0f ? 1.0f / scale : 0.0f;
    float hold = 0.0f;
    auto const y = [](float v) {
        float const c = v > -1.0f ? (v < 1.0f ? v : 1.0f) : -1.0f;
        // The factor 0.9 keeps a full-scale peak 6.3 inside the box's edge.
        return kY + 0.5f * kH * (1.0f - 0.9f * c);
    };
    for (int i = 0; i < kPoints; ++i) {
        float const s = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / 76.0));
        float f;
        // tick writes f on every call, but it counts only when a period ends. With step 0.4 the
        // phase goes 0.4, 0.8, then 1.2 wraps to 0.2, so f = 0.2 / 0.4 = 0.5 and hold moves
        // halfway to the sine.
        if (clock.tick(f))
            hold = f * s + (1.0f - f) * hold;
        // trunc rounds towards zero: at scale 4 a hold of 0.9 becomes 0.75 and -0.9 becomes -0.75.
        float const q = scale > 0.0f ? std::trunc(hold * scale) * unscale : hold;
        float const x = kX + kW * static_cast<float>(i) / static_cast<float>(kPoints - 1);
        sine[2 * i] = held[2 * i] = x;
        sine[2 * i + 1] = y(s);
        held[2 * i + 1] = y(mix * q + (1.0f - mix) * s);
    }
    view.fill(kX, kY, kW, kH, view.color("inset"));
    view.line(kX, kY + kH / 2.0f, kX + kW, kY + kH / 2.0f, view.color("line"), 1.0f);
    view.poly(sine.data(), kPoints, view.color("text-dim"), 1.0f);
    view.poly(held.data(), kPoints, view.color("accent"), 2.0f);
    view.stroke(kX, kY, kW, kH, view.color("line"), 1.0f);
}

}  // namespace acvpage

}  // namespace orvl::fx
