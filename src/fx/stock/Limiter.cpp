/*
 * Limits stereo audio with one gain taken from the louder channel and applied to a delayed copy of
 * the signal, so the gain is already down when a peak comes out. prepare must run before set,
 * which derives the coefficients and the window length from the rate and mask found there. process
 * then passes each frame through the LF mono stage, the release envelope, the windowed minimum,
 * its average and the delay. draw computes its curve from the View's values with the same knee
 * formula, and two entry points build the effects' definitions.
 */
#include "fx/stock/Limiter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/Cookbook.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// Runs from -40 to 0 dB. set applies the negated value as input gain, so 0.5 reads as -20 dB and
// multiplies the input by 10.
float gainDb(float v) { return 40.0f * v - 40.0f; }
float ceilingDb(float v) { return 20.0f * v - 20.0f; }
float releaseSeconds(float v) { return 0.01f * std::pow(1000.0f, v); }
float lfMonoHz(float v) { return 10.0f * std::pow(100.0f, v); }

// Where a peak d above the knee u leaves: towards full scale, never on it.
float kneePeak(float u, float d) {
    // f is the overshoot in units of the room above the knee, and f / (f + 1) stays below 1. With
    // u = 0.5, d = 1 gives 0.75 and d = 2 gives 0.875. At d = u the slope is 1, so the curve has
    // no corner there.
    float const f = (d - u) / (1.0f - u);
    return (1.0f - u) * f / (f + 1.0f) + u;
}

template <class T>
void sized(std::vector<T>& ring, std::size_t n, T value) {
    if (ring.size() == n)
        std::fill(ring.begin(), ring.end(), value);
    else
        ring.assign(n, value);
}

}  // namespace

void StockLimiter::prepare(float sr) {
    rate = sr;
    // The longest look-ahead plus spare slots, rounded up to a power of two so that & mask wraps a
    // position, even a negative one: 48 kHz needs 964 and gets 1024.
    auto const need = static_cast<std::size_t>(std::floor(sr * 0.02f)) + 4;
    std::size_t n = 4;
    while (n < need)
        n *= 2;
    mask = static_cast<std::int64_t>(n) - 1;
    sized(delayL, n, 0.0f);
    sized(delayR, n, 0.0f);
    sized(avgRing, n, 1.0f);
    sized(minVal, n, 1.0f);
    sized(minPos, n, std::int64_t{0});
    minHead = minTail = pos = 0;
    window = 1;
    avgSum = 1.0;
    env = 1.0f;
    invWindow = 1.0f;
    lf.clear();
    // Matches no real corner, so the next set designs the filter for the new rate.
    lfHz = -1.0f;
    meters.rate = sr;
}

void StockLimiter::set(float const* p, Ctx const&) {
    inGain = std::pow(10.0f, (40.0f - 40.0f * p[kGain]) / 20.0f);
    ceiling = std::pow(10.0f, ceilingDb(p[kCeiling]) / 20.0f);
    release = releaseSeconds(p[kRelease]);
    relCoef = std::exp(-1.0f / (release * rate));
    knee = maximizer_ && stock::listIndex(p[kMaximizerKnee], 2) > 0 ? 0.5f : 0.0f;

    float const ahead = p[kLookahead];
    long const most = static_cast<long>(mask) - 2;
    // 0.5 gives 5 ms, which is 240 samples at 48 kHz and a window of 241. The upper bound keeps
    // the window shorter than the rings, so the entry that leaves the average is not yet
    // overwritten.
    long const h = std::max(0L, std::min(std::lround(20.0f * ahead * ahead * 0.001f * rate), most));
    auto const length = static_cast<std::int32_t>(h + 1);
    if (length != window) {
        window = length;
        invWindow = 1.0f / static_cast<float>(length);
        // The average goes on over the new window without a jump.
        double sum = 0.0;
        for (std::int64_t k = 1; k <= length; ++k)
            sum += avgRing[static_cast<std::size_t>((pos - k) & mask)];
        avgSum = sum;
    }

    float const f = lfMonoHz(p[maximizer_ ? kMaximizerLfMono : kLimiterLfMono]);
    if (f != lfHz) {
        stock::cookbook::highPass(lf, f, 0.7071f, rate);
        lfHz = f;
    }
}

void StockLimiter::process(float* L, float* R, int n, Ctx const&) {
    meters.input(L, R, n);
    for (int i = 0; i < n; ++i) {
        float const side = lf.run((L[i] - R[i]) * 0.5f, 0);
        float const mid = (L[i] + R[i]) * 0.5f;
        float const l = (mid + side) * inGain, r = (mid - side) * inGain;

        // Both channels share the louder one's gain, which keeps the stereo image in place.
        float const d = std::fmax(std::fabs(l), std::fabs(r));
        float target = 1.0f;
        if (knee > 0.0f)
            target = d <= knee ? 1.0f : kneePeak(knee, d) / d;
        else if (d > 1.0f)
            target = 1.0f / d;
        // The gain drops at once and recovers exponentially over the release time.
        env = target < env ? target : target + (env - target) * relCoef;

        // The lowest gain of the window, by a queue whose values rise from
        // its oldest entry to its newest.
        while (minTail != minHead && minVal[static_cast<std::size_t>((minTail - 1) & mask)] >= env)
            --minTail;
        minVal[static_cast<std::size_t>(minTail & mask)] = env;
        minPos[static_cast<std::size_t>(minTail & mask)] = pos;
        ++minTail;
        // The entry just pushed lies inside the window, so this stops without a test for an empty
        // queue.
        while (minPos[static_cast<std::size_t>(minHead & mask)] <= pos - window)
            ++minHead;
        float const lowest = minVal[static_cast<std::size_t>(minHead & mask)];

        // Its average over the window ramps the gain down to a peak's value
        // just as the peak leaves the delay.
        avgSum += lowest - avgRing[static_cast<std::size_t>((pos - window) & mask)];
        avgRing[static_cast<std::size_t>(pos & mask)] = lowest;
        float const g = static_cast<float>(avgSum) * invWindow;
        blockMin = std::fmin(blockMin, g);

        auto const at = static_cast<std::size_t>(pos & mask);
        auto const out = static_cast<std::size_t>((pos - (window - 1)) & mask);
        delayL[at] = l;
        delayR[at] = r;
        // With a steady window, the delayed sample's own gain was in reach of all the minima
        // averaged here, so g does not exceed it beyond rounding. The clamp also bounds the frames
        // just after the window has changed.
        L[i] = std::clamp(g * delayL[out], -1.0f, 1.0f) * ceiling;
        R[i] = std::clamp(g * delayR[out], -1.0f, 1.0f) * ceiling;
        ++pos;
    }
    meters.output(L, R, n);
    meters.reduction(-20.0f * std::log10(std::fmax(blockMin, 1e-9f)), n);
    blockMin = 1.0f;
}

double StockLimiter::tail() const {
    double const ahead = static_cast<double>(window - 1) / static_cast<double>(rate) + 0.25;
    // After seven release times e^-7 is left, under 0.1 % of the gain change.
    return release > 0.0f ? ahead + 7.0 * static_cast<double>(release) : ahead;
}

void StockLimiter::draw(View& v) {
    float const g = gainDb(v.value(kGain));
    float const c = ceilingDb(v.value(kCeiling));
    bool const soft = maximizer_ && stock::listIndex(v.value(kMaximizerKnee), 2) > 0;
    v.title(maximizer_ ? "O2 Maximizer" : "O2 Limiter", dyn::reductionText(meters.gr.read()));
    dyn::strip(v, meters, g, c);
    page::box(v, 56, 28, 96, 33, kGain, "", false);
    page::box(v, 56, 61, 96, 33, kCeiling, "", false);
    page::box(v, 56, 94, 96, 33, kLookahead, "LOOK AHEAD", false);
    if (maximizer_)
        page::box(v, 56, 127, 96, 33, kMaximizerKnee, "", false);
    page::field(v, 156, 28, 78, 33, kRelease, "", false);
    page::field(v, 156, 61, 78, 33, maximizer_ ? kMaximizerLfMono : kLimiterLfMono, "", false);
    float const level = std::fmax(meters.inLeft.read(), meters.inRight.read());
    dyn::transfer(v, 240, 30, 76, -60, 12, g, level, [&](float in) {
        // The level relative to the threshold, as process sees it after the input gain. At the
        // threshold x is 1: the hard curve gives the ceiling, the soft one 0.75 of it, 2.5 dB
        // lower.
        float x = std::pow(10.0f, (in - g) / 20.0f);
        x = soft ? (x > 0.5f ? kneePeak(0.5f, x) : x) : std::fmin(x, 1.0f);
        return 20.0f * std::log10(std::fmax(x, 1e-9f)) + c;
    });
}

namespace {

// The order of the pushes must match StockLimiter::Param: KNEE takes index 4 in the Maximizer and
// moves LF MONO from 4 to 5.
EffectDef limiterDef(bool maximizer) {
    EffectDef d;
    d.feature = "limiter";
    auto const gainText = [](float v) { return o2::levelText(gainDb(v)); };
    d.params.push_back(o2::row(maximizer ? "THRESHOLD" : "GAIN", 0.5f, gainText));
    d.params.push_back(o2::row("CEILING", 0.75f, [](float v) { return o2::levelText(ceilingDb(v)); }));
    ParamDef ahead = stock::pSqMs("LOOKAHEAD", 0.0f, 20.0f);
    ahead.smooth = false;  // the delay jumps; a glide would sweep its pitch
    d.params.push_back(std::move(ahead));
    d.params.push_back(o2::row("RELEASE", 0.5f, [](float v) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%.2f s", static_cast<double>(releaseSeconds(v)));
        return std::string(buf);
    }));
    if (maximizer)
        d.params.push_back(stock::pList("KNEE", 0.0f, {"Hard", "Soft"}));
    d.params.push_back(stock::pHz("LF MONO", 0.0f, 10.0f, 1000.0f));
    return d;
}

}  // namespace

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_limiter() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        EffectDef d = limiterDef(false);
        d.id = "orvelin.stock.limiter";
        d.name = "O2 Limiter";
        d.order = 380;
        d.make = dsp<StockLimiter>();
        d.summary = [](float const* v) { return o2::levelText(ceilingDb(v[StockLimiter::kCeiling])); };
        d.pages = {{"Limiter", {0, 1, 3, 2, 4}}};
        d.cursor = {0, 1, 2, 3, 4};
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_stock_maximizer() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        EffectDef d = limiterDef(true);
        d.id = "orvelin.stock.maximizer";
        d.name = "O2 Maximizer";
        d.order = 370;
        d.make = dsp<StockMaximizer>();
        d.summary = [](float const* v) { return o2::levelText(gainDb(v[StockLimiter::kGain])); };
        d.pages = {{"Maximizer", {0, 1, 3, 2, 4, 5}}};
        d.cursor = {0, 1, 2, 4, 3, 5};
        return d;
    }();
    return def;
}
