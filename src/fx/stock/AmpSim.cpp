/*
 * Runs a signal through a treble boost, a biased clipper, a tone stack and a cabinet filter, and
 * describes the effect to the host program. set turns the parameters into gains and filters, and
 * process applies them frame by frame through channel. Cabinet changes go through switchTo, called
 * from set when no fade runs and otherwise from process once the running fade has ended. The page
 * builds its own filters from the displayed values, apart from those that process audio.
 */
#include "fx/stock/AmpSim.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/Cookbook.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

using acvdrive::designBiquad;

struct CabinetRow {
    float highPassHz, lowPassHz, peakHz, peakQ, peakDb;
};
// Models 1 .. 10 of kAmpCabinets ("D.I." is none).
constexpr CabinetRow kCabinets[10] = {
    {90, 5000, 2200, 1.2f, 4},  {200, 3500, 1500, 1.5f, 5}, {100, 4500, 2000, 1.0f, 3}, {110, 5000, 2500, 1.2f, 3},
    {85, 4800, 1600, 1.0f, 2},  {95, 5500, 3000, 1.4f, 3},  {75, 4500, 110, 1.2f, 3},   {45, 3000, 90, 1.0f, 3},
    {50, 4000, 2500, 1.5f, 2},  {400, 3000, 1200, 2.0f, 6},
};

// Dividing by 40 yields the square root of the amplitude ratio, the form in which the shelves and
// peaks get their gain here: 12 dB gives about 2, not 4.
float gainFactor(float db) { return std::pow(10.0f, db / 40.0f); }
float toneDb(float v) { return v * 24.0f - 12.0f; }

std::string toneText(float v) { return o2::gainText(std::fma(v, 24.0f, -12.0f)); }
std::string driveText(float v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v * 11.0f));
    return buf;
}

}  // namespace

void StockAmpSim::Cabinet::clear() {
    hp.clear();
    lp1.clear();
    lp2.clear();
    peak.clear();
}

// A model outside 1 .. 10 leaves the old coefficients in place, so callers must also set active to
// false for model 0, as switchTo and responseOf do.
void StockAmpSim::Cabinet::design(int model, float rate) {
    if (model < 1 || model > 10)
        return;
    CabinetRow const& c = kCabinets[model - 1];
    designBiquad(hp, acvdrive::kHighPass, c.highPassHz, 0.7071f, 1.0f, rate);
    // Q 0.5412 and 1.3066 in series: a fourth-order Butterworth.
    designBiquad(lp1, acvdrive::kLowPass, c.lowPassHz, 0.5412f, 1.0f, rate);
    designBiquad(lp2, acvdrive::kLowPass, c.lowPassHz, 1.3066f, 1.0f, rate);
    designBiquad(peak, acvdrive::kPeak, c.peakHz, c.peakQ, gainFactor(c.peakDb), rate);
}

void StockAmpSim::Tone::design(float const* values, float rate) {
    designBiquad(top, acvdrive::kHighShelf, 1500.0f, 0.7071f, gainFactor(values[kTopBoost] * 12.0f), rate);
    designBiquad(bass, acvdrive::kLowShelf, 120.0f, 0.7071f, gainFactor(toneDb(values[kBass])), rate);
    // The sweep is logarithmic: 0 gives 250 Hz, 0.5 gives 1000 Hz and 1 gives 4000 Hz.
    designBiquad(mid, acvdrive::kPeak, 250.0f * std::pow(16.0f, values[kMidFreq]), 0.9f,
                 gainFactor(toneDb(values[kMid])), rate);
    designBiquad(treble, acvdrive::kHighShelf, 3200.0f, 0.7071f, gainFactor(toneDb(values[kTreble])), rate);
}

void StockAmpSim::Tone::clear() {
    top.clear();
    bass.clear();
    mid.clear();
    treble.clear();
}

float StockAmpSim::shape(float x, float soft) {
    float const hard = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
    return hard + soft * (stock::padeTanh(x) - hard);
}

int StockAmpSim::modelOf(float v) { return stock::listIndex(v, 11); }

// The value passes through the 0 .. 11 scale that driveText shows, with its rounding: 0.5 becomes
// 5.5 and then 22.5 dB.
float StockAmpSim::driveDb(float v) { return std::fma(v, 11.0f, 0.0f) / 11.0f * 45.0f; }

// The filters run in series, so their dB levels add. The rate given here has to match the one
// responseOf designs for.
float StockAmpSim::Response::db(float hz) const {
    double db = 0.0;
    for (stock::Biquad const* b : {&tone.top, &tone.bass, &tone.mid, &tone.treble})
        db += stock::cookbook::magnitudeDb(*b, hz, 44100.0);
    if (cabinet.active)
        for (stock::Biquad const* b : {&cabinet.hp, &cabinet.lp1, &cabinet.lp2, &cabinet.peak})
            db += stock::cookbook::magnitudeDb(*b, hz, 44100.0);
    return static_cast<float>(db);
}

StockAmpSim::Response StockAmpSim::responseOf(float const* values) {
    Response r;
    r.tone.design(values, 44100.0f);
    int const m = modelOf(values[kCabModel]);
    r.cabinet.active = m > 0;
    r.cabinet.design(m, 44100.0f);
    return r;
}

void StockAmpSim::prepare(float sr) {
    rate_ = sr;
    over_[0].clear();
    over_[1].clear();
    dc_.clear();
    dc_.tune(sr);
    tone_.clear();
    cabinet_.clear();
    outgoing_.clear();
    // With no current model, the next set installs its cabinet at once, without a fade.
    current_ = -1;
    fade_ = 0;
    pending_ = -1;
    int const length = static_cast<int>(sr * 0.01f);
    // At least one frame, since process divides by this length.
    fadeLength_ = length > 1 ? length : 1;
}

void StockAmpSim::switchTo(int m) {
    if (current_ != -1) {
        // The copy takes the filter states along with the coefficients, so the old cabinet goes on
        // ringing through the fade while the new one starts from cleared states.
        outgoing_ = cabinet_;
        fade_ = fadeLength_;
    }
    cabinet_.clear();
    cabinet_.active = m > 0;
    current_ = m;
    pending_ = -1;
    cabinet_.design(m, rate_);
}

void StockAmpSim::set(float const* p, Ctx const&) {
    float const db = driveDb(p[kDrive]);
    drive_ = std::pow(10.0f, db / 20.0f);
    soft_ = p[kSoftClip];
    bias_ = p[kBias] * 0.5f;
    // Needs the new bias_ and soft_. Subtracting the clipper's output for bias alone makes a zero
    // input come out as zero.
    offset_ = shape(bias_, soft_);
    tone_.design(p, rate_);
    int const m = modelOf(p[kCabModel]);
    // Going back to the model in use cancels a waiting switch. During a fade only the latest
    // request is kept: choosing 7 and then 8 while 5 fades in leads straight from 5 to 8.
    if (m == current_)
        pending_ = -1;
    else if (fade_ == 0)
        switchTo(m);
    else
        pending_ = m;
    // Makes up for part of the drive: at 45 dB the output drops by 6.75 dB, at 22.5 dB by 3.375
    // dB, on top of the -12 .. 12 dB of OUTPUT.
    output_ = std::pow(10.0f, (p[kOutput] * 24.0f - 12.0f - 0.15f * db) / 20.0f);
    stereo_ = stock::listIndex(p[kMode], 2) > 0;
}

// c is the outgoing cabinet's share, 1 for the old sound alone and 0 for the new. Both cabinets
// filter the same tone stack output, so only their own responses differ during the fade.
float StockAmpSim::channel(float x, int ch, float c) {
    float const u = tone_.top.run(x, ch) * drive_;
    float const y = over_[ch].run(u, [this](float e) { return shape(e + bias_, soft_) - offset_; });
    float const t = tone_.treble.run(tone_.mid.run(tone_.bass.run(dc_.run(y, ch), ch), ch), ch);
    float const fresh = cabinet_.active ? cabinet_.run(t, ch) : t;
    float out = fresh;
    if (c > 0.0f) {
        float const old = outgoing_.active ? outgoing_.run(t, ch) : t;
        out = fresh + c * (old - fresh);
    }
    return out * output_;
}

void StockAmpSim::process(float* L, float* R, int n, Ctx const&) {
    for (int i = 0; i < n; ++i) {
        // Checked on each frame, so a waiting model follows as soon as the fade ends, even within
        // a block and without another set.
        if (fade_ == 0 && pending_ != -1)
            switchTo(pending_);
        float c = 0.0f;
        if (fade_ > 0) {
            // Worked out once per frame so both channels share it; with length 441 it falls from 1
            // to 1/441, and the frame after that has the new cabinet alone.
            c = static_cast<float>(fade_) / static_cast<float>(fadeLength_);
            --fade_;
        }
        if (stereo_) {
            L[i] = channel(L[i], 0, c);
            R[i] = channel(R[i], 1, c);
        } else {
            L[i] = R[i] = channel((L[i] + R[i]) / 2.0f, 0, c);
        }
    }
}

void StockAmpSim::draw(View& v) {
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = v.value(i);
    v.title("O2 Amp Sim");
    page::box(v, 4, 28, 108, 33, kCabModel, "", false);
    page::box(v, 4, 61, 108, 33, kDrive, "", false);
    page::box(v, 4, 94, 108, 33, kMode, "", false);
    page::box(v, 4, 127, 108, 33, kOutput, "", false);
    if (v.fns) {
        Response const r = responseOf(values);
        page::curve(v, 118, 29, 97, 31, [&r](float hz) { return r.db(hz); }, -36, 24);
    }
    page::field(v, 118, 61, 99, 33, kSoftClip, "", false);
    page::field(v, 118, 94, 99, 33, kTopBoost, "", false);
    page::field(v, 118, 127, 99, 33, kBias, "", false);
    page::field(v, 217, 28, 99, 33, kBass, "", false);
    page::field(v, 217, 61, 99, 33, kMid, "", false);
    page::field(v, 217, 94, 99, 33, kMidFreq, "", false);
    page::field(v, 217, 127, 99, 33, kTreble, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_amp_sim() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::pPct;
        // The order must match the Param enum, since set reads p[kDrive] and the rest by position.
        // The default 0.1 for CAB MODEL selects model 1.
        std::vector<ParamDef> params{
            o2::row("DRIVE", 0.0f, driveText),
            pPct("SOFT CLIP", 0.0f),
            pPct("TOP BOOST", 0.0f),
            pPct("BIAS", 0.0f),
            o2::row("BASS", 0.5f, toneText),
            o2::row("MID", 0.5f, toneText),
            stock::pHz("MID FREQ", 0.5f, 250.0f, 4000.0f),
            o2::row("TREBLE", 0.5f, toneText),
            o2::row("OUTPUT", 0.5f, toneText),
            stock::pList("CAB MODEL", 0.1f, kAmpCabinets),
            stock::pList("MODE", 1.0f, {"Mono", "Stereo"}),
        };
        // The numbers in the page lists, v[9] and the cursor are positions in params, so moving a
        // row means renumbering them all.
        EffectDef d = acvdrive::distortionDef(
            "orvelin.stock.amp-sim", "O2 Amp Sim", 460, std::move(params), dsp<StockAmpSim>(),
            {{"Amp Sim", {9, 0, 1, 4, 5, 7, 8, 6}}, {"Amp", {2, 3, 10}}},
            [](float const* v) { return kAmpCabinets[static_cast<std::size_t>(StockAmpSim::modelOf(v[9]))]; });
        d.cursor = {9, 0, 10, 8, 1, 2, 3, 4, 5, 6, 7};
        return d;
    }();
    return &def;
}
