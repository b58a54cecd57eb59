/*
 * Turns the strip's 0 to 1 values into filters and gains, runs the audio through them and builds
 * the effect's definition. set compares the wanted settings with those the filters were last
 * designed for and redesigns what differs; process then works with the coefficients, switches and
 * gain that set left. Response goes through the same value-to-setting helpers, so the drawn curve
 * follows the same settings as the sound. prepare has to come before set, because it supplies the
 * rate, marks the cached settings stale and makes the high cut a low-pass.
 */
#include "fx/stock/ChannelStrip.h"

#include <cmath>
#include <cstdio>

#include "fx/Entries.h"
#include "fx/stock/Cookbook.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace strip {

namespace {

namespace book = stock::cookbook;

// Geometric, so equal moves of v are equal ratios: 20 to 8000 Hz gives 400 Hz at 0.5. lo must be
// above 0.
float sweep(float lo, float hi, float v) { return lo * std::pow(hi / lo, v); }
bool switchedOn(float v) { return stock::listIndex(v, 2) > 0; }

float hpfHz(float const* p) { return std::pow(1000.0f, p[kHpfCutoff]); }
// Q runs from 0.7071 at 0 through about 2.92 at 0.5 to about 12 at 1; the clamp holds those ends
// for values outside 0 to 1.
float hpfQ(float const* p) {
    float const reso = 100.0f * p[kHpfReso];
    return 0.7071f * std::pow(17.0f, (reso < 0.0f ? 0.0f : reso > 100.0f ? 100.0f : reso) / 100.0f);
}
// At 0 the sweep still gives 1 Hz, so off needs its own test. params shows "0 Hz" below the same
// 0.001; keep the two in step.
bool hpfOn(float const* p) { return p[kHpfCutoff] >= 0.001f; }

// A cut filter's three values: where they sit, its sweep, their names and
// defaults (frequency, type, switch).
struct CutSpec {
    int freq, type, on;
    float lo, hi;
    char const* names[3];
    float defaults[3];
};
constexpr CutSpec kLowCut{kLoCutFreq, kLoCutType, kLoCut, 20.0f, 8000.0f, {"LO CUT FREQ", "LO CUT TYPE", "LO CUT"},
                          {0.0f, 0.4f, 0.0f}};
constexpr CutSpec kHighCut{kHiCutFreq, kHiCutType, kHiCut, 120.0f, 20000.0f, {"HI CUT FREQ", "HI CUT TYPE", "HI CUT"},
                           {1.0f, 0.4f, 0.0f}};

float cutHz(float const* p, CutSpec const& s) { return sweep(s.lo, s.hi, p[s.freq]); }
int cutSlope(float const* p, CutSpec const& s) { return stock::listIndex(p[s.type], 4); }

// A band's values: where they sit (type -1: always a bell), its sweep, gain
// span and Q base, its shelf, and the names and defaults of frequency, gain,
// Q, type and switch.
struct BandSpec {
    int freq, gain, q, type, on;
    float lo, hi, gainSpan, qBase;
    std::int32_t shelf;
    char const* names[5];
    float defaults[5];
};
constexpr BandSpec kBands[4] = {
    {kLowFreq, kLowGain, kLowQ, kLowType, kLow, 20.0f, 1000.0f, 24.0f, 5.0f, 4,
     {"LOW FREQ", "LOW GAIN", "LOW Q", "LOW TYPE", "LOW"}, {0.4114f, 0.5f, 0.57f, 0.0f, 1.0f}},
    {kLoMidFreq, kLoMidGain, kLoMidQ, -1, kLoMid, 40.0f, 8000.0f, 36.0f, 25.0f, 3,
     {"LO MID FREQ", "LO MID GAIN", "LO MID Q", "", "LO MID"}, {0.3038f, 0.5f, 0.2839f, 0.0f, 1.0f}},
    {kHiMidFreq, kHiMidGain, kHiMidQ, -1, kHiMid, 120.0f, 16000.0f, 36.0f, 25.0f, 3,
     {"HI MID FREQ", "HI MID GAIN", "HI MID Q", "", "HI MID"}, {0.575f, 0.5f, 0.2839f, 0.0f, 1.0f}},
    {kHighFreq, kHighGain, kHighQ, kHighType, kHigh, 1200.0f, 20000.0f, 24.0f, 5.0f, 5,
     {"HIGH FREQ", "HIGH GAIN", "HIGH Q", "HIGH TYPE", "HIGH"}, {0.5721f, 0.5f, 0.57f, 0.0f, 1.0f}},
};

// A band as the values set it; it is active when switched on and not at 0 dB.
Band bandOf(float const* p, BandSpec const& s) {
    // The filter inside the returned band is not designed yet: the caller designs it or copies the
    // settings into a running band.
    Band b;
    b.freq = sweep(s.lo, s.hi, p[s.freq]);
    // Centred on 0.5: a span of 24 gives -12 to +12 dB, a span of 36 gives -18 to +18 dB.
    b.gain = s.gainSpan * p[s.gain] - s.gainSpan / 2.0f;
    // From 0.4 up to 2 with a base of 5, or up to 10 with a base of 25.
    b.q = 0.4f * std::pow(s.qBase, p[s.q]);
    // The sign test comes first because a mid band's type is -1, which must not index p. List
    // entry 0 picks the band's shelf, entry 1 the bell.
    b.code = s.type >= 0 && stock::listIndex(p[s.type], 2) < 1 ? s.shelf : 3;
    b.active = switchedOn(p[s.on]) && std::fabs(b.gain) >= 0.01f;
    return b;
}

void design(Band& b, float rate) {
    if (b.code == 4)
        book::lowShelf(b.f, b.freq, b.q, b.gain, rate);
    else if (b.code == 5)
        book::highShelf(b.f, b.freq, b.q, b.gain, rate);
    else
        book::bell(b.f, b.freq, b.q, b.gain, rate);
}

// The stages a slope runs: the one-pole, biquad 1, biquad 2.
struct Stages {
    bool onePole, first, second;
};
// Slope 2 (18 dB) is the one-pole plus the first biquad, slope 3 (24 dB) both biquads. Slope -1
// yields no stage at all, so the first design after prepare treats every stage it needs as new.
Stages stagesOf(int slope) { return {slope == 0 || slope == 2, slope >= 1, slope == 3}; }

std::string qText(float q) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(q));
    return buf;
}

// The rows must come out in the order of the Param enum, since set, draw and the page lists find
// values by those numbers.
std::vector<ParamDef> params() {
    using o2::row;
    using stock::pHz;
    using stock::pList;
    std::vector<std::string> const slopes{"6 dB", "12 dB", "18 dB", "24 dB"};
    std::vector<std::string> const shapes{"Shelf", "Bell"};
    std::vector<std::string> const switches{"Off", "On"};
    // The span is captured by value because the formatter outlives this call. The formula is the
    // one bandOf applies, so text and sound agree.
    auto const gain = [](float span) {
        return [span](float v) { return o2::gainText(span * v - span / 2.0f); };
    };

    std::vector<ParamDef> out;
    auto const append = [&](std::vector<ParamDef> rows) {
        for (ParamDef& p : rows)
            out.push_back(std::move(p));
    };
    auto const cut = [&](CutSpec const& c) {
        out.push_back(pHz(c.names[0], c.defaults[0], c.lo, c.hi));
        out.push_back(pList(c.names[1], c.defaults[1], slopes));
        out.push_back(pList(c.names[2], c.defaults[2], switches));
    };
    out.push_back(row("HPF CUTOFF", 0.0f, [](float v) {
        return v < 0.001f ? std::string("0 Hz") : stock::hzText(std::pow(1000.0f, v));
    }));
    out.push_back(stock::pPct("HPF RESO", 0.0f));
    append(o2::gateRows({"GATE THRESH", "GATE ATTACK", "GATE HOLD", "GATE RELEASE", "GATE DEPTH", "DENOISE",
                         "DENOISE THR"},
                        {0.0f, 0.25f, 0.25f, 0.25f, 1.0f, 0.0f, 0.5f}));
    append(o2::compRows({"COMP THRESH", "COMP RATIO", "COMP KNEE", "COMP ATTACK", "COMP RELEASE", "COMP OUTPUT",
                         "COMP MIX"},
                        {0.0f, 0.75f, 0.5f, 0.5f, 0.5f, 0.0f, 1.0f}));
    cut(kLowCut);
    for (BandSpec const& b : kBands) {
        float const base = b.qBase;
        out.push_back(pHz(b.names[0], b.defaults[0], b.lo, b.hi));
        out.push_back(row(b.names[1], b.defaults[1], gain(b.gainSpan)));
        out.push_back(row(b.names[2], b.defaults[2], [base](float v) { return qText(0.4f * std::pow(base, v)); }));
        // The mid bands have no type entry in the enum, so a row here would shift every later
        // parameter.
        if (b.type >= 0)
            out.push_back(pList(b.names[3], b.defaults[3], shapes));
        out.push_back(pList(b.names[4], b.defaults[4], switches));
    }
    cut(kHighCut);
    out.push_back(row("EQ OUTPUT", 0.5f, gain(40.0f)));
    // 124 v - 100 dB: the default 0.806452 is 0 dB and 1 is +24 dB. Below 0.001 set mutes the
    // output, hence "-inf".
    out.push_back(row("GAIN", 0.806452f, [](float v) {
        return v < 0.001f ? std::string("-inf") : o2::levelText(124.0f * v - 100.0f);
    }));
    return out;
}

}  // namespace

// Compares the stages of the old slope with those of the new one. Going from slope 0 to 2 keeps
// the one-pole's states and clears b1; going from 1 to 3 clears b2 alone.
void Cut::design(float hz, int slope, float rate) {
    Stages const was = stagesOf(type), now = stagesOf(slope);
    // A stage that joins the chain starts cleared, not from what it held
    // when it last ran.
    if (now.onePole && !was.onePole)
        s[0] = s[1] = 0.0f;
    if (now.first && !was.first)
        b1.clear();
    if (now.second && !was.second)
        b2.clear();
    type = slope;
    freq = hz;
    g = book::onePole(hz, rate);
    auto const make = [&](stock::Biquad& b, float q) {
        if (lowPass)
            book::lowPass(b, hz, q, rate);
        else
            book::highPass(b, hz, q, rate);
    };
    // These are the Butterworth Qs for orders two to four, so each slope is about 3 dB down at hz:
    // for slope 3, 0.5412 x 1.3066 = 0.7071. Slope 0 needs no biquad.
    if (slope == 1)
        make(b1, 0.7071f);
    else if (slope == 2)
        make(b1, 1.0f);
    else if (slope == 3) {
        make(b1, 0.5412f);
        make(b2, 1.3066f);
    }
}

float Cut::run(float x, int ch) {
    Stages const st = stagesOf(type);
    if (st.onePole) {
        // A trapezoidal one-pole. With g = 0.5, a zero state and x = 1, v and lp are 0.5 and the
        // state becomes 1. The high-pass is what the low-pass leaves of the input.
        float const v = g * (x - s[ch]);
        float const lp = s[ch] + v;
        s[ch] = lp + v;
        x = lowPass ? lp : x - lp;
    }
    if (st.first)
        x = b1.run(x, ch);
    if (st.second)
        x = b2.run(x, ch);
    return x;
}

// Clears the states but keeps type, freq and coefficients, so a cut switched back on with
// unchanged values needs no new design.
void Cut::clear() {
    s[0] = s[1] = 0.0f;
    b1.clear();
    b2.clear();
}

Response::Response(float const* p, float rate)
    : rate_(rate), outputDb_(40.0f * p[kEqOutput] - 20.0f), hpf_(hpfOn(p)), lowCut_(switchedOn(p[kLoCut])),
      highCut_(switchedOn(p[kHiCut])) {
    book::highPass(hp_, hpfHz(p), hpfQ(p), rate);
    // Must be set before design, which picks low-pass or high-pass coefficients by this flag.
    high_.lowPass = true;
    low_.design(cutHz(p, kLowCut), cutSlope(p, kLowCut), rate);
    high_.design(cutHz(p, kHighCut), cutSlope(p, kHighCut), rate);
    for (std::size_t k = 0; k < 4; ++k) {
        bands_[k] = bandOf(p, kBands[k]);
        design(bands_[k], rate);
    }
}

// The stages run in series, so their responses in dB simply add up. The GAIN value is left out.
float Response::db(float hz) const {
    // Keeps the tangent below away from its pole at half the rate; at 44100 Hz, anything above
    // 21609 Hz reads as 21609 Hz.
    double const f = std::fmin(hz, 0.49f * rate_);
    auto const cutDb = [&](Cut const& c) {
        Stages const st = stagesOf(c.type);
        double sum = 0.0;
        if (st.onePole) {
            // d is the ratio of the two frequencies after the tangent warping of the trapezoidal
            // one-pole. At d = 1 both kinds give -3.01 dB; the floor of 0.000001 keeps the
            // high-pass logarithm finite at 0 Hz.
            double const d = std::tan(3.141592653589793 * f / rate_) /
                             std::tan(3.141592653589793 * book::heldHz(c.freq, rate_) / rate_);
            sum += -10.0 * std::log10(1.0 + d * d);
            if (!c.lowPass)
                sum += 20.0 * std::log10(d > 0.000001 ? d : 0.000001);
        }
        if (st.first)
            sum += book::magnitudeDb(c.b1, f, rate_);
        if (st.second)
            sum += book::magnitudeDb(c.b2, f, rate_);
        return sum;
    };
    double db = outputDb_;
    if (hpf_)
        db += book::magnitudeDb(hp_, f, rate_);
    if (lowCut_)
        db += cutDb(low_);
    if (highCut_)
        db += cutDb(high_);
    for (Band const& b : bands_)
        if (b.active)
            db += book::magnitudeDb(b.f, f, rate_);
    return static_cast<float>(db);
}

}  // namespace strip

using namespace strip;

void StockChannelStrip::prepare(float sr) {
    meters.rate = sr;
    curveRate.store(sr, std::memory_order_relaxed);
    hp.clear();
    // No real setting equals -1, so the next active set designs the high-pass for the new rate.
    hpHz = hpQ = -1.0f;
    gate.prepare(sr);
    comp.prepare(sr);
    // The on switches keep their values across prepare, so set would see no switch-on and would
    // not clear these states itself.
    for (Cut* c : {&lowCut, &highCut}) {
        c->clear();
        c->type = -1;
        c->freq = -1.0f;
    }
    highCut.lowPass = true;
    for (Band& b : bands) {
        b.f.clear();
        b.code = -1;
        b.freq = -1.0f;
    }
}

void StockChannelStrip::set(float const* p, Ctx const&) {
    float const rate = meters.rate;
    bool const hpf = hpfOn(p);
    // Done on the off-to-on change alone, so that old states do not sound again. While off, hpHz
    // and hpQ stay as they were and a moved control is picked up at switch-on.
    if (hpf && !hpOn)
        hp.clear();
    hpOn = hpf;
    if (hpf) {
        float const f = hpfHz(p), q = hpfQ(p);
        if (f != hpHz || q != hpQ) {
            stock::cookbook::highPass(hp, f, q, rate);
            hpHz = f;
            hpQ = q;
        }
    }
    // The gate and the compressor get a pointer to their first value, so their blocks in the enum
    // must stay contiguous and in order.
    gate.set(p + kGateThresh);
    comp.set(p + kCompThresh);

    // Unlike the high-pass, a cut is designed even while it is off.
    auto const cut = [&](Cut& c, bool& isOn, CutSpec const& s) {
        bool const on = switchedOn(p[s.on]);
        if (on && !isOn)
            c.clear();
        isOn = on;
        float const f = cutHz(p, s);
        int const slope = cutSlope(p, s);
        if (slope != c.type || f != c.freq)
            c.design(f, slope, rate);
    };
    cut(lowCut, lowCutOn, kLowCut);
    cut(highCut, highCutOn, kHighCut);

    for (std::size_t k = 0; k < 4; ++k) {
        Band const want = bandOf(p, kBands[k]);
        Band& b = bands[k];
        if (want.active && !b.active)
            b.f.clear();
        b.active = want.active;
        // Settings are copied one by one because assigning want as a whole would also overwrite
        // the running filter's states.
        if (want.code != b.code || want.freq != b.freq || want.q != b.q || want.gain != b.gain) {
            b.code = want.code;
            b.freq = want.freq;
            b.q = want.q;
            b.gain = want.gain;
            design(b, rate);
        }
    }

    // The two controls add in dB before the conversion: at their defaults 0 + 0 dB gives a gain of
    // 1, with both at full 44 dB gives about 158.
    outGain = p[kGain] < 0.001f
                  ? 0.0f
                  : std::pow(10.0f, ((40.0f * p[kEqOutput] - 20.0f) + (124.0f * p[kGain] - 100.0f)) / 20.0f);
    // The longer tail counts, plus a quarter second: a release of 0.5 s gives 3.75 s unless the
    // gate's tail is longer.
    float const compTail = comp.releaseSeconds > 0.0f ? 7.0f * comp.releaseSeconds : 0.0f;
    tailSeconds = (gate.tailSec > compTail ? gate.tailSec : compTail) + 0.25f;
}

void StockChannelStrip::process(float* L, float* R, int n, Ctx const&) {
    // Metered before the loop, which overwrites L and R in place.
    meters.input(L, R, n);
    for (int i = 0; i < n; ++i) {
        float l = L[i], r = R[i];
        if (hpOn) {
            l = hp.run(l, 0);
            r = hp.run(r, 1);
        }
        gate.tick(l, r);
        comp.tick(l, r);
        if (lowCutOn) {
            l = lowCut.run(l, 0);
            r = lowCut.run(r, 1);
        }
        for (Band& b : bands) {
            if (b.active) {
                l = b.f.run(l, 0);
                r = b.f.run(r, 1);
            }
        }
        if (highCutOn) {
            l = highCut.run(l, 0);
            r = highCut.run(r, 1);
        }
        L[i] = stock::o2Safety(l * outGain);
        R[i] = stock::o2Safety(r * outGain);
    }
    meters.output(L, R, n);
    // The gate's lowest gain becomes dB and is added to the compressor's figure: 0.5 counts as
    // about 6 dB. The floor caps a fully closed gate at 180 dB.
    meters.reduction(-20.0f * std::log10(std::fmax(gate.blockMin, 0.000000001f)) + comp.blockMax, n);
    // Back to "no reduction" once read, so the next block measures afresh.
    gate.blockMin = 1.0f;
    comp.blockMax = 0.0f;
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_channel_strip() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.stock.channel-strip";
        d.name = "O2 Channel Strip";
        d.feature = "mixing";
        d.order = 400;
        d.params = strip::params();
        d.make = dsp<StockChannelStrip>();
        // The numbers are Param values (41 is kGain, 16 is kLoCutFreq), and the six lists hold all
        // 42 once. The order of the pages must match that of the screens, as draw takes its title
        // by the same index.
        d.pages = {{"HPF/OUT", {41, 40, 0, 1}},
                   {"LOW", {20, 19, 21, 16, 17, 22, 23, 18}},
                   {"MIDS", {25, 24, 26, 29, 28, 30, 27, 31}},
                   {"HIGH", {33, 32, 34, 37, 38, 35, 36, 39}},
                   {"GATE", {2, 6, 3, 5, 4, 8, 7}},
                   {"COMP", {9, 10, 12, 13, 11, 14, 15}}};
        d.cursor = strip::cursorOrder();
        return d;
    }();
    return def;
}
