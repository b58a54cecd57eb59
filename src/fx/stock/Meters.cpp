/*
 * Measures peaks and gain reduction per block and draws them as a level strip and a transfer
 * graph. input, output and reduction feed one ballistic, which jumps up to a new peak, decays
 * otherwise and publishes the result through an atomic. strip and transfer work from published
 * levels and do not touch the measuring state; strip also keeps the peak holds, so it changes the
 * Meters it is given. The rate has to be set before the first block, as the decay is computed from
 * it.
 */
#include "fx/stock/Meters.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace orvl::fx::dyn {

namespace {

// A NaN sample fails the comparison and is passed over; an empty block gives 0.
float blockPeak(float const* x, int n) {
    float p = 0.0f;
    for (int i = 0; i < n; ++i) {
        float const a = std::fabs(x[i]);
        if (a > p)
            p = a;
    }
    return p;
}

// A 50 ms time constant: 480 frames at 48 kHz keep e^-0.2, about 0.82. Two short blocks multiply
// to the same factor as one long block, so the fall does not depend on block size.
float decayOver(int n, float rate) { return n > 0 ? std::exp(-static_cast<float>(n) / (0.05f * rate)) : 1.0f; }

void follow(Meters::Level& m, float peak, float d) {
    float const fallen = m.level * d;
    m.level = peak > fallen ? peak : fallen;
    // Relaxed order is enough for a single number that guards no other data.
    m.shown.store(m.level, std::memory_order_relaxed);
}

// db held to floor .. 0; NaN counts as the floor.
float onAxis(float db, float floorDb) { return db > floorDb ? (db < 0.0f ? db : 0.0f) : floorDb; }

}  // namespace

void Meters::input(float const* left, float const* right, int n) {
    float const d = decayOver(n, rate);
    follow(inLeft, blockPeak(left, n), d);
    follow(inRight, blockPeak(right, n), d);
}

void Meters::output(float const* left, float const* right, int n) {
    float const d = decayOver(n, rate);
    follow(outLeft, blockPeak(left, n), d);
    follow(outRight, blockPeak(right, n), d);
}

void Meters::reduction(float blockMaxDb, int n) {
    // Holds the value to 0 .. 200 dB, and a NaN becomes 0.
    float const now = blockMaxDb > 0.0f ? (blockMaxDb < 200.0f ? blockMaxDb : 200.0f) : 0.0f;
    follow(gr, now, decayOver(n, rate));
}

float stripY(float db) {
    constexpr float kTop = 30.0f, kBottom = 138.0f;
    float const p = std::pow(10.0f, db / 20.0f);
    // Written as a negation so that NaN ends at the bottom as well.
    if (!(p > 0.000001f))
        return kBottom;
    float const d = 20.0f * std::log10(p);
    if (d <= -60.0f)
        return kBottom;
    if (d > 0.0f)
        return kTop;
    struct Segment {
        float upTo, base, span;
    };
    // Five bands of equal height, 22 pixels each, give the loud range more room: -6 dB lies at 52,
    // -12 at 74 and -24 at 96.
    constexpr Segment kSegments[] = {{-40, -60, 20}, {-24, -40, 16}, {-12, -24, 12}, {-6, -12, 6}, {0, -6, 6}};
    int index = 0;
    while (index < 4 && d > kSegments[index].upTo)
        ++index;
    Segment const& s = kSegments[index];
    float const y = kTop + 110.0f * (1.0f - ((d - s.base) / s.span + static_cast<float>(index)) / 5.0f);
    // The scale ends at 140, but a mark is 2 pixels high, so stopping at 138 keeps it inside the
    // strip.
    return y < kBottom ? y : kBottom;
}

std::string reductionText(float shownDb) {
    // Below 0.05 one decimal would show 0.0, so the sign is dropped.
    bool const some = shownDb >= 0.05f;
    char buf[32];
    std::snprintf(buf, sizeof buf, "GR %s%.1f dB", some ? "\xE2\x88\x92" : "",
                  some ? static_cast<double>(shownDb) : 0.0);
    return buf;
}

void strip(View& view, Meters& meters, float markA, float markB) {
    strip(view, meters, markA, markB, Meters::Clock::now());
}

void strip(View& view, Meters& meters, float markA, float markB, Meters::Clock::time_point now) {
    struct Bar {
        float x;
        Meters::Level const* level;
    };
    Bar const bars[4] = {{3, &meters.inLeft}, {11, &meters.inRight}, {34, &meters.outLeft}, {42, &meters.outRight}};
    for (int k = 0; k < 4; ++k) {
        Meters::Hold& hold = meters.holds[static_cast<std::size_t>(k)];
        float const shown = bars[k].level->read();
        // The hold's time stays that of its peak while it falls, so held is computed from the
        // original peak on each draw and must not be written back.
        double const t = std::chrono::duration<double>(now - hold.time).count();
        float held = hold.peak;
        if (t > 0.4)
            held *= static_cast<float>(std::pow(0.02, t - 0.4));
        if (shown >= held) {
            hold.peak = shown;
            hold.time = now;
            held = shown;
        }
        view.meter(bars[k].x, 30, 7, 110, shown, held, true);
    }
    // The holds above are updated before this return, so they go on even without drawing
    // functions.
    if (!view.fns)
        return;
    view.fill(22, 30, 8, 110, view.color("inset"));
    float const gr = meters.gr.read();
    // Grows downwards from the top, with 24 dB filling the bar: 6 dB covers 27.5 pixels.
    if (gr > 0.01f)
        view.fill(22, 30, 8, (gr / 24.0f < 1.0f ? gr / 24.0f : 1.0f) * 110.0f, view.color("warn"));
    // A mark that is not finite is left out.
    if (std::isfinite(markA))
        view.fill(1, stripY(markA), 19, 2, view.color("accent"));
    if (std::isfinite(markB))
        view.fill(32, stripY(markB), 19, 2, view.color("accent"));
    view.text(0, 141, 21, 19, "IN", 16, 1, view.color("text-dim"));
    view.text(29, 141, 25, 19, "OUT", 16, 1, view.color("text-dim"));
}

void transfer(View const& view, float x, float y, float size, float floorDb, float gridDb, float thresholdDb,
              float level, std::function<float(float)> const& curve) {
    if (!view.fns)
        return;
    // floorDb must be negative: it is the left and bottom edge, and 0 dB the right and top one.
    // With a floor of -60, -30 dB falls in the middle.
    float const span = -floorDb;
    auto const X = [&](float db) { return x + size * (onAxis(db, floorDb) - floorDb) / span; };
    auto const Y = [&](float db) { return y + size - size * (onAxis(db, floorDb) - floorDb) / span; };

    view.fill(x, y, size, size, view.color("inset"));
    if (gridDb > 0.0f) {
        for (int k = 1; k < 1000; ++k) {
            float const g = -static_cast<float>(k) * gridDb;
            // Stops short of the floor, where the frame is drawn: steps of 12 over 60 dB give
            // lines at -12, -24, -36 and -48.
            if (!(g > floorDb + 0.01f))
                break;
            view.line(X(g), y, X(g), y + size, view.color("line"), 1);
            view.line(x, Y(g), x + size, Y(g), view.color("line"), 1);
        }
    }
    view.line(x, y + size, x + size, y, view.color("line"), 1);
    if (std::isfinite(thresholdDb))
        view.line(X(thresholdDb), y, X(thresholdDb), y + size, view.color("text-dim"), 1);

    // One segment per two pixels and at least eight: a size of 76 gives 38 segments and 39 points.
    int const half = static_cast<int>(size * 0.5f);
    int const count = half > 8 ? half : 8;
    std::vector<float> xy;
    xy.reserve(2 * static_cast<std::size_t>(count + 1));
    for (int i = 0; i <= count; ++i) {
        float const in = floorDb - floorDb * static_cast<float>(i) / static_cast<float>(count);
        xy.push_back(X(in));
        xy.push_back(Y(curve(in)));
    }
    view.poly(xy.data(), count + 1, view.color("accent"), 2);
    view.stroke(x, y, size, size, view.color("line"), 1);

    // Silence would give minus infinity; the lower bound makes it -180 dB.
    float const k = 20.0f * std::log10(level > 0.000000001f ? level : 0.000000001f);
    if (k > floorDb) {
        // The curve gets the true level even above 0 dB, while X and Y hold the dot's centre to
        // the graph.
        float const out = curve(k);
        view.fill(X(k) - 3, Y(out) - 3, 6, 6, view.color("text"));
    }
}

}  // namespace orvl::fx::dyn
