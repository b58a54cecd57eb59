/*
 * Runs a series of filter bands over stereo audio and draws their combined response, then
 * describes the four effects built on it. Parameter values become integer codes through codesOf,
 * which both the audio side and the page use, so the two read a control alike. On the audio side
 * prepare comes first, because set tunes against the stored rate; set then caches coefficients per
 * band and process applies them. The page never touches that cached band state: it rebuilds its
 * shapes from the View and evaluates them at 44.1 kHz. Parameter order ties the definitions to the
 * bindings, so both must change together.
 */
#include "fx/stock/ClassicEq.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrivePage.h"
#include "fx/stock/FilterKit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace acvfilt {

namespace {

struct Codes {
    int freq, q, gain;
};

// value is whatever fetches a parameter by index: the raw array in set, the View on the page. A
// band without a Q control must not fetch index -1, so it gets code 0. Gain codes are tenths of a
// dB, -18 to +18 dB.
template <class Value>
Codes codesOf(Binding const& b, Value const& value) {
    return {acvdrive::acvValue(value(b.freqParam), b.loCode, b.hiCode), b.qParam < 0 ? 0 : pctOf(value(b.qParam)),
            acvdrive::acvValue(value(b.gainParam), -180, 180)};
}

// Shelves sweep Q exponentially from 0.7071 at code 0 to about 4 at code 100, so a shelf with no Q
// control stays at 0.7071.
float qOfBand(std::int32_t type, int qCode) {
    return type == kPeak ? qOf(qCode) : 0.7071f * std::pow(5.657f, static_cast<float>(qCode) / 100.0f);
}

// Code 60 is 6 dB, a factor of about 1.995; code 0 gives exactly 1.
float linearGain(int gainCode) { return std::pow(10.0f, static_cast<float>(gainCode) * 0.1f / 20.0f); }

// A band as the page plots it.
struct Shape {
    std::int32_t type;
    float hz, q, gain;
};

template <std::size_t N>
std::array<Shape, N> shapesOf(std::array<Binding, N> const& bindings, View const& view) {
    std::array<Shape, N> out{};
    for (std::size_t b = 0; b < N; ++b) {
        Codes const c = codesOf(bindings[b], [&view](int i) { return view.value(i); });
        out[b] = {bindings[b].type, stock::codeHz(c.freq), qOfBand(bindings[b].type, c.q), linearGain(c.gain)};
    }
    return out;
}

template <std::size_t N>
float chainDb(std::array<Shape, N> const& shapes, float hz) {
    // 19845 is 0.45 x 44100, the same upper limit set applies at that rate.
    float const x = stock::warp44k(std::clamp(hz, 5.0f, 19845.0f));
    std::complex<float> h = 1.0f;
    for (Shape const& s : shapes) {
        float const k = 1.0f / s.q;
        stock::SvfShape const p = stock::svfAt(x / stock::warp44k(std::clamp(s.hz, 5.0f, 19845.0f)), k);
        std::complex<float> const shape = s.type == kPeak ? k * p.bp : s.type == kLowShelf ? p.lp : p.hp;
        // The transfer function of process's x + gainDelta * y. Bands in series multiply, so h
        // starts at 1 and the order of the bands does not alter the result.
        h *= 1.0f + (s.gain - 1.0f) * shape;
    }
    return stock::magnitudeDb(h);
}

}  // namespace

template <int N>
EqChain<N>::EqChain(std::array<Binding, N> const& bindings, std::array<Pair, 2> const& pageBands)
    : bindings_(bindings), pageBands_(pageBands) {
    for (std::size_t b = 0; b < N; ++b)
        bands_[b].type = bindings[b].type;
}

template <int N>
void EqChain<N>::prepare(float sr) {
    rate_ = sr;
    for (Band& b : bands_) {
        // Tuning depends on the rate, so the codes go to -1, which no frequency range contains,
        // and the next set retunes each band. The gain code can stay because gainDelta does not
        // depend on the rate.
        b.svf.clear();
        b.freqCode = b.qCode = -1;
    }
}

template <int N>
void EqChain<N>::set(float const* p, Ctx const&) {
    float const top = 0.45f * rate_;
    for (std::size_t i = 0; i < N; ++i) {
        Band& b = bands_[i];
        Codes const c = codesOf(bindings_[i], [p](int k) { return p[k]; });
        // Frequency and Q share one tuning, so a change in either redoes both. Gain is checked
        // apart, which spares a gain move the tan and leaves the filter's tuning alone.
        if (c.freq != b.freqCode || c.q != b.qCode) {
            b.freqCode = c.freq;
            b.qCode = c.q;
            float const hz = stock::codeHz(c.freq);
            float const q = qOfBand(b.type, c.q);
            // The frequency is held to 5 Hz .. 0.45 x rate because tan grows without bound towards
            // half the rate. The floor on Q keeps the damping at 20 or less.
            b.svf.tune(std::tan(stock::kPi * std::min(std::max(hz, 5.0f), top) / rate_), 1.0f / std::max(q, 0.05f));
            b.ring = ringOf(q, std::min(hz, top));
        }
        if (c.gain != b.gainCode) {
            b.gainCode = c.gain;
            // At 0 dB this is 0, so process adds nothing and the band passes its input on. At -6
            // dB it is about -0.499, which subtracts half of the filtered part.
            b.gainDelta = linearGain(c.gain) - 1.0f;
        }
    }
}

template <int N>
void EqChain<N>::process(float* L, float* R, int n, Ctx const&) {
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            float x = io[ch][i];
            for (Band& b : bands_) {
                b.svf.tick(x, ch);
                // lp, hp and bp hold the latest tick's outputs and are not kept per channel, so
                // they must be read before the other channel ticks this band.
                float const y = b.type == kLowShelf ? b.svf.lp : b.type == kHighShelf ? b.svf.hp : b.svf.k * b.svf.bp;
                x = x + b.gainDelta * y;
            }
            io[ch][i] = x;
        }
    }
}

// The longest ring among the bands, in seconds. Until the first set, each band counts with its
// default of 0.1.
template <int N>
double EqChain<N>::tail() const {
    float longest = 0.0f;
    for (Band const& b : bands_)
        longest = std::max(longest, b.ring);
    return longest;
}

// Decodes the controls again on each call; draw builds the shapes once and reuses them for every
// plotted frequency.
template <int N>
float EqChain<N>::responseDb(View const& view, float hz) const {
    return chainDb(shapesOf(bindings_, view), hz);
}

template <int N>
template <class Response>
void EqChain<N>::peq(View const& view, Response const& response) const {
    page::curve(view, 4.0f, 30.0f, 312.0f, 59.0f, response, -24.0f, 24.0f);
    int const shown = std::clamp(view.section, 0, 1);
    // The clamp keeps an unexpected section from indexing past the two pairs.
    Pair const pair = pageBands_[static_cast<std::size_t>(shown)];
    std::size_t const count = view.effect ? view.effect->params.size() : 0;
    for (std::size_t i = 0; i < N; ++i) {
        Binding const& b = bindings_[i];
        Codes const c = codesOf(b, [&view](int k) { return view.value(k); });
        // With no effect attached count is 0, so every marker falls back to -18 dB.
        bool const hasGain = b.gainParam >= 0 && static_cast<std::size_t>(b.gainParam) < count;
        float const db = hasGain ? static_cast<float>(c.gain) * 0.1f : -18.0f;
        // 6.9077554 is ln(1000), the span from 20 Hz to 20 kHz, so each decade is 104 wide: 200 Hz
        // lands at x 108.
        float const x = 4.0f + 312.0f * std::log(std::clamp(stock::codeHz(c.freq), 20.0f, 20000.0f) / 20.0f) / 6.9077554f;
        // +24 dB is the top edge at y 30, 0 dB the middle at 59.5 and -24 dB the bottom at 89.
        float const y = 30.0f + 59.0f * (24.0f - std::clamp(db, -24.0f, 24.0f)) / 48.0f;
        bool const current = static_cast<int>(i) == pair[0] || static_cast<int>(i) == pair[1];
        view.fill(x - 3.0f, y - 3.0f, 6.0f, 6.0f, view.color(current ? "text" : "text-dim"));
    }
    // The border over the markers, as the graph's last line.
    view.stroke(4.0f, 30.0f, 312.0f, 59.0f, view.color("line"), 1);
    for (int r = 0; r < 2; ++r) {
        int const bandIndex = pair[static_cast<std::size_t>(r)];
        // An index outside the chain leaves its row empty instead of reading past bindings_.
        if (bandIndex < 0 || bandIndex >= N)
            continue;
        Binding const& b = bindings_[static_cast<std::size_t>(bandIndex)];
        float const y = 93.0f + 32.5f * static_cast<float>(r);
        page::dial(view, 4.0f, y, 126.0f, 32.5f, b.freqParam, "");
        // Without a Q dial its place stays blank, so the gain dials of both rows line up at x 204.
        if (b.qParam >= 0)
            page::dial(view, 132.0f, y, 70.0f, 32.5f, b.qParam, "");
        page::dial(view, 204.0f, y, 112.0f, 32.5f, b.gainParam, "");
    }
}

template <int N>
void EqChain<N>::draw(View& v) {
    if (!v.fns)
        return;
    auto const shapes = shapesOf(bindings_, v);
    // Holds shapes by reference, so it may be used only during this draw.
    auto const response = [&shapes](float hz) { return chainDb(shapes, hz); };
    // N is known at compile time, so a one-band chain never builds the four-band page and its
    // pageBands_ goes unused.
    if constexpr (N == 1) {
        Binding const& b = bindings_[0];
        acvdrive::eqPage(v, {b.freqParam, b.qParam, b.gainParam}, response);
    } else {
        v.title(v.effect ? v.effect->name : std::string());
        peq(v, response);
    }
}

// The header declares these two sizes extern and the member bodies are here, so a chain of another
// length needs a line in both places.
template class EqChain<1>;
template class EqChain<4>;

namespace {

EffectDef shelfDef(char const* id, char const* name, std::int32_t order, DspFactory make) {
    // The order FREQ, RES, GAIN matches parameters 0, 1 and 2 in both shelf bindings. The
    // frequency codes here, in the summary and in the bindings must agree, or the text would show
    // a different frequency from the one heard.
    return stock::effectDef(
        id, name, "filter", order, {pFreq("FREQ", 0.619776f, 32986, 65075), pNum("RES", 0.0f), pGain("GAIN")},
        std::move(make), {{"Shelf", {0, 1, 2}}}, {0, 1, 2}, [](float const* v) {
            return codeText(acvdrive::acvValue(v[0], 32986, 65075)) + " " +
                   stock::fmtAcvTenthDb(acvdrive::acvValue(v[2], -180, 180));
        });
}

// The frequency controls of both parametric EQs: FREQ1 .. FREQ4 (or LOW
// FREQ, FREQ1, FREQ2, HI FREQ), their defaults and code ranges.
std::vector<ParamDef> peqFrequencies(char const* const (&names)[4]) {
    // Row by row these are the loCode and hiCode of the bindings in StockPeq2Shelf and StockPeq4;
    // changing one side alone would make dial and filter disagree.
    struct Range {
        float def;
        int lo, hi;
    } const ranges[4] = {{0.603293f, 32986, 50964}, {0.596196f, 39183, 57375}, {0.603293f, 43832, 61810},
                         {0.643985f, 48233, 65075}};
    std::vector<ParamDef> out;
    for (int i = 0; i < 4; ++i)
        out.push_back(pFreq(names[i], ranges[i].def, ranges[i].lo, ranges[i].hi));
    return out;
}

}  // namespace

}  // namespace acvfilt

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_hp_shelf() {
    using namespace orvl::fx;
    static EffectDef const def =
        acvfilt::shelfDef("orvelin.stock.hp-shelf", "Classic HP Shelving Filter", 901, dsp<StockHpShelf>());
    return def;
}

orvl::fx::EffectDef const* orvl_effect_stock_lp_shelf() {
    using namespace orvl::fx;
    static EffectDef const def =
        acvfilt::shelfDef("orvelin.stock.lp-shelf", "Classic LP Shelving Filter", 900, dsp<StockLpShelf>());
    return &def;
}

orvl::fx::EffectDef const* orvl_effect_stock_peq2_shelf() {
    using namespace orvl::fx;
    using namespace orvl::fx::acvfilt;
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid.
    static EffectDef const def = [] {
        std::vector<ParamDef> p = peqFrequencies({"LOW FREQ", "FREQ1", "FREQ2", "HI FREQ"});
        for (char const* name : {"Q1", "Q2"})
            p.push_back(pNum(name, 0.0f));
        for (char const* name : {"LOW GAIN", "GAIN1", "GAIN2", "HI GAIN"})
            p.push_back(pGain(name));
        // Parameters 0 to 3 are frequencies, 4 and 5 the Qs, 6 to 9 the gains. The page order
        // follows the pairs {0, 3} and {1, 2} given to the chain, so each section lists the dials
        // peq draws for it.
        return stock::effectDef("orvelin.stock.peq2-shelf", "Classic PEQ 2-Band, 2-Shelf", "equalizer", 903,
                                std::move(p), dsp<StockPeq2Shelf>(),
                                {{"Shelves", {0, 6, 3, 9}}, {"Bands", {1, 4, 7, 2, 5, 8}}},
                                {0, 6, 3, 9, 1, 4, 7, 2, 5, 8});
    }();
    return &def;
}

orvl::fx::EffectDef const* orvl_effect_stock_peq4() {
    using namespace orvl::fx;
    using namespace orvl::fx::acvfilt;
    static EffectDef const def = [] {
        std::vector<ParamDef> p = peqFrequencies({"FREQ1", "FREQ2", "FREQ3", "FREQ4"});
        for (char const* name : {"Q1", "Q2", "Q3", "Q4"})
            p.push_back(pNum(name, 0.05f));
        for (char const* name : {"GAIN1", "GAIN2", "GAIN3", "GAIN4"})
            p.push_back(pGain(name));
        // Band i owns parameters i, i + 4 and i + 8, so band 1 (the second) has 1, 5 and 9. The
        // cursor walks band by band in the order of the pages.
        return stock::effectDef("orvelin.stock.peq4", "Classic PEQ 4-Band", "equalizer", 902, std::move(p),
                                dsp<StockPeq4>(), {{"Bands 1,2", {0, 4, 8, 1, 5, 9}}, {"Bands 3,4", {2, 6, 10, 3, 7, 11}}},
                                {0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11});
    }();
    return &def;
}
