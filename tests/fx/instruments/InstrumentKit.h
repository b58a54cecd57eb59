#pragma once
// What the instrument tests share: one instrument straight through its Dsp
// with notes at chosen frames, rendered in blocks as the wrapper hands them.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OwnEffectKit.h"

namespace orvl::fx::test {

// A note-on (velocity above 0), a note-off (velocity 0) or all notes off
// (key -1) at a frame.
struct NoteAt {
    std::size_t frame;
    int key;
    float velocity;
};

// `frames` of output of a fresh run of the instrument in blocks of `block`,
// cut at every note so that it lands on its frame (notes of one frame in
// their given order); returns the left channel (the mono instruments add
// one signal to both) and leaves the right one in `right` when given.
inline std::vector<float> play(Fx& fx, std::size_t frames, std::vector<NoteAt> notes, std::size_t block = 256,
                               std::vector<float>* right = nullptr) {
    std::stable_sort(notes.begin(), notes.end(), [](NoteAt const& a, NoteAt const& b) { return a.frame < b.frame; });
    std::vector<float> L(frames, 0.0f), R(frames, 0.0f);
    std::size_t at = 0, next = 0;
    ScopedFlushToZero ftz;
    while (at < frames) {
        while (next < notes.size() && notes[next].frame <= at) {
            NoteAt const& n = notes[next++];
            if (n.key < 0)
                fx.dsp->allNotesOff();
            else if (n.velocity > 0.0f)
                fx.dsp->noteOn(n.key, n.velocity);
            else
                fx.dsp->noteOff(n.key);
        }
        std::size_t end = std::min(frames, at + block);
        if (next < notes.size())
            end = std::min(end, notes[next].frame);
        fx.dsp->process(L.data() + at, R.data() + at, static_cast<int>(end - at), fx.ctx);
        at = end;
    }
    if (right)
        *right = std::move(R);
    return L;
}

}  // namespace orvl::fx::test

namespace orvl::fx::test {

// The frequency of a periodic signal from its rising zero crossings in
// x[from, end), interpolated between samples; 0 with fewer than two.
inline double crossingHz(std::vector<float> const& x, double rate, std::size_t from = 0) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < x.size(); ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            double const t = static_cast<double>(i - 1) + x[i - 1] / static_cast<double>(x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++count;
            last = t;
        }
    }
    return count > 0 ? rate * count / (last - first) : 0.0;
}

inline double cents(double hz, double want) { return 1200.0 * std::log2(hz / want); }

}  // namespace orvl::fx::test

namespace orvl::fx::test {

// The amplitude of `hz` in x[from, from + n) under a Hann window.
inline double lineAt(std::vector<float> const& x, double hz, double rate, std::size_t from, std::size_t n) {
    double re = 0.0, im = 0.0, wsum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        double const w = 0.5 - 0.5 * std::cos(2.0 * 3.141592653589793 * static_cast<double>(i) / static_cast<double>(n));
        double const a = 2.0 * 3.141592653589793 * hz * static_cast<double>(i) / rate;
        re += w * x[from + i] * std::cos(a);
        im -= w * x[from + i] * std::sin(a);
        wsum += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / wsum;
}

// A fresh instance's own page drawn on the recording canvas, one section at
// a time; the canvas's values are what the knobs show.
struct InstrumentPage {
    PageCanvas canvas;
    std::unique_ptr<Dsp> dsp;
    explicit InstrumentPage(EffectDef const& def) : canvas(def), dsp(def.make()) {}
    void draw(int section) {
        canvas.draws.clear();
        canvas.view.section = section;
        dsp->draw(canvas.view);
    }
    // The section title beside the name.
    std::string subtitle() const {
        for (Draw const& d : canvas.of("text"))
            if (d.x == 160 && d.y == 0)
                return d.text;
        return {};
    }
};

}  // namespace orvl::fx::test
