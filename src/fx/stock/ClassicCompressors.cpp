/*
 * Binds the shared compressor engine to knobs, pages and four registered effects. On the audio
 * thread, set decodes the knobs to whole numbers and rebuilds only the engine groups whose numbers
 * changed, then process runs the engine and publishes its meter. On the UI thread, draw decodes
 * the View's values by the same ranges and passes them to compPage. Opto, VCA and Vintage share
 * one parameter list and one definition builder, while the bus compressor has its own knobs, time
 * ranges and fixed knee.
 */
#include "fx/stock/ClassicCompressors.h"

#include <climits>
#include <cmath>
#include <functional>

#include "fx/Entries.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

using acvdrive::acvValue;

// Amplitude, not power: 6 dB gives about 1.995 and -6 dB about 0.501.
float fromDb(float db) { return std::pow(10.0f, db / 20.0f); }

// KNEE's whole number in dB: 0.24 dB to 24 dB.
float kneeDb(int n) { return static_cast<float>(n > 1 ? n : 1) * 0.24f; }

// Every value's whole number into the cache; which of them changed.
template <std::size_t N>
std::array<bool, N> decode(float const* p, std::array<int, N> const& lo, std::array<int, N> const& hi,
                           std::array<std::int32_t, 8>& cached) {
    // The cache has eight slots, and a longer parameter list would write past them.
    static_assert(N <= 8);
    std::array<bool, N> changed{};
    for (std::size_t k = 0; k < N; ++k) {
        std::int32_t const n = acvValue(p[k], lo[k], hi[k]);
        // Compares whole numbers, so knob motion within one step triggers no recomputation.
        changed[k] = n != cached[k];
        cached[k] = n;
    }
    return changed;
}

// The whole numbers the knobs show.
template <std::size_t N>
std::array<int, N> shown(View const& v, std::array<int, N> const& lo, std::array<int, N> const& hi) {
    // Decodes the View afresh instead of reading cached, which the audio thread rewrites in set.
    std::array<int, N> out{};
    for (std::size_t k = 0; k < N; ++k)
        out[k] = acvValue(v.value(static_cast<int>(k)), lo[k], hi[k]);
    return out;
}

// Ratio 4 and threshold -20 read "4:1 -20 dB".
std::string ratioAndThreshold(int ratio, int threshold) {
    return std::to_string(ratio) + ":1 " + std::to_string(threshold) + " dB";
}

}  // namespace

namespace acvdyn {

void EngineFx::prepare(float sr) {
    engine.prepare(sr);
    cached.fill(INT_MIN);  // the next set recomputes every group for the rate
}

void EngineFx::process(float* L, float* R, int n, Ctx const&) {
    engine.process(L, R, n);
    // Must follow the engine, since the meter reads the peak and reduction this block just left
    // there.
    meter.update(engine, n);
}

// The minimum times must be above zero, because set divides the maxima by them and scales
// geometrically.
CompFx::CompFx(int mode, float attackMin, float attackMax, float releaseMin, float releaseMax)
    : EngineFx(mode), attackMinMs(attackMin), attackMaxMs(attackMax), releaseMinMs(releaseMin),
      releaseMaxMs(releaseMax) {}

std::vector<ParamDef> CompFx::params() {
    using stock::fmtAcvDb;
    using stock::fmtInt;
    using stock::pAcv;
    // The position in this list is the parameter's index, and set, draw and the page layout rely
    // on it. The whole-number ranges here have to agree with kLo and kHi, or the text would differ
    // from what the engine uses.
    return {
        pAcv("DRYWET", 1.0f, 0, 100, fmtMix),   pAcv("INPUT", 0.25f, -6, 18, fmtAcvDb),
        pAcv("ATTACK", 0.5f, 0, 100, fmtInt),   pAcv("RELS", 0.5f, 0, 100, fmtInt),
        pAcv("THRESH", 1.0f, -50, 0, fmtInt),   pAcv("RATIO", 0.0f, 1, 20, fmtInt),
        pAcv("KNEE", 0.0f, 1, 100, fmtInt),     pAcv("OUTPUT", 0.2f, -6, 24, fmtAcvDb),
    };
}

void CompFx::layout(EffectDef& def) {
    def.pages = {{"Compressor", {0, 1, 2, 3, 4, 5, 6, 7}}};
    def.cursor = {0, 1, 2, 3, 4, 5, 6, 7};
}

std::string CompFx::summary(float const* v) {
    return ratioAndThreshold(acvValue(v[kRatio], kLo[kRatio], kHi[kRatio]),
                             acvValue(v[kThresh], kLo[kThresh], kHi[kThresh]));
}

void CompFx::set(float const* p, Ctx const&) {
    std::array<bool, kCount> const changed = decode(p, kLo, kHi, cached);
    // decode has already stored the new numbers, so a group can use all its members even when only
    // one of them moved.
    auto const& n = cached;
    // Equal knob steps multiply the time by equal factors: limits of 1 and 100 ms would give 10 ms
    // at 50.
    if (changed[kAttack] || changed[kRels])
        engine.setTimes(attackMinMs * std::pow(attackMaxMs / attackMinMs, static_cast<float>(n[kAttack]) * 0.01f),
                        releaseMinMs * std::pow(releaseMaxMs / releaseMinMs, static_cast<float>(n[kRels]) * 0.01f));
    if (changed[kThresh] || changed[kRatio] || changed[kKnee])
        engine.setCurve(static_cast<float>(n[kThresh]), n[kRatio], kneeDb(n[kKnee]));
    // These three glide inside the engine, except on the first call after prepare, which lands at
    // once.
    if (changed[kDryWet] || changed[kInput] || changed[kOutput])
        engine.setLevels(fromDb(static_cast<float>(n[kInput])), fromDb(static_cast<float>(n[kOutput])),
                         static_cast<float>(n[kDryWet]) * 0.01f);
}

void CompFx::draw(View& v) {
    std::array<int, kCount> const n = shown(v, kLo, kHi);
    compPage(v, {{kDryWet, kInput, kAttack, kRels}, {kThresh, kRatio, kKnee, kOutput}}, static_cast<float>(n[kInput]),
             static_cast<float>(n[kThresh]), n[kRatio], kneeDb(n[kKnee]),
             static_cast<float>(n[kOutput]), static_cast<float>(n[kDryWet]) * 0.01f, meter, 104.0f);
}

}  // namespace acvdyn

void StockBusComp::set(float const* p, Ctx const&) {
    std::array<bool, kCount> const changed = decode(p, kLo, kHi, cached);
    auto const& n = cached;
    // Attack runs from 0.1 to 30 ms and release from 50 to 1500 ms, both geometric: a knob at 50
    // gives about 1.73 ms and 274 ms.
    if (changed[kAttack] || changed[kRels])
        engine.setTimes(0.1f * std::pow(300.0f, static_cast<float>(n[kAttack]) / 100.0f),
                        50.0f * std::pow(30.0f, static_cast<float>(n[kRels]) / 100.0f));
    // The knee is fixed at 6 dB. draw passes the same number to compPage, so the two must change
    // together or the plotted curve will not match the sound.
    if (changed[kThresh] || changed[kRatio])
        engine.setCurve(static_cast<float>(n[kThresh]), n[kRatio], 6.0f);
    if (changed[kDryWet] || changed[kOldskool] || changed[kOutput]) {
        // There is no input knob, so input gain stays at 1. When only OLDSKOOL moved, this call
        // just repeats the current targets, and the detector source switches without a glide.
        engine.setLevels(1.0f, fromDb(static_cast<float>(n[kOutput])), static_cast<float>(n[kDryWet]) * 0.01f);
        engine.feedback = n[kOldskool] != 0;
    }
}

void StockBusComp::draw(View& v) {
    std::array<int, kCount> const n = shown(v, kLo, kHi);
    acvdyn::compPage(v, {{kDryWet, kAttack, kRels, kThresh}, {kRatio, kOldskool, kOutput}}, 0.0f,
                     static_cast<float>(n[kThresh]), n[kRatio], 6.0f, static_cast<float>(n[kOutput]),
                     static_cast<float>(n[kDryWet]) * 0.01f, meter, 108.0f);
}

namespace {

// Fills in everything the three compressors have in common; callers supply the id, name, sort
// order and the factory that picks the engine.
EffectDef classicDef(char const* id, char const* name, std::int32_t order, DspFactory make) {
    EffectDef d;
    d.id = id;
    d.name = name;
    d.feature = "compressor";
    d.order = order;
    d.params = acvdyn::CompFx::params();
    d.make = std::move(make);
    d.summary = acvdyn::CompFx::summary;
    acvdyn::CompFx::layout(d);
    return d;
}

}  // namespace

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_comp_opto() {
    using namespace orvl::fx;
    // Built on the first call and kept for the program's life, so the returned reference stays
    // valid.
    static EffectDef const def =
        classicDef("orvelin.stock.comp-opto", "Classic Compressor Opto", 1000, dsp<StockCompOpto>());
    return def;
}

orvl::fx::EffectDef const& orvl_effect_stock_comp_vca() {
    using namespace orvl::fx;
    static EffectDef const def =
        classicDef("orvelin.stock.comp-vca", "Classic Compressor VCA", 1001, dsp<StockCompVca>());
    return def;
}

orvl::fx::EffectDef const& orvl_effect_stock_comp_vintage() {
    using namespace orvl::fx;
    static EffectDef const def =
        classicDef("orvelin.stock.comp-vintage", "Classic Compressor Vintage", 1002, dsp<StockCompVintage>());
    return def;
}

orvl::fx::EffectDef const& orvl_effect_stock_bus_comp() {
    using namespace orvl::fx;
    // The lambda runs once, on the first call, and lets the definition be filled field by field
    // yet stay const.
    static EffectDef const def = [] {
        using stock::fmtAcvDb;
        using stock::fmtInt;
        using stock::pAcv;
        EffectDef d;
        d.id = "orvelin.stock.bus-comp";
        d.name = "Classic Bus Compressor";
        d.feature = "compressor";
        d.order = 1003;
        d.params = {
            pAcv("DRYWET", 1.0f, 0, 100, acvdyn::fmtMix), pAcv("ATTACK", 0.5f, 0, 100, fmtInt),
            pAcv("RELS", 0.5f, 0, 100, fmtInt),           pAcv("THRESH", 1.0f, -50, 0, fmtInt),
            pAcv("RATIO", 0.0f, 1, 20, fmtInt),           pAcv("OLDSKOOL", 0.0f, 0, 1, acvdyn::fmtOnOff),
            pAcv("OUTPUT", 0.2f, -6, 24, fmtAcvDb),
        };
        d.make = dsp<StockBusComp>();
        // Reads the raw parameter array by the bus compressor's own indices, where RATIO and
        // THRESH sit at other positions than in CompFx.
        d.summary = [](float const* v) {
            using B = StockBusComp;
            return ratioAndThreshold(acvValue(v[B::kRatio], B::kLo[B::kRatio], B::kHi[B::kRatio]),
                                     acvValue(v[B::kThresh], B::kLo[B::kThresh], B::kHi[B::kThresh]));
        };
        // The page puts the dynamics knobs first, then OUTPUT, DRYWET and OLDSKOOL, while the
        // cursor keeps parameter order.
        d.pages = {{"Compressor", {1, 2, 3, 4, 6, 0, 5}}};
        d.cursor = {0, 1, 2, 3, 4, 5, 6};
        return d;
    }();
    return def;
}
