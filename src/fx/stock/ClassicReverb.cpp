/*
 * Runs a stereo reverb and describes it to the host as seven effects that differ in room, gate,
 * defaults and lowest pre-delay. prepare turns the room's milliseconds into sample lengths and
 * resets the state, set turns parameter steps into gains and targets, and process glides towards
 * those targets while it filters, delays and recirculates the sound. prepare must come before set,
 * because the loop gains and filter coefficients rest on its rate and line lengths. The drawing
 * code works from the view's values and the fixed room, not from the running state.
 */
#include "fx/stock/ClassicReverb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <utility>

#include "fx/Entries.h"
#include "fx/stock/ClassicDelay.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx::acvverb {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// The whole step 0 .. 100 of every parameter but PRE-DELAY.
int stepOf(float v) { return acvdrive::acvValue(v, 0, 100); }

// Fewer decimals as the time grows: 0.3 gives "0.30 s", 2.5 gives "2.5 s" and 15 gives "15 s".
std::string decayText(float rt) {
    char buf[16];
    std::snprintf(buf, sizeof buf, rt < 1.0f ? "%.2f s" : rt < 10.0f ? "%.1f s" : "%.0f s", rt);
    return buf;
}

}  // namespace

int AcvReverb::preStep(float v) const { return acvdrive::acvValue(v, preMin_, 100); }

// Geometric interpolation, so equal steps multiply the time by equal factors. A room of 0.3 to 8 s
// gives about 1.55 s at step 50, not the arithmetic middle of 4.15 s. minDecay must stay above
// zero.
float AcvReverb::decayAt(int step) const {
    return room_.minDecay * std::pow(room_.maxDecay / room_.minDecay, static_cast<float>(step) / 100.0f);
}

void AcvReverb::prepare(float rate) {
    rate_ = rate;
    // The furthest read is the full 100 ms of PRE-DELAY plus the whole early span; the extra 10 ms
    // is headroom. A 70 ms span at 44.1 kHz needs 180 ms, about 7938 samples.
    auto const preLength = static_cast<std::size_t>(std::max((room_.earlyMs + 100.0f + 10.0f) * rate / 1000.0f, 4.0f));
    pre_[0].prepare(preLength);
    pre_[1].prepare(preLength);
    float const pi = std::numbers::pi_v<float>;
    for (int j = 0; j < 8; ++j) {
        lineLen_[j] = kLineMs[room_.lineSet][j] / 1000.0f * room_.size * rate;
        // The modulated read reaches up to the modulation depth beyond the nominal length, so the
        // buffer holds both plus 8 samples of margin.
        auto const lineLength = static_cast<std::size_t>(lineLen_[j] + room_.modMs / 1000.0f * rate) + 8;
        net_[j].prepare(std::max<std::size_t>(lineLength, 4));
        auto const apLength = static_cast<std::size_t>(std::max(kApMs[j] / 1000.0f * room_.size * rate, 2.0f));
        density_[j].prepare(apLength);
        // Keeps the truncated length the all-pass was prepared with, so that set's loop gain
        // counts the same number of samples.
        apLen_[j] = static_cast<float>(apLength);
        damp_[j] = 0.0f;
        auto const n = static_cast<float>(j);
        // Coefficient of the two-step sine oscillator in process. Each line runs faster than the
        // one before, up to 2.61 times modHz for the last, and starts about an eighth of a turn
        // further on, so the lines don't swing together.
        lfoStep_[j] = 2.0f * std::sin((1.0f + 0.23f * n) * room_.modHz * pi / rate);
        lfoSin_[j] = std::sin(0.785f * n);
        lfoCos_[j] = std::cos(0.785f * n);
    }
    modDepth_ = room_.modMs / 1000.0f * rate;
    // Diffusers shrink only half as much as the room and never grow past full length: size 0.36
    // gives 0.68, size 1.25 gives 1.
    float const f = 0.5f + 0.5f * std::min(room_.size, 1.0f);
    for (int j = 0; j < 4; ++j) {
        diffuser_[0][j].prepare(static_cast<std::size_t>(std::max(f * kDiffMs[j] / 1000.0f * rate, 2.0f)));
        // The right channel's diffusers are 9 % longer, so that the same input smears differently
        // on each side.
        diffuser_[1][j].prepare(static_cast<std::size_t>(std::max(f * kDiffMs[j] * 1.09f / 1000.0f * rate, 2.0f)));
    }
    float const span = room_.earlyMs / 1000.0f * rate;
    for (std::uint32_t c = 0; c < 2; ++c) {
        // A fixed seed per room and channel rebuilds the same tap pattern at every prepare. The
        // arithmetic is unsigned, so overflow simply wraps.
        stock::TapLcg lcg{static_cast<std::uint32_t>(room_.seed) * 2654435769u + 7919u * c};
        for (int k = 0; k < 12; ++k) {
            float const r = lcg.next();
            // Each tap gets its own twelfth of the span and lands at least 0.3 of the way into it,
            // so with r in 0 .. 1 the taps stay in order. Over 70 ms the first falls between about
            // 1.75 and 5.83 ms.
            float const p = (static_cast<float>(k) + 0.3f + 0.7f * r) / 12.0f;
            tapDelay_[c][k] = std::max(1.0f, span * p);
            // Later taps are quieter, down to 0.135 at the end of the span. One bit of the
            // generator's state picks the polarity.
            float const gain = (1.0f - 0.7f * p) * 0.45f;
            tapGain_[c][k] = (lcg.u & 16u) ? -gain : gain;
        }
    }
    loCut_.clear();
    lpState_[0] = lpState_[1] = 0.0f;
    smoothCoef_ = 1.0f - std::exp(-1.0f / (0.005f * rate));
    envRelease_ = std::exp(-1.0f / (0.01f * rate));
    attack_ = 1.0f - std::exp(-1.0f / (0.0005f * rate));
    // The input gate lets go more slowly than the output gate: 30 ms release after a 120 ms hold,
    // against 15 ms after 20 ms.
    release_ = 1.0f - std::exp(-1.0f / ((gate_ == GateKind::In ? 0.03f : 0.015f) * rate));
    hold_ = static_cast<std::int32_t>((gate_ == GateKind::In ? 0.12f : 0.02f) * rate);
    env_ = 0.0f;
    gateGain_ = 1.0f;
    holdLeft_ = 0;
    // No step is negative, so -1 forces the next set to recompute every cached coefficient, which
    // a new rate or new line lengths require.
    std::fill(std::begin(last_), std::end(last_), -1);
    first_ = true;
}

void AcvReverb::set(float const* values, Ctx const&) {
    // The order must match Param, since the array is indexed by it. Without a gate, values has
    // only eight entries, so the ninth must not be read.
    int const steps[9] = {stepOf(values[kDryWet]),    preStep(values[kPreDelay]), stepOf(values[kEarly]),
                          stepOf(values[kDensity]),   stepOf(values[kDiffusion]), stepOf(values[kDecay]),
                          stepOf(values[kLoCut]),     stepOf(values[kHiCut]),
                          gate_ != GateKind::None ? stepOf(values[kGate]) : 0};
    earlyTarget_ = static_cast<float>(steps[kEarly]) / 100.0f;
    preTarget_ = static_cast<float>(steps[kPreDelay]) / 1000.0f * rate_;
    mixTarget_ = static_cast<float>(steps[kDryWet]) / 100.0f;
    // The all-pass gains top out at 0.7 and 0.6; they must stay below 1 for the feedback inside
    // each all-pass to die away.
    diffGain_ = static_cast<float>(steps[kDiffusion]) * 0.7f / 100.0f;
    densGain_ = static_cast<float>(steps[kDensity]) * 0.6f / 100.0f;
    if (steps[kDecay] != last_[kDecay]) {
        rt_ = decayAt(steps[kDecay]);
        // Each pass through a line loses the share of 60 dB that its travel time takes of the
        // decay time, so long and short lines fade at the same rate. With 29.3 + 2.3 ms and a
        // decay of 8 s the gain is about 0.973.
        for (int j = 0; j < 8; ++j)
            lineGain_[j] = std::pow(10.0f, -3.0f * (lineLen_[j] + apLen_[j]) / rate_ / rt_);
    }
    if (steps[kLoCut] != last_[kLoCut]) {
        // Exponential from 20 Hz at step 0 to 1000 Hz at step 100; step 50 is about 141 Hz.
        float const hz = std::max(10.0f, 20.0f * std::pow(50.0f, static_cast<float>(steps[kLoCut]) / 100.0f));
        acvdrive::designBiquad(loCut_, acvdrive::kHighPass, hz, 0.7071f, 1.0f, rate_);
    }
    if (steps[kHiCut] != last_[kHiCut]) {
        // Runs downwards, from 20 kHz at step 0 to 1 kHz at step 100. The cap at 0.45 of the rate
        // bites at 44.1 kHz, where step 0 becomes 19845 Hz. Inside the loop the cut-off is scaled
        // by the room's damping, so highs fade sooner there when that factor is below 1.
        float const t = 20000.0f * std::pow(0.05f, static_cast<float>(steps[kHiCut]) / 100.0f);
        float const top = 0.45f * rate_;
        lpOut_ = 1.0f - std::exp(-kTwoPi * std::min(top, t) / rate_);
        lpLoop_ = 1.0f - std::exp(-kTwoPi * std::min(top, t * room_.damping) / rate_);
    }
    if (steps[kGate] != last_[kGate]) {
        int const g = steps[kGate];
        // Step 1 is -65.52 dB and step 100 is -18 dB, a level of about 0.126. Zero is kept as the
        // mark for "gate off", which process and tail test.
        gateThr_ = g > 0 ? std::pow(10.0f, (0.48f * static_cast<float>(g) - 66.0f) / 20.0f) : 0.0f;
    }
    std::copy(std::begin(steps), std::end(steps), std::begin(last_));
    // The first set after prepare jumps straight to the targets; otherwise playback would open
    // with a glide from stale values.
    if (first_) {
        first_ = false;
        mix_ = mixTarget_;
        preDelay_ = preTarget_;
        early_ = earlyTarget_;
    }
}

void AcvReverb::process(float* left, float* right, int frames, Ctx const&) {
    float const width = room_.width;
    for (int f = 0; f < frames; ++f) {
        // A tiny offset that changes sign every frame keeps the recursive states from sinking into
        // slow denormal numbers during silence without adding a constant level.
        float const offset = denorm_;
        denorm_ = -offset;
        float const in[2] = {left[f], right[f]};
        mix_ += (mixTarget_ - mix_) * smoothCoef_;
        preDelay_ += (preTarget_ - preDelay_) * smoothCoef_;
        early_ += (earlyTarget_ - early_) * smoothCoef_;

        float pre[2], er[2], dif[2];
        for (int c = 0; c < 2; ++c) {
            // Both cuts act ahead of the pre-delay line, so the early taps and the late network
            // hear the same filtered signal.
            float const y = loCut_.run(in[c] - offset, c);
            lpState_[c] += lpOut_ * (y - lpState_[c]);
            DelayLine& line = pre_[c];
            line.write(lpState_[c]);
            pre[c] = line.read(preDelay_ + 1.0f);
            float e = 0.0f;
            for (int k = 0; k < 12; ++k)
                e += tapGain_[c][k] * line.read(preDelay_ + 1.0f + tapDelay_[c][k]);
            er[c] = e;
            float x = pre[c];
            for (DelayLine& stage : diffuser_[c])
                x = stage.allpass(x, diffGain_);
            dif[c] = x;
        }

        float o[8], sum = 0.0f;
        for (int j = 0; j < 8; ++j) {
            lfoSin_[j] += lfoStep_[j] * lfoCos_[j];
            // Uses the sine just updated. Working from the old sine instead would make the
            // oscillation grow without limit.
            lfoCos_[j] -= lfoStep_[j] * lfoSin_[j];
            float const r = net_[j].read(lineLen_[j] + lfoSin_[j] * modDepth_);
            damp_[j] += lpLoop_ * (r - damp_[j]);
            o[j] = damp_[j] * lineGain_[j];
            sum += o[j];
        }
        for (int j = 0; j < 8; ++j) {
            // Subtracting a quarter of the sum is a reflection that keeps the total energy of the
            // eight lines, so decay comes from the line gains and damping alone. A lone 1 returns
            // as 0.75 and seven times -0.25, whose squares add up to 1. All reads must precede the
            // writes because the sum needs every line. Even lines take the left input, odd lines
            // the right.
            float const u = o[j] - 0.25f * sum + 0.5f * dif[j & 1];
            net_[j].write(density_[j].allpass(u, densGain_));
        }

        float const even = o[0] - o[2] + o[4] - o[6];
        float const odd = o[1] - o[3] + o[5] - o[7];
        float const mid = 0.35f * (even + odd), side = 0.35f * (even - odd);
        // At width 1 the sides separate fully: left gets 0.35 of the even lines, right 0.35 of the
        // odd ones. Smaller widths blend them towards mono.
        float wetL = early_ * er[0] + 0.5f * mid + 0.5f * width * side;
        float wetR = early_ * er[1] + 0.5f * mid - 0.5f * width * side;

        if (gate_ != GateKind::None) {
            if (gateThr_ <= 0.0f) {
                gateGain_ = 1.0f;
            } else {
                // The input detector listens after the pre-delay, in step with the sound entering
                // the network. The output detector reads the wet signal before the gate gain, so a
                // closed gate can still reopen.
                float const detector = gate_ == GateKind::In ? std::max(std::fabs(pre[0]), std::fabs(pre[1]))
                                                             : std::max(std::fabs(wetL), std::fabs(wetR));
                // Peak follower that rises at once and falls with a 10 ms time constant.
                env_ = std::max(detector, env_ * envRelease_);
                float target;
                if (holdLeft_ < 1) {
                    if (env_ > gateThr_) {
                        holdLeft_ = hold_;
                        target = hold_ > 0 ? 1.0f : 0.0f;
                    } else {
                        target = 0.0f;
                    }
                } else {
                    // An open gate tests against 70 % of the threshold, about 3 dB lower, so a
                    // level hovering near it doesn't chatter. While above that, the hold is
                    // refilled; below it, it counts down one frame at a time.
                    holdLeft_ = env_ > 0.7f * gateThr_ ? hold_ : holdLeft_ - 1;
                    target = holdLeft_ > 0 ? 1.0f : 0.0f;
                }
                gateGain_ += (target - gateGain_) * (gateGain_ < target ? attack_ : release_);
                if (gateGain_ < 1e-9f)
                    gateGain_ = 0.0f;
            }
            wetL *= gateGain_;
            wetR *= gateGain_;
        }

        left[f] = in[0] + (wetL - in[0]) * mix_;
        right[f] = in[1] + (wetR - in[1]) * mix_;
    }
}

double AcvReverb::tail() const {
    // Taking the larger of the gliding and target pre-delay covers a change still under way.
    double t = std::max(preDelay_, preTarget_) / rate_ + room_.earlyMs / 1000.0 + 0.35;
    if (gate_ == GateKind::Out && gateThr_ > 0.0f)
        t += rt_;
    return t;
}

void AcvReverb::draw(View& view) {
    if (!view.fns)
        return;
    std::string const text = decayText(decayAt(stepOf(view.value(kDecay))));
    // Later sections exist only for gated variants, where def adds the Gate page with its single
    // dial.
    if (view.section > 0) {
        page::plateTitle(view, text);
        page::dial(view, 4, 28, 152, 32.5f, kGate, "");
        decay(view, {164, 30, 152, 126});
        return;
    }
    page::faceplate(view, {{kDryWet, kPreDelay, kEarly, kDensity}, {kDiffusion, kDecay, kLoCut, kHiCut}},
                    {{kPreDelay, "PREDEL"}, {kDiffusion, "DIFFUS"}}, 102.0f, text);
    decay(view, {216, 30, 100, 126});
}

void AcvReverb::decay(View const& view, acvplate::Area const& area) const {
    if (!view.fns)
        return;
    float const pre = static_cast<float>(preStep(view.value(kPreDelay))) / 1000.0f;
    float const early = static_cast<float>(stepOf(view.value(kEarly))) / 100.0f;
    float const rt = decayAt(stepOf(view.value(kDecay)));
    int const g = gate_ != GateKind::None ? stepOf(view.value(kGate)) : 0;

    float const x0 = area.x + 6.0f, y0 = area.y + 4.0f, w = area.w - 10.0f, h = area.h - 8.0f;
    float const longest = room_.maxDecay;
    // The square root gives the early part more room: with a longest time of 8 s, 0.5 s already
    // sits a quarter of the way across.
    auto const xOf = [=](float t) { return x0 + w * std::sqrt(std::clamp(t / longest, 0.0f, 1.0f)); };
    auto const yOf = [=](float db) { return y0 + h * std::clamp(-db / 72.0f, 0.0f, 1.0f); };
    float const floor = y0 + h;

    view.fill(area.x, area.y, area.w, area.h, view.color("inset"));
    view.line(x0, y0, x0, floor, view.color("text-dim"), 2);
    std::uint32_t const accent = view.color("accent");
    if (early > 0.0f) {
        for (int k = 0; k < 12; ++k) {
            // 0.65 is the middle of the random range prepare uses, so the picture shows typical
            // tap positions, not the actual ones.
            float const p = (static_cast<float>(k) + 0.65f) / 12.0f;
            float const t = pre + room_.earlyMs * p / 1000.0f;
            float const db = 20.0f * std::log10(early * (1.0f - 0.7f * p)) - 6.0f;
            view.line(xOf(t), floor, xOf(t), yOf(db), accent, 1);
        }
    }

    float const t0 = pre + kLineMs[room_.lineSet][0] / 1000.0f * room_.size;
    float end = INFINITY;
    if (g > 0) {
        float const theta = 0.48f * static_cast<float>(g) - 66.0f;
        float const y = yOf(theta);
        float const from = area.x + 1.0f;
        // The input threshold says nothing about the drawn decay curve, so it gets only a short
        // mark at the axis; the output threshold crosses the whole picture.
        float const to = gate_ == GateKind::In ? x0 + 12.0f : area.x + area.w - 1.0f;
        for (float s = from; s < to; s += 6.0f)
            view.line(s, y, std::min(s + 3.0f, to), y, view.color("text-dim"), 1);
        // For the input gate, 0.15 s is the hold plus the release. For the output gate, it is the
        // time the curve takes from -6 dB to the threshold, plus 35 ms of hold and release: at
        // step 50 (-42 dB) and a 4 s decay, 2.4 s + 0.035 s.
        end = gate_ == GateKind::In ? pre + 0.15f : t0 + std::max(0.0f, -6.0f - theta) * rt / 60.0f + 0.035f;
    }

    std::vector<float> points;
    std::uint32_t const shade = page::scaledAlpha(accent, 0.3);
    for (float x = xOf(t0); x <= x0 + w + 0.01f; x += 2.0f) {
        float const u = (x - x0) / w;
        // Squaring undoes xOf's square root; the lower bound stops rounding from giving a time
        // before the curve starts.
        float const t = std::max(t0, u * u * longest);
        // Past the gate's end the curve drops straight to the floor and stops.
        if (t > end) {
            float const db = -6.0f - (end - t0) * 60.0f / rt;
            points.insert(points.end(), {xOf(end), yOf(db), xOf(end), floor});
            break;
        }
        float const db = -6.0f - (t - t0) * 60.0f / rt;
        if (db > -72.0f)
            view.line(x, yOf(db), x, floor, shade, 2);
        points.insert(points.end(), {x, yOf(db)});
    }
    if (points.size() >= 4)
        view.poly(points.data(), static_cast<int>(points.size() / 2), accent, 2);
    view.stroke(area.x, area.y, area.w, area.h, view.color("line"), 1);
}

std::string summary(float const* values) { return "DECAY " + stock::fmtInt(stepOf(values[AcvReverb::kDecay])); }

std::vector<ParamDef> params(int const (&defaults)[8], int preMin, GateKind gate) {
    char const* const names[8] = {"DRY/WET", "PRE-DELAY", "EARLY", "DENSITY", "DIFFUSION", "DECAY", "LO CUT", "HI CUT"};
    std::vector<ParamDef> out;
    for (int i = 0; i < 8; ++i) {
        if (i == AcvReverb::kPreDelay) {
            // The default is a fraction of the range that starts at preMin: 50 with a floor of 1
            // is 49/99.
            float const def = static_cast<float>(defaults[i] - preMin) / static_cast<float>(100 - preMin);
            out.push_back(stock::pAcv(names[i], def, preMin, 100, stock::fmtInt));
        } else {
            out.push_back(acvdelay::p100(names[i], static_cast<float>(defaults[i]) / 100.0f));
        }
    }
    // The gate goes last so that its index equals kGate, and it starts at 0, which is off.
    if (gate != GateKind::None)
        out.push_back(acvdelay::p100(gate == GateKind::In ? "IN GATE" : "OUT GATE", 0.0f));
    return out;
}

EffectDef def(char const* id, char const* name, int order, Room const& room, GateKind gate, int preMin,
              int const (&defaults)[8]) {
    EffectDef d;
    d.id = id;
    d.name = name;
    d.feature = "reverb";
    d.order = order;
    d.params = params(defaults, preMin, gate);
    // Captures the room by value, so the factory doesn't depend on the caller's reference.
    d.make = [room, gate, preMin] { return std::unique_ptr<Dsp>(new AcvReverb(room, gate, preMin)); };
    d.summary = summary;
    d.busParam = -1;
    std::vector<acvplate::Section> sections{{"Reverb", acvdelay::rowsOfFour(8)}};
    if (gate != GateKind::None)
        sections.push_back({"Gate", {{AcvReverb::kGate}}});
    acvplate::layout(d, sections);
    return d;
}

}  // namespace orvl::fx::acvverb

namespace {

using namespace orvl::fx;
using acvverb::GateKind;

constexpr int kLargeDefaults[8] = {50, 50, 50, 50, 50, 75, 10, 10};
constexpr int kMediumDefaults[8] = {50, 50, 50, 50, 50, 50, 15, 10};
constexpr int kSpacyDefaults[8] = {50, 50, 50, 50, 50, 50, 0, 0};

}  // namespace

// The description is built on the first call and lives until the program ends, so the returned
// pointer stays valid. The other entries work the same way.
EffectDef const* orvl_effect_stock_reverb_large() {
    static EffectDef const d = acvverb::def("orvelin.stock.reverb-large", "Classic Reverb Large", 700, acvverb::kLarge,
                                            GateKind::None, 1, kLargeDefaults);
    return &d;
}

EffectDef const* orvl_effect_stock_reverb_large2() {
    static EffectDef const d = acvverb::def("orvelin.stock.reverb-large2", "Classic Reverb Large 2", 701,
                                            acvverb::kLarge2, GateKind::None, 1, kLargeDefaults);
    return &d;
}

EffectDef const* orvl_effect_stock_reverb_medium() {
    static EffectDef const d = acvverb::def("orvelin.stock.reverb-medium", "Classic Reverb Medium", 702,
                                            acvverb::kMedium, GateKind::None, 1, kMediumDefaults);
    return &d;
}

EffectDef const* orvl_effect_stock_reverb_small() {
    static EffectDef const d = acvverb::def("orvelin.stock.reverb-small", "Classic Reverb Small", 703, acvverb::kSmall,
                                            GateKind::None, 1, kMediumDefaults);
    return &d;
}

// Same room and defaults as Large; with the gate at 0 the wet signal passes unchanged.
EffectDef const* orvl_effect_stock_reverb_in_gate() {
    static EffectDef const d = acvverb::def("orvelin.stock.reverb-in-gate", "Classic Reverb In Gate", 704,
                                            acvverb::kLarge, GateKind::In, 1, kLargeDefaults);
    return &d;
}

EffectDef const* orvl_effect_stock_reverb_out_gate() {
    static EffectDef const d = acvverb::def("orvelin.stock.reverb-out-gate", "Classic Reverb Out Gate", 705,
                                            acvverb::kLarge, GateKind::Out, 1, kLargeDefaults);
    return &d;
}

// The one variant whose PRE-DELAY can reach 0.
EffectDef const* orvl_effect_stock_reverb_spacy() {
    static EffectDef const d = acvverb::def("orvelin.stock.reverb-spacy", "Classic Reverb Spacy", 706, acvverb::kSpacy,
                                            GateKind::None, 0, kSpacyDefaults);
    return &d;
}
