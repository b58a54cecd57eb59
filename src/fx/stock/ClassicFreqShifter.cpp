/*
 * Moves all frequencies of each input channel by a fixed number of hertz, then pans the two
 * results into both outputs. A network splits the input into two parts, a rotor supplies the
 * cosine and sine of the shift frequency, and the sum of their products leaves one sideband. set
 * tunes the rotors for the rate stored by prepare, so prepare runs first; process then needs only
 * the rotors, the pan gains and the mix.
 */
#include "fx/stock/ClassicFreqShifter.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/ClassicMod.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

int acv(float const* p, int i, int lo, int hi) { return acvdrive::acvValue(p[i], lo, hi); }

}  // namespace

void StockFreqShifterClassic::prepare(float sr) {
    rate_ = sr;
    for (Shifter* s : {&a_, &b_}) {
        s->net.clear();
        s->rotor.reset();
    }
}

// An equal-power pan: 0 .. 100 becomes a quarter turn, so the squares of both gains add up to
// level squared. At pan 50 each side gets about 0.707 of it. A gain of 75 is unity and 100 is
// about 1.33.
void StockFreqShifterClassic::route(Shifter& s, int pan, int gain) const {
    float const angle = static_cast<float>(pan) * 0.015707964f;
    float const level = static_cast<float>(gain) / 75.0f;
    s.toLeft = std::cos(angle) * level;
    s.toRight = std::sin(angle) * level;
}

void StockFreqShifterClassic::set(float const* p, Ctx const&) {
    mix_ = static_cast<float>(acv(p, kDryWet, 0, 100)) * 0.01f;
    float const f = static_cast<float>(acv(p, kFrequency, -1000, 1000));
    float const w = static_cast<float>(acv(p, kAsync, 0, 1000));
    // W is the distance between the shifters: F 100 and W 10 give 105 Hz here and 95 Hz for B.
    // With F at 0 they shift in opposite directions.
    o2::tuneRotor(a_.rotor, f + w / 2.0f, rate_);
    route(a_, acv(p, kPanA, 0, 100), acv(p, kGainA, 0, 100));
    o2::tuneRotor(b_.rotor, f - w / 2.0f, rate_);
    route(b_, acv(p, kPanB, 0, 100), acv(p, kGainB, 0, 100));
}

void StockFreqShifterClassic::process(float* L, float* R, int n, Ctx const&) {
    for (int i = 0; i < n; ++i) {
        // Both values are taken before next turns the rotor, so the products below use a single
        // angle.
        float const ca = a_.rotor.cosine, sa = a_.rotor.sine;
        a_.rotor.next();
        float const cb = b_.rotor.cosine, sb = b_.rotor.sine;
        b_.rotor.next();
        float const inL = L[i], inR = R[i];
        float reL = 0.0f, imL = 0.0f, reR = 0.0f, imR = 0.0f;
        a_.net.run(inL, reL, imL);
        b_.net.run(inR, reR, imR);
        // The cosine product alone would hold both the sum and the difference frequencies; the
        // sine product cancels one of them.
        float const sA = ca * reL + sa * imL;
        float const sB = cb * reR + sb * imR;
        L[i] = inL + mix_ * (sA * a_.toLeft + sB * b_.toLeft - inL);
        R[i] = inR + mix_ * (sA * a_.toRight + sB * b_.toRight - inR);
    }
    // Repeated turning lets rounding errors build up in the rotor's length, which would change the
    // level, so it is corrected once a block.
    a_.rotor.renormalise();
    b_.rotor.renormalise();
}

void StockFreqShifterClassic::draw(View& v) {
    if (!v.fns)
        return;
    if (v.section == 0)
        acvmod::cells(v, {{kDryWet, kFrequency, kAsync}, {kPanA, kPanB, kGainA, kGainB}});
    else
        acvmod::cells(v, {});
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_freq_shifter_classic() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        auto const classic = [](char const* name, float def, int lo, int hi) {
            return stock::pAcv(name, def, lo, hi, stock::fmtInt);
        };
        // The order must match Param, since set reads values by index. The defaults give no shift,
        // unity gains, A hard left and B hard right.
        std::vector<ParamDef> p{classic("DRYWET", 1.0f, 0, 100),  classic("FREQUENCY", 0.5f, -1000, 1000),
                                classic("ASYNC", 0.0f, 0, 1000),  classic("A PAN", 0.0f, 0, 100),
                                classic("B PAN", 1.0f, 0, 100),   classic("A GAIN", 0.75f, 0, 100),
                                classic("B GAIN", 0.75f, 0, 100)};
        // The empty section name makes describe skip its layout, so the pages and cursor order are
        // set below.
        EffectDef d = acvmod::describe({"orvelin.stock.freq-shifter-classic", "Classic Frequency Shifter",
                                        "frequency-shifter", 1102},
                                       std::move(p), dsp<StockFreqShifterClassic>(), acvmod::RateSpec{}, "");
        d.summary = [](float const* values) {
            int const f = acvdrive::acvValue(values[StockFreqShifterClassic::kFrequency], -1000, 1000);
            char buf[16];
            // Only a positive shift needs its sign written out; %d prints the minus itself, and
            // zero stays bare.
            std::snprintf(buf, sizeof buf, f > 0 ? "+%d" : "%d", f);
            return std::string(buf);
        };
        d.pages = {{"Shifter", {0, 1, 2, 3, 4, 5, 6}}};
        d.cursor = {0, 1, 2, 3, 4, 5, 6};
        return d;
    }();
    return &def;
}
