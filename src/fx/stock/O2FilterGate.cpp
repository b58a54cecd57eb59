#include "fx/stock/O2FilterGate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

constexpr float kStepQuarters[15] = {3.0f,  1.5f,       0.75f,      0.375f,     0.1875f,     2.0f,       1.0f,        0.5f,
                                     0.25f, 0.125f,     1.3333334f, 0.6666667f, 0.33333334f, 0.16666667f, 0.083333336f};
constexpr int kLfoSteps[21] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256};

std::int64_t wrapped(std::int64_t n, std::int64_t m) { return ((n % m) + m) % m; }

float swingOf(float v) { return (v * 16.667f + 50.0f) / 100.0f; }

std::vector<std::string> patternNumbers() {
    std::vector<std::string> out;
    for (int i = 1; i <= 32; ++i)
        out.push_back(std::to_string(i));
    return out;
}

}  // namespace

char const* const StockFilterGate::kPatterns[32] = {
    "xxxxxxxxxxxxxxxx", "x.x.x.x.x.x.x.x.", ".x.x.x.x.x.x.x.x", "x...x...x...x...", "xxx.xxx.xxx.xxx.",
    "xx..xx..xx..xx..", "x.xxx.xxx.xxx.xx", "x..x..x.x..x..x.", "x.x..x.x.x..x.x.", "xxx.xx.xxxx.xx.x",
    "x..xx..xx..xx..x", "xx.x.xx.xx.x.xx.", "x.xx.xx.x.xx.xx.", "xxxx....xxxx....", "xxxxxxxx........",
    "x.......x.......", "x.x.x.x.xxxxxxxx", "xxxxxxxxx.x.x.x.", "..x...x...x...x.", ".xx..xx..xx..xx.",
    "x..x..x..x..x..x", "x.x..x..x.x..x..", "xx.xx.xx.xx.xx.x", "x.xxx..xx.xxx..x", "xxxx.xxx.xx.x.x.",
    "x...x.x.x...x.xx", "x.x.xx.x.x.xx.x.", ".xxx.xxx.xxx.xxx", "x..xx.x..x.xx.x.", "xx..x.xxx..x.x.x",
    "x.x.x...x.x.x...", "xxx.x.x.xxx.x.x.",
};

float StockFilterGate::stepQuarters(int index) { return kStepQuarters[std::clamp(index, 0, 14)]; }

int StockFilterGate::lfoStepsOf(int index) { return kLfoSteps[std::clamp(index, 0, 20)]; }

void StockFilterGate::prepare(float sr) {
    rate_ = sr;
    current_ = 0;
    phase_ = 0.0f;
    envelope_ = 0.0f;
    counter_ = 0;
    lastStep_ = -1;
    svf_.clear();
    for (stock::OnePole& stage : phaser_)
        stage.clear();
    lastPhaser_[0] = lastPhaser_[1] = 0.0f;
    untilUpdate_ = 0;
}

void StockFilterGate::set(float const* p, Ctx const& c) {
    pattern_ = stock::listIndex(p[kPattern], 32);
    stepLength_ = stepQuarters(stock::listIndex(p[kRate], 15));
    auto const beatSeconds = static_cast<float>(60.0 / std::max(c.bpm, 20.0));
    samplesPerStep_ = std::max(beatSeconds * stepLength_ * rate_, 16.0f);
    swing_ = swingOf(p[kSwing]);
    attack_ = p[kAttack];
    hold_ = p[kHold];
    release_ = p[kRelease];
    mode_ = stock::listIndex(p[kMode], 5);
    cutoff_ = 1000.0f * std::exp2((2.0f * p[kCutoff] - 1.0f) * 5.0f);
    float const r = 2.0f * p[kResonance] - 1.0f;
    float const q = r >= 0.0f ? 0.7071f * std::pow(16.0f, r) : 0.7071f * std::exp2(r);
    damping_ = 1.0f / q;
    feedback_ = std::max(r, 0.0f) * 0.7f;
    envDepth_ = (2.0f * p[kEnvMod] - 1.0f) * 5.0f;
    lfoDepth_ = 3.0f * p[kLfoMod];
    lfoSteps_ = lfoStepsOf(stock::listIndex(p[kLfoWave], 21));
    counter_ = lfoSteps_ >= 2 ? counter_ % lfoSteps_ : 0;
    mix_ = p[kMix];
}

void StockFilterGate::renewRandom() {
    seed_ = seed_ * 1664525u + 1013904223u;
    random_ = static_cast<float>(seed_ >> 8) * (1.0f / 8388608.0f) - 1.0f;
}

void StockFilterGate::clockAt(double beat) {
    double const pos = beat / (2.0 * static_cast<double>(stepLength_));
    double const pair = std::floor(pos);
    float const f = std::clamp(static_cast<float>(pos - pair), 0.0f, 0.99999f);
    auto const first = 2 * static_cast<std::int64_t>(pair);
    std::int64_t n;
    if (f >= swing_) {
        n = first + 1;
        phase_ = (f - swing_) / (1.0f - swing_);
    } else {
        n = first;
        phase_ = f / swing_;
    }
    current_ = static_cast<int>(wrapped(n, 16));
    if (lfoSteps_ != 1) {
        counter_ = static_cast<int>(wrapped(n, lfoSteps_));
        lastStep_ = n;
    } else if (n != lastStep_) {
        lastStep_ = n;
        renewRandom();
    }
}

void StockFilterGate::updateCoefficients() {
    float lfo = random_;
    if (lfoSteps_ != 1) {
        float const cycle = (static_cast<float>(counter_) + std::min(phase_, 0.999f)) / static_cast<float>(lfoSteps_);
        lfo = -stock::parabolicSine(2.0f * cycle - 1.0f);
    }
    float const octaves = std::clamp(envDepth_ * envelope_ + lfoDepth_ * lfo, -10.0f, 10.0f);
    float const fc = std::min(std::max(cutoff_ * std::exp2(octaves), 5.0f), 0.45f * rate_);
    float const g = std::tan(stock::kPi * fc / rate_);
    glideG_ = (g - svf_.g) * 0.0625f;
    glideK_ = (damping_ - svf_.k) * 0.0625f;
    glideLeft_ = 16;
    untilUpdate_ = 15;
    if (mode_ == kPhaser)
        for (stock::OnePole& stage : phaser_)
            stage.G = g / (g + 1.0f);
}

void StockFilterGate::process(float* L, float* R, int n, Ctx const& c) {
    float* io[2] = {L, R};
    float const shortest = 0.002f * rate_;
    char const* const pattern = kPatterns[pattern_];
    for (int i = 0; i < n; ++i) {
        if (c.playing)
            clockAt(c.beatAt(i));
        if (untilUpdate_ == 0)
            updateCoefficients();
        else
            --untilUpdate_;
        if (glideLeft_ > 0) {
            --glideLeft_;
            svf_.tune(svf_.g + glideG_, svf_.k + glideK_);
        }
        float const length = 2.0f * samplesPerStep_ * (current_ % 2 == 0 ? swing_ : 1.0f - swing_);
        if (pattern[current_] == 'x' && phase_ < hold_)
            envelope_ = std::min(envelope_ + 1.0f / std::max(length * attack_, shortest), 1.0f);
        else
            envelope_ = std::max(envelope_ - 1.0f / std::max(length * release_, shortest), 0.0f);
        if (!c.playing) {
            phase_ += 1.0f / length;
            if (phase_ >= 1.0f) {
                phase_ -= 1.0f;
                current_ = (current_ + 1) % 16;
                if (lfoSteps_ == 1)
                    renewRandom();
                else
                    counter_ = (counter_ + 1) % lfoSteps_;
            }
        }
        for (int ch = 0; ch < 2; ++ch) {
            float const dry = io[ch][i];
            float const x = envelope_ * dry;
            float y = x;
            switch (mode_) {
            case kLowPass:
                svf_.tick(x, ch);
                y = svf_.lp;
                break;
            case kBandPass:
                svf_.tick(x, ch);
                y = svf_.k * svf_.bp;
                break;
            case kHighPass:
                svf_.tick(x, ch);
                y = svf_.hp;
                break;
            case kPhaser: {
                float u = x + feedback_ * lastPhaser_[ch];
                for (stock::OnePole& stage : phaser_)
                    u = 2.0f * stage.run(u, ch) - u;
                lastPhaser_[ch] = u;
                y = (x + u) * 0.5f;
                break;
            }
            default:
                break;
            }
            io[ch][i] = dry + mix_ * (y - dry);
        }
    }
    display_.store(c.playing ? current_ + 1 : 0, std::memory_order_relaxed);
}

void StockFilterGate::steps(View const& view, float const* values, float x, float y, float w, float h) const {
    if (!view.fns)
        return;
    view.fill(x, y, w, h, view.color("inset"));
    float const pair = w / 8.0f;
    float const s = swingOf(values[kSwing]);
    float edges[17];
    edges[0] = x;
    for (int j = 0; j < 8; ++j) {
        edges[2 * j + 1] = edges[2 * j] + pair * s;
        edges[2 * j + 2] = edges[2 * j + 1] + pair * (1.0f - s);
    }
    char const* const pattern = kPatterns[stock::listIndex(values[kPattern], 32)];
    int const current = displayStep() - 1;
    std::uint32_t const accent = view.color("accent"), dim = view.color("text-dim"), line = view.color("line");
    for (int k = 0; k < 16; ++k) {
        bool const open = pattern[k] == 'x';
        if (open)
            view.fill(edges[k], y, edges[k + 1] - edges[k], h, page::scaledAlpha(accent, k == current ? 0.55 : 0.22));
        else if (k == current)
            view.fill(edges[k], y, edges[k + 1] - edges[k], h, page::scaledAlpha(dim, 0.4));
        if (k > 0)
            view.line(edges[k], y, edges[k], y + h, k % 4 == 0 ? dim : line, 1);
    }

    // Two passes of 8 sub-steps a step: the first settles the envelope, the
    // second is drawn.
    float const rise = values[kAttack] < 0.001f ? 124.99999f : 1.0f / (8.0f * values[kAttack]);
    float const fall = values[kRelease] < 0.001f ? 124.99999f : 1.0f / (8.0f * values[kRelease]);
    float const hold = values[kHold];
    auto const yOf = [y, h](float e) { return y + 3.0f + (h - 6.0f) * (1.0f - e); };
    std::vector<float> xy;
    xy.reserve(2 * 129);
    float env = 0.0f;
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 16; ++k) {
            for (int j = 0; j < 8; ++j) {
                if (pattern[k] == 'x' && hold > (static_cast<float>(j) + 0.5f) / 8.0f)
                    env = std::min(env + rise, 1.0f);
                else
                    env = std::max(env - fall, 0.0f);
                if (pass == 0)
                    continue;
                if (xy.empty()) {
                    xy.push_back(x);
                    xy.push_back(yOf(env));
                }
                xy.push_back(edges[k] + static_cast<float>(j + 1) / 8.0f * (edges[k + 1] - edges[k]));
                xy.push_back(yOf(env));
            }
        }
    }
    view.poly(xy.data(), static_cast<int>(xy.size() / 2), accent, 2);
    view.stroke(x, y, w, h, line, 1);
}

void StockFilterGate::draw(View& v) {
    if (!v.fns)
        return;
    v.title("O2 Filter Gate");
    int const boxes[] = {kPattern, kRate, kSwing, kMix};
    for (int i = 0; i < 4; ++i)
        page::box(v, 4, 28.0f + 33.0f * static_cast<float>(i), 124, 33, boxes[i], "", false);
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = v.value(i);
    if (v.section == 0) {
        steps(v, values, 134, 29, 182, 64);
        page::field(v, 134, 94, 91, 33, kAttack, "", false);
        page::field(v, 225, 94, 91, 33, kHold, "", false);
        page::field(v, 134, 127, 91, 33, kRelease, "", false);
        return;
    }
    steps(v, values, 134, 29, 182, 31);
    page::field(v, 134, 61, 91, 33, kMode, "MODE", false);
    page::field(v, 134, 94, 91, 33, kCutoff, "", false);
    page::field(v, 134, 127, 91, 33, kResonance, "RESO", false);
    page::field(v, 225, 61, 91, 33, kLfoWave, "", false);
    page::field(v, 225, 94, 91, 33, kEnvMod, "ENV", false);
    page::field(v, 225, 127, 91, 33, kLfoMod, "LFO", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_filter_gate() {
    using namespace orvl::fx;
    using G = StockFilterGate;
    static EffectDef const def = stock::effectDef(
        "orvelin.stock.filter-gate", "O2 Filter Gate", "filter", 500,
        {stock::pList("PATTERN", 0.0f, patternNumbers()), stock::pList("RATE", 0.58f, kGateNoteValues),
         withText(stock::pPct("SWING", 0.0f),
                  [](float v) {
                      char buf[16];
                      std::snprintf(buf, sizeof buf, "%.0f%%", v * 16.667f + 50.0f);
                      return std::string(buf);
                  }),
         stock::pPct("ATTACK", 0.25f), stock::pPct("HOLD", 0.5f), stock::pPct("RELEASE", 0.25f),
         stock::pList("FILTER MODE", 0.25f, kGateFilterModes), stock::pBiPct("CUTOFF", 0.5f),
         stock::pBiPct("RESONANCE", 0.5f), stock::pBiPct("ENV MOD", 0.5f), stock::pPct("LFO MOD", 0.0f),
         stock::pList("LFO WAVE", 0.0f, kGateStepChoices), stock::pPct("MIX", 1.0f)},
        dsp<StockFilterGate>(),
        {{"Gate", {G::kPattern, G::kRate, G::kMix, G::kAttack, G::kHold, G::kRelease, G::kSwing}},
         {"Filter", {G::kMode, G::kCutoff, G::kResonance, G::kLfoWave, G::kEnvMod, G::kLfoMod}}},
        {G::kPattern, G::kRate, G::kSwing, G::kMix, G::kAttack, G::kHold, G::kRelease, G::kMode, G::kCutoff,
         G::kResonance, G::kLfoWave, G::kEnvMod, G::kLfoMod},
        [](float const* v) {
            return std::to_string(stock::listIndex(v[G::kPattern], 32) + 1) + " " +
                   kGateNoteValues[static_cast<std::size_t>(stock::listIndex(v[G::kRate], 15))];
        });
    return def;
}
