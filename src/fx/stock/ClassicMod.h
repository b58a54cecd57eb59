#pragma once
// What the Classic modulation effects share: an entry's rate setting (free or synced)
// and the RATE control built from it, the LFO (how RATE becomes a phase
// increment, how the phase locks to the song position while the transport
// plays, the polynomial sine every engine uses), how an entry builds its
// description, and the frame of the engines' pages: the title, dial cells
// in columns of 32.5-pixel rows and the LFO panel with its curves.
//
// The LFO's operations run on the audio thread and allocate nothing; the
// builders once per description; the page frame on the UI thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Params.h"

namespace orvl::fx::acvmod {

struct RateSpec {
    bool sync = false;         // false: RATE is a rate in hertz; true: a tempo division
    std::int32_t lowest = 0;   // synced: the first division index RATE reaches
    std::int32_t highest = 100;
    float topRate = 0.0f;      // free: the rate at the top of RATE (its bottom is 0.02 Hz)
};

inline constexpr RateSpec freeRate(float top) { return {false, 0, 100, top}; }
inline constexpr RateSpec syncedRate(std::int32_t lowest, std::int32_t highest) { return {true, lowest, highest, 0.0f}; }

// The division's text, index held to 0 .. 15.
using acvdelay::syncText;

// sin(2 pi p) by a folded odd polynomial, within 1.6e-4, at most 0.99984.
float lfoSine(float phase);

// The rate in hertz a free RATE value stands for.
float freeHz(RateSpec const& rateSpec, float value);
// The division a synced RATE value stands for, 1 .. 15.
int division(RateSpec const& rateSpec, float value);

// An engine's LFO: a free-running phase, or while the transport plays and
// the rate is synced, the song position's place in the division.
struct Lfo {
    RateSpec rateSpec;
    float phase = 0.0f;      // cycles, 0 .. 1
    float increment = 0.0f;  // cycles per frame, at most 0.25
    double period = 0.0;     // beats per cycle; 0: never locks
    float rate = kDefaultRate;   // from prepare

    // The rate rule, from RATE's value and the tempo.
    void setRate(float value, Ctx const& c);
    bool locked(Ctx const& c) const { return c.playing && period > 0.0; }
    // Frame i's phase while locked.
    float lockedAt(int i, Ctx const& c) const { return static_cast<float>(c.phaseAt(i, period)); }
    // A free frame's phase; the stored phase moves on by one increment.
    float advance() {
        float const p = phase;
        phase += increment;
        if (phase >= 1.0f)
            phase -= 1.0f;
        return p;
    }
    // Frame i's phase by the phase rule.
    float at(int i, Ctx const& c, bool isLocked) { return isLocked ? lockedAt(i, c) : advance(); }
    // After a call of `frames` frames (none too): a locked phase is stored
    // where the next frame stands, so a free continuation starts there.
    void finish(int frames, Ctx const& c, bool isLocked) {
        if (isLocked)
            phase = lockedAt(frames, c);
    }
};

// A one-pole follower of a target that an engine glides itself; it jumps
// to the target on its first frame after prepare.
struct Follower {
    float value = 0.0f, coef = 0.001f;
    bool snap = true;

    float next(float target) {
        if (snap) {
            snap = false;
            value = target;
        } else {
            value += (target - value) * coef;
        }
        return value;
    }
};

// An engine on the kit's LFO: its own page, where its LFO stands, and the
// prepare (phase 0, the rate kept) and tail the autopans and tremolos share.
class LfoEngine : public Dsp {
public:
    void prepare(float sr) override {
        lfo_.phase = 0.0f;
        lfo_.rate = sr;
    }
    double tail() const override { return 0.01; }
    bool hasView() const override { return true; }

    float lfoPhase() const { return lfo_.phase; }

protected:
    Lfo lfo_;
};

// A control shown as a whole number 0 .. 100 (DRYWET and the engines' own).
ParamDef percent(char const* name, float def);
// RATE: 0 .. 100 of a free rate (default 10), or the divisions of
// a synced one (default "1/4").
ParamDef rateParam(RateSpec const& rateSpec);
// DRYWET and RATE, the first two parameters of every engine with a rate.
std::vector<ParamDef> commonParams(RateSpec const& rateSpec);

struct Identity {
    char const* id;
    char const* name;
    char const* feature;
    std::int32_t order;
};

// An entry's description: the identity, the parameters, the factory, a
// summary (RATE's division text) for a synced rate, and one page
// `section` whose rows hold the indices four to a row. An empty section
// leaves pages and cursor to the caller.
EffectDef describe(Identity const& id, std::vector<ParamDef> params, DspFactory make, RateSpec const& rateSpec,
                   char const* section);

// ---- The page frame ----

// The title and the dial cells, columns 156 apart from x 4.
void cells(View const& view, std::vector<std::vector<std::int32_t>> const& columns);

// The LFO panel right of the first column: below the second column's
// `below` cells (0: the whole height).
struct Panel {
    float x = 164.0f, y = 30.0f, w = 152.0f, h = 126.0f;
    float centre() const { return y + h / 2.0f; }
    float half() const { return h / 2.0f - 4.0f; }
};
Panel panelBelow(int below);
// The panel's fill and centre line.
void panelBack(View const& view, Panel const& panel);
// The curve g(phase) over `cycles` cycles, in `argb`, width 2.
void panelCurve(View const& view, Panel const& panel, float cycles, std::function<float(float)> const& g,
                std::uint32_t argb);
// A channel's curve g; when the right channel runs `rightOffset` cycles
// ahead, first its curve at half the colour's alpha.
void panelChannels(View const& view, Panel const& panel, float cycles, std::function<float(float)> const& g,
                   float rightOffset);
void panelOutline(View const& view, Panel const& panel);
// The number of points a curve over `cycles` cycles has, less one.
int panelSteps(float cycles);
// The cycles the panel shows for RATE's value: one second free, four beats
// synced.
float panelCycles(RateSpec const& rateSpec, float value);

// A control's whole-number step on the page, as set reads it, times 0.01.
float shownPct(View const& view, int index);

}  // namespace orvl::fx::acvmod
