#pragma once
// The sound processor every built-in effect and instrument implements, the
// per-block context it hears, and the view its own page draws through.
//
// set, process, noteOn, noteOff, allNotesOff, reset and tail run on the
// thread that renders the instance and must not allocate, lock or wait; draw
// runs on the UI thread. prepare runs on the UI thread when the instance is
// activated and sizes the buffers there; reset clears what the effect has
// heard, at the rate of the activation.

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "fx/EffectDef.h"
#include "clap/OrvlExtensions.h"

namespace orvl::fx {

class View;

// The most frames one process call carries: the wrapper refuses to be
// activated for larger blocks, so per-block buffers can be this long.
inline constexpr std::uint32_t kMaxBlockFrames = 1024;

// The rate an effect assumes until its first prepare tells it the real one.
inline constexpr float kDefaultRate = 44100.0f;

struct Ctx {
    float sr = kDefaultRate;
    double bpm = 120.0;
    float const* scL = nullptr;  // side-chain input aligned with L; null when none
    float const* scR = nullptr;  // the same as scL when the side chain is mono
    bool playing = false;
    double beat = 0.0;      // quarter notes from the sequence start at the call's first frame
    double barBeats = 4.0;  // quarter notes per bar

    double beatAt(int i) const { return beat + i * bpm / 60.0 / sr; }
    // Where a cycle of `beats` quarter notes stands at frame i, 0 to 1.
    double phaseAt(int i, double beats) const {
        if (!(beats > 0.0))
            return 0.0;
        double const x = beatAt(i) / beats;
        return x - std::floor(x);
    }
};

class Dsp {
public:
    virtual ~Dsp() = default;
    virtual void prepare(float sr) { (void)sr; }
    // The activation: prepare at sr, the rate a reset keeps to.
    void activate(float sr) {
        rate_ = sr;
        prepare(sr);
    }
    // By default a prepare at the activation's rate, which at an unchanged
    // rate sizes nothing anew and only clears.
    virtual void reset() noexcept { prepare(rate_); }
    // One float per parameter, in the description's order and units.
    virtual void set(float const* p, Ctx const& c) = 0;
    // In place for effects; instruments get cleared buffers and add to them.
    virtual void process(float* L, float* R, int n, Ctx const& c) = 0;
    virtual void noteOn(int key, float velocity) { (void)key, (void)velocity; }
    virtual void noteOff(int key) { (void)key; }
    virtual void allNotesOff() {}
    // Seconds the effect may still sound after silence; inf or NaN: always.
    virtual double tail() const { return 0.25; }
    virtual bool hasView() const { return false; }
    virtual void draw(View& v) { (void)v; }

private:
    float rate_ = kDefaultRate;
};

// The factory of one Dsp class: every call makes a fresh, value-initialised T.
template <class T>
DspFactory dsp() {
    return [] { return std::unique_ptr<Dsp>(new T()); };
}

// What a page draws with, valid for one draw. Without drawing functions it
// draws nothing, reads every value as its default and every colour as white.
class View {
public:
    void* host = nullptr;                     // passed back to every drawing function
    orvl_host_screen_t const* fns = nullptr;  // may be null
    EffectDef const* effect = nullptr;
    std::int32_t section = 0;
    std::int32_t cursor = -1;
    bool editing = false;

    // What the knobs show: 0 for a bad index, the default without a host,
    // else the host's value clamped and rounded.
    float value(int i) const;
    // The effect's own text for these values when it gives one (it is asked
    // for any index), else the parameter's text; empty for no parameter.
    std::string valueText(int i) const;
    std::uint32_t color(char const* role) const;

    // A parameter on one line: label left, value right.
    void row(float x, float y, float w, float h, int i, std::string const& label, bool dim) const;
    // A parameter on two lines: label above value.
    void field(float x, float y, float w, float h, int i, std::string const& label, bool dim) const;

    void fill(float x, float y, float w, float h, std::uint32_t argb) const;
    void stroke(float x, float y, float w, float h, std::uint32_t argb, float width) const;
    void line(float x1, float y1, float x2, float y2, std::uint32_t argb, float width) const;
    // An open line through `points` x, y pairs; nothing for fewer than two.
    void poly(float const* xy, int points, std::uint32_t argb, float width) const;
    void circle(float cx, float cy, float r, std::uint32_t argb, float width) const;
    void text(float x, float y, float w, float h, std::string const& s, int size, int align,
              std::uint32_t argb) const;
    void meter(float x, float y, float w, float h, float level, float peak, bool vertical) const;
    // The title row: a name left, and a subtitle right when there is one.
    void title(std::string const& name, std::string const& subtitle = {}) const;
    void redraw() const;

private:
    bool isParam(int i) const;
    std::string kindText(int i) const;
    void mark(float x, float y, float w, float h, int i) const;
};

}  // namespace orvl::fx
