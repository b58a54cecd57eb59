/*
 * Builds one effect from its definition, feeds it values and signals, and records what its page
 * draws, with no plug-in host involved. A test constructs Fx, changes values or ctx, and calls
 * process; edited values reach the processor through apply, which set calls by itself. Signals
 * come from the sine and noise generators and are judged by peakOf and rms. For pages, PageCanvas
 * offers a View whose function table leads back to the canvas, so a drawing call becomes an entry
 * in draws, which of and texts then search.
 */
#pragma once
// Drives one of the program's own effects straight through its Dsp, and a
// page canvas that keeps every drawing call, for the own-effect tests.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "platform/FlushToZero.h"
#include "clap/OrvlExtensions.h"

namespace orvl::fx::test {

// One effect instance at its defaults, prepared at `sr`.
struct Fx {
    EffectDef const& def;
    std::unique_ptr<Dsp> dsp;
    std::vector<float> values;
    Ctx ctx;

    // The order matters: set receives ctx, so the rate is stored there first, and the processor is
    // activated before it gets the defaults. The definition is held by reference and must outlive
    // the Fx.
    explicit Fx(EffectDef const& d, float sr = 44100.0f) : def(d), dsp(d.make()) {
        for (ParamDef const& p : d.params)
            values.push_back(p.def);
        ctx.sr = sr;
        dsp->activate(sr);
        apply();
    }
    template <class T>
    T& as() {
        // The cast is unchecked, so T must be the class that the definition's make built; a wrong
        // T is undefined behaviour.
        return static_cast<T&>(*dsp);
    }
    // Sets one value (as given, unclamped) and hands the list to the processor.
    Fx& set(std::size_t i, float v) {
        values.at(i) = v;
        apply();
        return *this;
    }
    void apply() { dsp->set(values.data(), ctx); }
    void process(std::vector<float>& L, std::vector<float>& R) {
        ScopedFlushToZero ftz;
        // The length passed on is that of L, so R must hold at least as many samples.
        dsp->process(L.data(), R.data(), static_cast<int>(L.size()), ctx);
    }
    // A mono signal through both channels; returns the left output.
    std::vector<float> run(std::vector<float> in) {
        std::vector<float> R = in;
        process(in, R);
        return in;
    }
};

inline std::vector<float> sine(double hz, double sr, std::size_t n, double amp = 0.5) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<float>(amp * std::sin(2.0 * 3.14159265358979323846 * hz * static_cast<double>(i) / sr));
    return out;
}

inline std::vector<float> noise(std::size_t n, std::uint32_t seed, float amp = 1.0f) {
    std::vector<float> out(n);
    for (float& x : out) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, fit a float exactly and map to -1 up to just below 1;
        // 8388608 gives 0. The same seed repeats the same samples.
        x = amp * (static_cast<float>(seed >> 8) * (1.0f / 8388608.0f) - 1.0f);
    }
    return out;
}

// The largest magnitude in [from, to) (to clamped to the size).
inline float peakOf(std::vector<float> const& v, std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1)) {
    float p = 0.0f;
    for (std::size_t i = from; i < v.size() && i < to; ++i) {
        float const a = std::fabs(v[i]);
        // A NaN fails this comparison and is passed over, so the peak says nothing about NaN in
        // the signal. An empty range gives 0.
        if (a > p)
            p = a;
    }
    return p;
}

inline double rms(std::vector<float> const& v, std::size_t from = 0) {
    double s = 0.0;
    for (std::size_t i = from; i < v.size(); ++i)
        s += static_cast<double>(v[i]) * v[i];
    return v.size() > from ? std::sqrt(s / static_cast<double>(v.size() - from)) : 0.0;
}

// Every drawing call of a page, in order.
struct Draw {
    std::string op;  // "fill", "stroke", "line", "polyline", "text", "meter", "image"
    float x = 0, y = 0, w = 0, h = 0;
    std::string text;
    std::uint32_t size = 0, align = 0, argb = 0;
    std::vector<float> points;  // polyline x, y pairs; a meter's level and peak
    bool vertical = false;      // a meter's
};

class PageCanvas {
public:
    std::vector<Draw> draws;
    std::vector<double> values;

    explicit PageCanvas(EffectDef const& def) {
        for (ParamDef const& p : def.params)
            values.push_back(p.def);
        // The view points back at this object and its table, so a copied canvas would still draw
        // into the old one.
        view.host = this;
        view.fns = &fns_;
        view.effect = &def;
    }
    View view;

    static std::uint32_t color(char const* role) {
        // A distinct opaque colour per role name.
        std::uint32_t h = 2166136261u;
        for (char const* c = role; *c; ++c)
            h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
        return 0xFF000000u | (h & 0x00FFFFFFu);
    }
    std::vector<Draw> of(std::string const& op) const {
        std::vector<Draw> out;
        for (Draw const& d : draws)
            if (d.op == op)
                out.push_back(d);
        return out;
    }
    std::vector<Draw> texts(std::string const& s) const {
        std::vector<Draw> out;
        for (Draw const& d : draws)
            if (d.op == "text" && d.text == s)
                out.push_back(d);
        return out;
    }

private:
    static PageCanvas& self(void* c) { return *static_cast<PageCanvas*>(c); }
    static Draw& add(void* c, char const* op, float x, float y, float w, float h, std::uint32_t argb) {
        Draw d;
        d.op = op;
        d.x = x;
        d.y = y;
        d.w = w;
        d.h = h;
        d.argb = argb;
        self(c).draws.push_back(d);
        // The reference holds until another push_back moves the vector, so the callbacks fill in
        // their extra fields at once.
        return self(c).draws.back();
    }
    orvl_host_screen_t fns_ = [] {
        orvl_host_screen_t f{};
        f.request_redraw = [](void*) {};
        f.color = [](void*, char const* role) { return color(role); };
        f.value = [](void* c, std::uint32_t id) {
            return id < self(c).values.size() ? self(c).values[id] : 0.0;
        };
        f.fill_rect = [](void* c, float x, float y, float w, float h, std::uint32_t argb) {
            add(c, "fill", x, y, w, h, argb);
        };
        f.stroke_rect = [](void* c, float x, float y, float w, float h, float, std::uint32_t argb) {
            add(c, "stroke", x, y, w, h, argb);
        };
        // For a line, w and h hold the end point x2, y2 and not a size.
        f.line = [](void* c, float x1, float y1, float x2, float y2, float, std::uint32_t argb) {
            add(c, "line", x1, y1, x2, y2, argb);
        };
        // The count is in points, so twice as many floats are copied, and the test can read them
        // after the page's own array is gone.
        f.polyline = [](void* c, float const* xy, std::uint32_t count, float, std::uint32_t argb) {
            add(c, "polyline", 0, 0, 0, 0, argb).points.assign(xy, xy + 2 * count);
        };
        f.text = [](void* c, float x, float y, float w, float h, char const* s, std::uint32_t size, std::uint32_t align,
                    std::uint32_t argb) {
            Draw& d = add(c, "text", x, y, w, h, argb);
            d.text = s;
            d.size = size;
            d.align = align;
        };
        f.meter = [](void* c, float x, float y, float w, float h, float level, float peak, bool vertical) {
            Draw& d = add(c, "meter", x, y, w, h, 0);
            d.points = {level, peak};
            d.vertical = vertical;
        };
        f.image = [](void* c, float x, float y, std::uint32_t w, std::uint32_t h, std::uint32_t const*, std::uint32_t) {
            add(c, "image", x, y, static_cast<float>(w), static_cast<float>(h), 0);
        };
        return f;
    }();
};

// A colour's alpha scaled as the pages do it.
inline std::uint32_t withAlpha(std::uint32_t argb, double scale) {
    // Halves round away from zero: 255 at 0.5 is 127.5 and becomes 128. The scale must lie between
    // 0 and 1 for an opaque colour's alpha to stay within its byte.
    auto const a = static_cast<std::uint32_t>(std::lround(((argb >> 24) & 0xFFu) * scale));
    return (a << 24) | (argb & 0x00FFFFFFu);
}

}  // namespace orvl::fx::test
