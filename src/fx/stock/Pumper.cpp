/*
 * Ducks the signal with an envelope that repeats once per cycle. The control path, set, turns the
 * values into lengths in samples, and process evaluates duck at the current phase for each sample
 * and scales both channels by the result. The phase follows the song position while playing and
 * otherwise runs on from where it was. After prepare has stored the sample rate, set must run
 * before process, since it makes the lengths. For the page, process publishes the playhead through
 * atomics, and draw rebuilds the envelope from the View's values in shares of a cycle instead of
 * samples.
 */
#include "fx/stock/Pumper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fx/Entries.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace pumper {

namespace {

// Made before main runs, like every constant table.
constexpr char const* kSpeedNames[11] = {"Bar", "1/2", "1/2T", "1/4", "1/4T", "1/8",
                                         "1/8T", "1/16", "1/16T", "1/32", "1/32T"};
// Entry 0 is not read: a bar's length comes from the song, through cycleBeats.
constexpr double kSpeedBeats[11] = {0.0,  2.0,       4.0 / 3.0, 1.0,   2.0 / 3.0,  0.5,
                                    1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125, 1.0 / 12.0};

int held(int index) { return index < 0 ? 0 : index > 10 ? 10 : index; }

}  // namespace

char const* speedName(int index) { return kSpeedNames[held(index)]; }

// The lower bound of 0.25 keeps the result above zero, which process and windowCycles rely on when
// they divide by it.
double cycleBeats(int index, double barBeats) {
    return held(index) == 0 ? std::max(barBeats, 0.25) : kSpeedBeats[held(index)];
}

int speedIndex(float v) { return stock::listIndex(v, 11); }

double offsetMs(float v) {
    // Squaring makes the middle of the travel finer: v = 0.75 gives x = 0.5 and +25 ms, v = 0.25
    // gives -25 ms.
    double const x = 2.0 * static_cast<double>(v) - 1.0;
    return x < 0.0 ? -100.0 * x * x : 100.0 * x * x;
}

// The small subtraction absorbs rounding in 1 / beats, so a third of a beat gives 3 and not 4. Two
// thirds give 1.5, rounded up to 2.
int windowCycles(double beats) { return beats < 1.0 ? static_cast<int>(std::ceil(1.0 / beats - 0.000001)) : 1; }

// Lengths and v may be in any unit as long as they share it; the caller passes matching
// reciprocals, which saves dividing per sample. The release blends a straight line with a fourth
// power: halfway through, shape 0 leaves a duck of 0.5 and shape 1 leaves 0.9375.
float duck(float v, float attack, float hold, float release, float invAttack, float invRelease, float shape) {
    if (v < attack)
        return v * invAttack;
    if (v < attack + hold)
        return 1.0f;
    if (v < attack + hold + release) {
        float const w = (v - attack - hold) * invRelease;
        return 1.0f - ((1.0f - shape) * w + shape * (w * w * w * w));
    }
    return 0.0f;
}

}  // namespace pumper

using namespace pumper;

namespace {

std::string offsetText(float v) {
    double const o = offsetMs(v);
    char buf[24];
    if (std::fabs(o) < 0.05)
        return "0.0 ms";
    if (std::fabs(o) < 10.0)
        std::snprintf(buf, sizeof buf, "%+.1f ms", o);
    else
        std::snprintf(buf, sizeof buf, "%+ld ms", std::lround(o));
    return buf;
}

}  // namespace

void StockPumper::prepare(float sr) {
    phase = 0.0;
    rate = sr;
    meters.rate = sr;
    // Gives draw a usable tempo and bar length until set publishes the real ones.
    tempo.store(120.0f, std::memory_order_relaxed);
    barBeatsShown.store(4.0f, std::memory_order_relaxed);
}

// Needs cycleLen, the three fractions and trigOffsetMs to be current, so whoever changes the cycle
// calls this last.
void StockPumper::segments() {
    // fmod keeps the sign and leaves the offset shorter than one cycle, so a single add or
    // subtract in process brings the position back into range.
    trigOffset = std::fmod(trigOffsetMs * 0.001 * rate, cycleLen);
    auto const cycle = static_cast<float>(cycleLen);
    // Half a millisecond at least, which keeps the reciprocals below finite.
    float const least = 0.0005f * rate;
    attackLen = std::max(cycle * attackFrac, least);
    releaseLen = std::max(cycle * releaseFrac, least);
    float const both = attackLen + releaseLen;
    // Two minimum ramps can outgrow a very short cycle. At 192 kHz they take 96 samples each
    // against a cycle of 64, and both shrink to 32.
    if (both > cycle) {
        attackLen *= cycle / both;
        releaseLen *= cycle / both;
    }
    invAttack = 1.0f / attackLen;
    invRelease = 1.0f / releaseLen;
    // Hold gets no more than what the ramps leave, and not less than zero.
    holdLen = std::min(cycle * holdFrac, std::max(cycle - attackLen - releaseLen, 0.0f));
}

void StockPumper::set(float const* p, Ctx const& c) {
    tempo.store(static_cast<float>(c.bpm), std::memory_order_relaxed);
    barBeatsShown.store(static_cast<float>(c.barBeats), std::memory_order_relaxed);
    depth = p[kDepth];
    attackFrac = p[kAttackTime];
    holdFrac = p[kHoldTime];
    releaseFrac = p[kReleaseTime];
    float const sum = attackFrac + holdFrac + releaseFrac;
    // Shares adding up to more than a cycle keep their proportions: 0.5, 0.5 and 1.0 become 0.25,
    // 0.25 and 0.5. A smaller sum leaves the rest of the cycle unducked.
    if (sum > 1.0f) {
        attackFrac /= sum;
        holdFrac /= sum;
        releaseFrac /= sum;
    }
    speed = speedIndex(p[kSpeed]);
    trigOffsetMs = offsetMs(p[kTrigOffset]);
    beatLen = 60.0 / std::max(c.bpm, 20.0) * rate;
    relShape = p[kRelShape];
    // Stored without the lower bound, because process compares it with the context's value to
    // notice a change.
    barBeats = c.barBeats;
    cycleBeats = pumper::cycleBeats(speed, barBeats);
    cycleLen = std::max(beatLen * cycleBeats, 64.0);
    // The new cycle may be shorter than the old phase, and process subtracts one cycle length at
    // most per sample.
    phase = std::fmod(phase, cycleLen);
    segments();
}

void StockPumper::process(float* L, float* R, int n, Ctx const& c) {
    if (c.playing) {
        // Of the speeds, just the bar depends on the song's bar length, so a change between calls
        // of set is picked up here.
        if (speed == 0 && c.barBeats != barBeats) {
            cycleBeats = std::max(c.barBeats, 0.25);
            barBeats = c.barBeats;
            barBeatsShown.store(static_cast<float>(c.barBeats), std::memory_order_relaxed);
            cycleLen = std::max(cycleBeats * beatLen, 64.0);
            segments();
        }
        // At beat 5.5 with a 4-beat cycle, q is 1.375 and the phase 0.375 of a cycle. Using floor
        // keeps the share positive for positions before zero.
        double const q = c.beat / cycleBeats;
        phase = (q - std::floor(q)) * cycleLen;
        // Rounding can lift the share to exactly 1, as for a tiny negative q; the negated test
        // also catches NaN.
        if (!(phase < cycleLen))
            phase = 0.0;
    }
    meters.input(L, R, n);
    float lowest = 1.0f;
    int wraps = 0;
    for (int i = 0; i < n; ++i) {
        double v = phase - trigOffset;
        if (v < 0.0)
            v += cycleLen;
        else if (v >= cycleLen)
            v -= cycleLen;
        float const d =
            duck(static_cast<float>(v), attackLen, holdLen, releaseLen, invAttack, invRelease, relShape);
        float const g = 1.0f - depth * d;
        L[i] *= g;
        R[i] *= g;
        lowest = std::min(lowest, g);
        phase += 1.0;
        if (phase >= cycleLen) {
            phase -= cycleLen;
            ++wraps;
        }
    }
    meters.output(L, R, n);
    // The lower bound keeps the logarithm finite when full depth takes the gain to zero.
    meters.reduction(-20.0f * std::log10(std::max(lowest, 1e-9f)), n);

    int const k = windowCycles(cycleBeats);
    if (c.playing) {
        // While playing, the playhead comes from the song position at the block's end, measured in
        // windows of k cycles.
        double const w = cycleBeats * k;
        double const e = c.beatAt(n) / w;
        viewPhase.store(static_cast<float>(e - std::floor(e)), std::memory_order_relaxed);
    } else {
        // While stopped, completed cycles are counted to find the place in the window: with k = 2,
        // half a cycle into the second one shows 0.75.
        viewCycle = (viewCycle + wraps) % k;
        viewPhase.store(static_cast<float>((phase / cycleLen + viewCycle) / k), std::memory_order_relaxed);
    }
}

void StockPumper::draw(View& v) {
    v.title("O2 Pumper");
    float const none = std::numeric_limits<float>::quiet_NaN();
    dyn::strip(v, meters, none, none);
    page::box(v, 56, 28, 96, 33, kDepth, "", false);
    page::box(v, 56, 61, 96, 33, kSpeed, "", false);
    page::box(v, 56, 94, 96, 33, kRelShape, "", false);
    page::box(v, 56, 127, 96, 33, kTrigOffset, "OFFSET", false);
    page::field(v, 156, 94, 78, 33, kAttackTime, "ATTACK", false);
    page::field(v, 238, 94, 78, 33, kHoldTime, "HOLD", false);
    page::field(v, 156, 127, 78, 33, kReleaseTime, "RELEASE", false);
    if (!v.fns)
        return;

    double const c = pumper::cycleBeats(speedIndex(v.value(kSpeed)), barBeatsShown.load(std::memory_order_relaxed));
    int const k = windowCycles(c);
    float attack = v.value(kAttackTime), hold = v.value(kHoldTime), release = v.value(kReleaseTime);
    float const sum = attack + hold + release;
    if (sum > 1.0f) {
        attack /= sum;
        hold /= sum;
        release /= sum;
    }
    auto const seconds = static_cast<float>(c * 60.0 / std::max(tempo.load(std::memory_order_relaxed), 20.0f));
    // The same half millisecond as in segments, as a share of the cycle: 0.0005 for a cycle of one
    // second.
    float const least = 0.0005f / seconds;
    attack = std::max(attack, least);
    release = std::max(release, least);
    float const trigger = std::fmod(static_cast<float>(offsetMs(v.value(kTrigOffset))) * 0.001f / seconds, 1.0f);

    v.fill(158, 30, 158, 61, v.color("inset"));
    if (k >= 2) {
        for (int j = 1; j < k; ++j) {
            float const x = 158.0f + static_cast<float>(j) * 158.0f / static_cast<float>(k);
            v.line(x, 30, x, 91, v.color("line"), 1);
        }
    } else if (c - 0.01 > 1.0) {
        // Marks whole beats in a longer cycle. The 0.01 keeps a line off the right edge: four
        // beats give three lines.
        for (int j = 1; j < c - 0.01; ++j) {
            float const x = 158.0f + static_cast<float>(j * 158.0 / c);
            v.line(x, 30, x, 91, v.color("line"), 1);
        }
    }
    float const shape = v.value(kRelShape), amount = v.value(kDepth);
    float xy[2 * 159];
    // Both ends are included, one point per unit of width. The last one falls on a whole number of
    // cycles and so shows the start of the next.
    for (int j = 0; j <= 158; ++j) {
        float const at = static_cast<float>(k) * static_cast<float>(j) / 158.0f;
        float u = at - std::floor(at) - trigger;
        if (u < 0.0f)
            u += 1.0f;
        else if (u >= 1.0f)
            u -= 1.0f;
        float const d = duck(u, attack, hold, release, 1.0f / attack, 1.0f / release, shape);
        xy[2 * j] = 158.0f + static_cast<float>(j);
        xy[2 * j + 1] = 31.0f + d * 59.0f * amount;
    }
    v.poly(xy, 159, v.color("accent"), 2);
    float const head = std::clamp(viewPhase.load(std::memory_order_relaxed), 0.0f, 1.0f);
    v.line(158.0f + 158.0f * head, 30, 158.0f + 158.0f * head, 91, v.color("text"), 1);
    v.stroke(158, 30, 158, 61, v.color("line"), 1);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_pumper() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::pPct;
        std::vector<std::string> speeds;
        for (int i = 0; i <= 10; ++i)
            speeds.emplace_back(speedName(i));
        EffectDef d;
        d.id = "orvelin.stock.pumper";
        d.name = "O2 Pumper";
        d.feature = "tremolo";
        d.order = 410;
        // The rows must keep the order of Param, which indexes the values in set and draw. SPEED's
        // 0.3 gives 3.5 in listIndex, entry 3, "1/4".
        d.params = {pPct("DEPTH", 0.8f),        pPct("ATTACK TIME", 0.05f),
                    pPct("HOLD TIME", 0.1f),    pPct("RELEASE TIME", 0.6f),
                    pPct("REL SHAPE", 0.1f),    o2::row("TRIG OFFSET", 0.5f, offsetText),
                    stock::pList("SPEED", 0.3f, std::move(speeds))};
        d.make = dsp<StockPumper>();
        d.summary = [](float const* v) { return std::string(speedName(speedIndex(v[kSpeed]))); };
        d.pages = {{"Pumper", {6, 4, 0, 1, 2, 3, 5}}};
        // Positions in params, in the order draw lays out the cells.
        d.cursor = {0, 6, 4, 5, 1, 2, 3};
        return d;
    }();
    return def;
}
