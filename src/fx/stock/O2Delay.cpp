/*
 * Runs a stereo delay with filtered feedback and draws its echoes. set turns the controls into a
 * target delay per side, filter designs and gains; process glides towards those targets, reads
 * both lines, feeds the filtered taps back and mixes. secondsOf and sidesOf serve both set and
 * draw, so the picture follows the same time law as the sound. prepare must come before set, which
 * uses the rate and the line length.
 */
#include "fx/stock/O2Delay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/DelayPages.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// Has to equal the entries of kBeats and of the division names, because one index picks from both.
constexpr int kNotes = 20;

bool synced(float const* values) { return values[StockDelay::kSync] > 0.5f; }

// The delay in seconds: a note value of the tempo (20 bpm at least) while
// SYNC is on, else TIME's milliseconds.
float secondsOf(float const* values, double tempo) {
    if (synced(values)) {
        // The 20 bpm floor avoids a division by zero and limits a beat to 3 s. Eight beats would
        // then be 24 s, which set cuts to the line's length.
        auto const beat = static_cast<float>(60.0 / std::max(tempo, 20.0));
        return beat * StockDelay::kBeats[stock::listIndex(values[StockDelay::kTime], kNotes)];
    }
    return StockDelay::ms(values[StockDelay::kTime]) / 1000.0f;
}

// The share of the delay each side plays at an L/R RATIO: one side down to
// about half.
void sidesOf(float ratio, float& left, float& right) {
    // Between 0.495 and 0.505 both sides keep the full delay. The slope 1.0101 makes the share
    // reach 1 just at the edge of that band: 1.0101 * 0.495 + 0.5 = 1.0. At ratio 0 the left side
    // plays 0.5 of the delay.
    left = right = 1.0f;
    if (ratio < 0.495f)
        left = 1.0101f * ratio + 0.5f;
    else if (ratio > 0.505f)
        right = 1.5f - 1.0101f * ratio;
}

}  // namespace

// Works out (3999 * time^2 + 1) / 2, which gives short times more of the control's travel: 0 gives
// 0.5 ms, 0.5 about 500 ms and 1 gives 2000 ms.
float StockDelay::ms(float time) { return std::fma(time * 3999.0f, time, 1.0f) * 0.5f; }

std::string StockDelay::timeText(float const* values) {
    if (synced(values))
        return kStockDelayDivisions[static_cast<std::size_t>(stock::listIndex(values[kTime], kNotes))];
    return stock::msText(ms(values[kTime]));
}

std::string StockDelay::ratioText(float ratio) {
    // Ratios within 0.01 of the centre read as even; 0.25 reads "75:100" and 0.75 reads "100:75".
    if (std::fabs(ratio - 0.5f) <= 0.01f)
        return "100:100";
    char buf[24];
    if (ratio <= 0.5f)
        std::snprintf(buf, sizeof buf, "%ld:100", std::lround(100.0f * ratio + 50.0f));
    else
        std::snprintf(buf, sizeof buf, "100:%ld", std::lround(150.0f - 100.0f * ratio));
    return buf;
}

void StockDelay::prepare(float rate) {
    rate_ = rate;
    // Room for 10.1 s per side, a little over the 10 s at which draw caps the time.
    auto const length = static_cast<std::size_t>(std::max(rate * 10.1f, 4.0f));
    for (int side = 0; side < 2; ++side) {
        line_[side].prepare(length);
        delay_[side].restart();
        // As a one-pole step per sample this is a time constant of 1/24 s, about 42 ms, at
        // whatever rate.
        delay_[side].coef = 1.0 - std::exp(-24.0 / std::max(static_cast<double>(rate), 1.0));
    }
    highPass_.clear();
    damping_.clear();
    peak_.clear();
}

void StockDelay::set(float const* values, Ctx const& ctx) {
    tempo_.store(static_cast<float>(ctx.bpm), std::memory_order_release);
    float const b = rate_ * secondsOf(values, ctx.bpm);
    float shareL, shareR;
    sidesOf(values[kRatio], shareL, shareR);
    // Keeps the longest read four samples short of the line's size; the lower bound of 2 below
    // keeps the shortest read off the newest samples. At 48 kHz, 120 bpm, one beat and ratio 0.25,
    // the left target is 0.7525 * 24000, about 18060 samples.
    float const top = static_cast<float>(line_[0].size()) - 4.0f;
    float const targets[2] = {std::min(std::max(shareL * b, 2.0f), top), std::min(std::max(shareR * b, 2.0f), top)};
    for (int side = 0; side < 2; ++side)
        delay_[side].aim(targets[side]);
    feedback_ = values[kFeedback];

    acvdrive::designBiquad(damping_, acvdrive::kLowPass, 1000.0f * std::pow(20.0f, values[kDamp]), 0.7071f, 1.0f,
                           rate_);
    acvdrive::designBiquad(highPass_, acvdrive::kHighPass, 20.0f * std::pow(50.0f, values[kHpf]), 0.7071f, 1.0f,
                           rate_);
    float const q = values[kReso];
    // The boost is 1 + 3q^2, and dividing its decibels by 40 rather than 20 yields the square
    // root. Full RESO is a boost of 4 (12 dB) and passes 2; zero RESO passes 1.
    float const gain = std::pow(10.0f, 20.0f * std::log10(1.0f + 3.0f * q * q) / 40.0f);
    acvdrive::designBiquad(peak_, acvdrive::kPeak, 100.0f * std::pow(100.0f, values[kResoFreq]), 2.0f, gain, rate_);

    width_ = values[kWidth];
    tail_ = std::max(targets[0], targets[1]) / rate_ + 0.25f;
    mix_ = values[kMix];
}

void StockDelay::process(float* left, float* right, int frames, Ctx const&) {
    float* io[2] = {left, right};
    for (int f = 0; f < frames; ++f) {
        float tap[2];
        for (int c = 0; c < 2; ++c)
            tap[c] = line_[c].read(static_cast<float>(delay_[c].step()));
        for (int c = 0; c < 2; ++c) {
            // The filters sit in the feedback path only, so the first echo is unfiltered and each
            // repeat passes them once more. The channel index selects the filter state, which the
            // two sides must not share.
            float const y = peak_.run(damping_.run(highPass_.run(tap[c], c), c), c);
            // tanh holds the returned signal within -1 to 1, so high FEEDBACK with a resonant peak
            // cannot grow without end. The input is added outside that bound.
            line_[c].write(io[c][f] + std::tanh(feedback_ * y));
        }
        // Width 1 gives back the two taps unchanged, and width 0 puts their average on both sides.
        float const mid = (tap[0] + tap[1]) * 0.5f, side = (tap[0] - tap[1]) * 0.5f;
        float const wet[2] = {mid + width_ * side, mid - width_ * side};
        for (int c = 0; c < 2; ++c)
            io[c][f] = (1.0f - mix_) * io[c][f] + mix_ * wet[c];
    }
}

void StockDelay::draw(View& view) {
    if (!view.fns)
        return;
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = view.value(i);
    double const tempo = tempo_.load(std::memory_order_acquire);
    float const s = std::min(secondsOf(values, tempo), 10.0f);
    view.title("O2 Delay", synced(values) ? o2::delayText(s) : std::string());

    int const boxes[4] = {kTime, kSync, kFeedback, kMix};
    for (int i = 0; i < 4; ++i)
        page::box(view, 4, 28.0f + 33.0f * static_cast<float>(i), 108, 33, boxes[i], "", false);

    float shareL, shareR;
    sidesOf(values[kRatio], shareL, shareR);
    float const tl = shareL * s, tr = shareR * s;
    auto const beat = static_cast<float>(60.0 / std::max(tempo, 20.0));
    // Shows about four and a half echoes of the slower side, but no less than 4 beats and no more
    // than 16. At 120 bpm with a 0.5 s delay the span is 2.25 s.
    float const span = std::clamp(4.5f * std::max(tl, tr), 4.0f * beat, 16.0f * beat);
    o2::echoStrip(view, beat, span);
    float w = values[kMix];
    std::uint32_t const accent = view.color("accent");
    // Stops once a bar would be under one unit high; MIX 0.5 and FEEDBACK 0.4 give 7.5, 3 and 1.2,
    // so three echoes. The count of 63 ends the loop when FEEDBACK is 1 and the bars never shrink.
    for (int j = 1; j <= 63 && !(15.0f * w < 1.0f); ++j) {
        float const height = 15.0f * w;
        std::uint32_t const colour = page::scaledAlpha(accent, std::clamp(0.4f + 0.6f * w, 0.0f, 1.0f));
        auto const n = static_cast<float>(j);
        if (n * tl < span)
            view.fill(o2::stripX(n * tl, span) - 1.5f, 46.0f - height, 3, height, colour);
        if (n * tr < span)
            view.fill(o2::stripX(n * tr, span) - 1.5f, 46.0f, 3, height, colour);
        w *= values[kFeedback];
    }
    o2::stripFrame(view);

    page::field(view, 118, 64, 99, 32, kRatio, "RATIO", false);
    page::field(view, 118, 96, 99, 32, kHpf, "", false);
    page::field(view, 118, 128, 99, 32, kWidth, "", false);
    page::field(view, 217, 64, 99, 32, kDamp, "DAMP", false);
    page::field(view, 217, 96, 99, 32, kReso, "RESO", false);
    page::field(view, 217, 128, 99, 32, kResoFreq, "RESO FREQ", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_delay() {
    using namespace orvl::fx;
    static EffectDef const d = [] {
        using namespace stock;
        EffectDef def;
        def.id = "orvelin.stock.delay";
        def.name = "O2 Delay";
        def.feature = "delay";
        def.order = 300;
        ParamDef time = pPct("TIME", 0.44f);
        // A format sees only its own value and so can only give milliseconds; textWith below gets
        // all the values and can name the note while SYNC is on.
        time.format = [](float v) { return msText(StockDelay::ms(v)); };
        time.smooth = false;
        ParamDef ratio = pPct("L/R RATIO", 0.5f);
        ratio.format = StockDelay::ratioText;
        // The rows must stay in the order of Param, since set and draw index the values by it.
        def.params = {std::move(time),
                      pOnOff("SYNC", 1.0f),
                      std::move(ratio),
                      pPct("FEEDBACK", 0.4f),
                      pHz("FDBK DAMP", 1.0f, 1000.0f, 20000.0f),
                      pPct("FDBK RESO", 0.0f),
                      pHz("RESO FREQ", 0.5f, 100.0f, 10000.0f),
                      pHz("HPF", 0.0f, 20.0f, 1000.0f),
                      pPct("WIDTH", 1.0f),
                      pPct("MIX", 0.5f)};
        def.make = dsp<StockDelay>();
        def.summary = StockDelay::timeText;
        def.textWith = [](std::uint32_t index, float const* values) {
            return index == StockDelay::kTime ? StockDelay::timeText(values) : std::string();
        };
        def.pages = {{"Delay", {0, 3, 9, 1, 4, 8, 2, 7}}, {"Feedback", {5, 6}}};
        def.cursor = {0, 1, 3, 9, 2, 7, 8, 4, 5, 6};
        def.busParam = -1;
        return def;
    }();
    return &d;
}
