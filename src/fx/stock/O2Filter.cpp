#include "fx/stock/O2Filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

constexpr float kFixedK = 1.4142f;

std::string qText(float v) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.3f", StockFilter::resonanceQ(v));
    return buf;
}

}  // namespace

float StockFilter::cutoffHz(float v) { return 55.0f * std::pow(363.63635f, v); }

float StockFilter::resonanceQ(float v) { return 0.707f * std::pow(28.288542f, v); }

float StockFilter::responseDb(int type, float cutoff, float resonance, float output, float hz) {
    float const gc = stock::warp44k(std::min(std::max(cutoffHz(cutoff), 5.0f), 19845.0f));
    float const k = 1.0f / resonanceQ(resonance);
    float const c = stock::warp44k(std::min(hz, 0.49f * 44100.0f)) / gc;
    stock::SvfShape const r = stock::svfAt(c, k), f = stock::svfAt(c, kFixedK);
    stock::OnePoleShape const p = stock::onePoleAt(c);
    std::complex<float> const notch = 1.0f - k * r.bp;
    std::complex<float> const allPass = (1.0f + p.ap * (1.0f - 2.0f * k * r.bp)) * 0.5f;
    std::complex<float> h;
    switch (type) {
    case 0: h = f.lp * r.lp; break;
    case 1: h = p.lp * r.lp; break;
    case 2: h = r.lp; break;
    case 3: h = p.lp; break;
    case 4: h = k * r.bp; break;
    case 5: h = kFixedK * f.bp * k * r.bp; break;
    case 6: h = p.lp * r.hp; break;
    case 7: h = p.lp * p.hp * r.hp; break;
    case 8: h = f.hp * r.hp; break;
    case 9: h = p.hp * r.hp; break;
    case 10: h = r.hp; break;
    case 11: h = p.hp; break;
    case 12: h = notch; break;
    case 13: h = (1.0f - kFixedK * f.bp) * notch; break;
    case 14: h = notch * p.lp; break;
    case 15: h = notch * f.lp; break;
    case 16: h = p.hp * notch; break;
    case 17: h = kFixedK * f.bp * notch; break;
    case 18: h = p.hp * r.lp; break;
    case 19: h = p.hp * p.lp * r.lp; break;
    case 20: h = allPass; break;
    case 21: h = allPass * p.lp; break;
    default: h = allPass * p.hp; break;
    }
    return stock::magnitudeDb(h) + 20.0f * std::log10(std::max(output * output, 1e-9f));
}

void StockFilter::prepare(float sr) {
    rate_ = sr;
    res_.clear();
    fixed_.clear();
    first_.clear();
    second_.clear();
    dc_.clear();
    dc_.r = 1.0f - 220.5f / std::max(sr, 1.0f);
    phase_[0] = phase_[1] = 1.0f;  // the first sample after prepare is taken at once
    held_[0] = held_[1] = 0.0f;
}

void StockFilter::set(float const* p, Ctx const&) {
    vcf_ = stock::listIndex(p[kMode], 2) > 0;
    type_ = stock::listIndex(p[kType], 23);
    sat_ = stock::listIndex(p[kSatType], 6);
    float const d = 12.0f * p[kSatDrive];
    drive_ = std::pow(10.0f, d / 20.0f);
    amount_ = d / 12.0f;
    levels_ = std::pow(2.0f, 15.0f - d);
    step_ = std::pow(2.0f, -d / 3.0f);
    float const fc = std::min(std::max(cutoffHz(p[kCutoff]), 5.0f), 0.45f * rate_);
    float const g = std::tan(stock::kPi * fc / rate_);
    res_.tune(g, 1.0f / resonanceQ(p[kResonance]));
    fixed_.tune(g, kFixedK);
    first_.G = second_.G = g / (1.0f + g);
    output_ = p[kOutput] * p[kOutput];
}

float StockFilter::saturate(float x, int ch) {
    switch (sat_) {
    case kResample:
        phase_[ch] += step_;
        if (phase_[ch] >= 1.0f) {
            held_[ch] = x;
            phase_[ch] -= 1.0f;
        }
        return held_[ch];
    case kBitCrush:
        return std::round(x * levels_) / levels_;
    case kRectify:
        return dc_.run(x + (std::fabs(x) - x) * amount_, ch);
    case kHardClip:
        return std::clamp(x * drive_, -1.0f, 1.0f);
    case kDistort: {
        float const u = x * drive_;
        return dc_.run(u > 0.0f ? stock::padeTanh(std::min(1.5f * u, 3.0f)) : std::max(u, -0.7f), ch);
    }
    default:
        return stock::padeTanh(x * drive_);
    }
}

template <bool Vcf>
float StockFilter::filter(float x, int ch) {
    auto const S = [](float u) {
        if constexpr (Vcf)
            return 2.0f * stock::padeTanh(u * 0.5f);
        else
            return u;
    };
    stock::Svf& R = res_;
    stock::Svf& F = fixed_;
    // The resonant stage's notch of a once-saturated input: it hears it
    // saturated again, the dry term does not.
    auto const notch = [&](float once) {
        R.tick(S(once), ch);
        return once - R.k * R.bp;
    };
    // Input plus a third-order all-pass of it: R hears the all-pass
    // saturated twice, the sum once.
    auto const allPass = [&](float in, float ap) {
        float const once = S(ap);
        R.tick(S(once), ch);
        return (in + once - 2.0f * R.k * R.bp) * 0.5f;
    };
    switch (type_) {
    case 0:  // LP4
        F.tick(S(x), ch);
        R.tick(S(F.lp), ch);
        return R.lp;
    case 1:  // LP3
        R.tick(S(first_.run(x, ch)), ch);
        return R.lp;
    case 2:  // LP2
        R.tick(S(x), ch);
        return R.lp;
    case 3:  // LP1
        return first_.run(S(x), ch);
    case 4:  // BP2
        R.tick(S(x), ch);
        return R.k * R.bp;
    case 5:  // BP4
        F.tick(S(x), ch);
        R.tick(S(F.k * F.bp), ch);
        return R.k * R.bp;
    case 6:  // HP2_LP1
        R.tick(S(first_.run(x, ch)), ch);
        return R.hp;
    case 7: {  // HP3_LP1
        float const low = second_.run(x, ch);
        R.tick(S(low - first_.run(low, ch)), ch);
        return R.hp;
    }
    case 8:  // HP4
        F.tick(S(x), ch);
        R.tick(S(F.hp), ch);
        return R.hp;
    case 9:  // HP3
        R.tick(S(x - first_.run(x, ch)), ch);
        return R.hp;
    case 10:  // HP2
        R.tick(S(x), ch);
        return R.hp;
    case 11: {  // HP1
        float const u = S(x);
        return u - first_.run(u, ch);
    }
    case 12:  // BR2
        return notch(S(x));
    case 13: {  // BR4
        float const once = S(x);
        F.tick(S(once), ch);
        // The second notch hears the first saturated once, as does its dry term.
        float const first = S(once - F.k * F.bp);
        R.tick(first, ch);
        return first - R.k * R.bp;
    }
    case 14:  // BR2_LP1
        return first_.run(notch(S(x)), ch);
    case 15:  // BR2_LP2
        F.tick(S(notch(S(x))), ch);
        return F.lp;
    case 16:  // HP1_BR2
        return notch(S(x - first_.run(x, ch)));
    case 17:  // BP2_BR2
        F.tick(S(x), ch);
        return notch(S(F.k * F.bp));
    case 18:  // HP1_LP2
        R.tick(S(x - first_.run(x, ch)), ch);
        return R.lp;
    case 19: {  // HP1_LP3
        float const high = x - first_.run(x, ch);
        R.tick(S(second_.run(high, ch)), ch);
        return R.lp;
    }
    case 20:  // AP3
        return allPass(x, 2.0f * first_.run(x, ch) - x);
    case 21:  // AP3_LP1
        return second_.run(allPass(x, 2.0f * first_.run(x, ch) - x), ch);
    default: {  // HP1_AP3
        float const high = x - first_.run(x, ch);
        return allPass(high, 2.0f * second_.run(high, ch) - high);
    }
    }
}

template <bool Vcf>
void StockFilter::run(float* io, int n, int ch) {
    for (int i = 0; i < n; ++i)
        io[i] = output_ * filter<Vcf>(saturate(io[i], ch), ch);
}

void StockFilter::process(float* L, float* R, int n, Ctx const&) {
    if (n < 1)
        return;
    if (vcf_) {
        run<true>(L, n, 0);
        run<true>(R, n, 1);
    } else {
        run<false>(L, n, 0);
        run<false>(R, n, 1);
    }
}

void StockFilter::draw(View& v) {
    if (!v.fns)
        return;
    v.title("O2 Filter");
    page::box(v, 4, 28, 108, 33, kCutoff, "CUTOFF", false);
    page::box(v, 4, 61, 108, 33, kResonance, "", false);
    page::box(v, 4, 94, 108, 33, kType, "TYPE", false);
    page::box(v, 4, 127, 108, 33, kOutput, "OUTPUT", false);
    int const type = stock::listIndex(v.value(kType), 23);
    float const cutoff = v.value(kCutoff), resonance = v.value(kResonance), output = v.value(kOutput);
    page::curve(v, 118, 29, 198, 64,
                [=](float hz) { return responseDb(type, cutoff, resonance, output, hz); }, -36, 24);
    page::field(v, 118, 94, 99, 33, kSatType, "SAT TYPE", false);
    page::field(v, 217, 94, 99, 33, kSatDrive, "SAT DRIVE", false);
    page::field(v, 118, 127, 99, 33, kMode, "MODE", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_filter() {
    using namespace orvl::fx;
    using F = StockFilter;
    static EffectDef const def = stock::effectDef(
        "orvelin.stock.filter", "O2 Filter", "filter", 490,
        {stock::pList("FILTER MODE", 0.0f, {"DCF", "VCF"}), stock::pList("FILTER TYPE", 0.0f, kFilterTypes),
         stock::pList("SAT TYPE", 1.0f, kFilterEffectModes),
         o2filt::pDriveDb("SAT DRIVE", 0.0f, 12.0f),
         stock::pHz("CUTOFF FREQ", 1.0f, 55.0f, 20000.0f),
         withText(stock::pPct("RESONANCE", 0.1f), qText),
         o2filt::pSquaredLevel("OUTPUT GAIN", 1.0f)},
        dsp<StockFilter>(), {{"Filter", {F::kCutoff, F::kResonance, F::kType, F::kSatType, F::kSatDrive, F::kMode, F::kOutput}}},
        {F::kCutoff, F::kResonance, F::kType, F::kOutput, F::kSatType, F::kSatDrive, F::kMode}, [](float const* v) {
            return kFilterTypes[static_cast<std::size_t>(stock::listIndex(v[F::kType], 23))] + " " +
                   stock::hzText(F::cutoffHz(v[F::kCutoff]));
        });
    return def;
}
