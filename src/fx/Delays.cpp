/*
 * Implements an echo with its own page and a swept short delay that serves as both chorus and
 * flanger. For the echo, set turns the sync, note and time values into a target distance in
 * frames, and process glides towards it while feeding damped echoes back into the lines. The page
 * works from the knob values and an atomic copy of the tempo, because it draws on another thread.
 * The swept delay differs between its two uses by one flag, fixed at construction.
 */
#include "fx/Delays.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"

namespace orvl::fx {

double delayBeats(float noteIndex) {
    static constexpr double kBeats[12] = {0.125, 1.0 / 6, 0.25, 0.375, 1.0 / 3, 0.5,
                                          0.75,  2.0 / 3, 1.0,  1.5,   2.0,     4.0};
    int i = std::isfinite(noteIndex) ? static_cast<int>(noteIndex) : 0;
    i = i < 0 ? 0 : i > 11 ? 11 : i;
    return kBeats[i];
}

namespace {

// Seconds of the delay for these values at this tempo.
double delaySeconds(float sync, float note, float timeMs, double bpm) {
    // At 120 bpm a beat lasts 0.5 s, so note 5, half a beat, gives 0.25 s. The minimum of 20 bpm
    // keeps the division finite for a tempo of 0.
    if (sync >= 0.5f)
        return 60.0 / std::fmax(bpm, 20.0) * delayBeats(note);
    return timeMs / 1000.0;
}

}  // namespace

void Delay::prepare(float sr) {
    // Whole frames of 4.1 s (4.1 itself is not exact in binary).
    auto const n = static_cast<std::size_t>(std::floor(static_cast<double>(sr) * 41.0 / 10.0));
    left.prepare(std::max<std::size_t>(n, 4));
    right.prepare(std::max<std::size_t>(n, 4));
    rate = sr;
    dampL.clear();
    dampR.clear();
    damp = kit::design::lowPass(std::fmin(0.49 * sr, 6000.0), 0.7071, sr);
    current = -1.0;
}

void Delay::set(float const* p, Ctx const& c) {
    double const s = delaySeconds(p[0], p[1], p[2], c.bpm);
    double const top = static_cast<double>(left.size()) - 4.0;
    // A slow tempo can ask for more than the line holds: four beats at 20 bpm are 12 s, cut here
    // to just under 4.1 s.
    target = static_cast<float>(std::fmin(top, std::fmax(s * c.sr, 2.0)));
    // The first set after prepare jumps straight to its time; later ones leave current for process
    // to glide.
    if (current < 0.0)
        current = target;
    feedback = kit::within(p[3], 0.0f, 95.0f) / 100.0f;  // more would never die away
    mix = p[4] / 100.0f;
    tempo.store(c.bpm, std::memory_order_relaxed);
    // The share of the remaining distance covered per frame, for a time constant of 1/24 s: about
    // 0.0005 at 48000.
    glide = 1.0 - std::exp(-24.0 / std::fmax(c.sr, 1.0f));
}

// Audio thread.
void Delay::process(float* L, float* R, int n, Ctx const&) {
    if (left.size() == 0)
        return;
    double const t = target;
    for (int i = 0; i < n; ++i) {
        double const g = current + glide * (t - current);
        // Snaps once within a thousandth of a frame, since an approach by fractions slows down
        // endlessly near its goal. The sum is kept in double because such small steps would be
        // lost beside a float of many thousand frames.
        current = std::fabs(t - g) < 0.001 ? t : g;
        auto const d = static_cast<float>(current);
        float const ol = left.read(d);
        float const or_ = right.read(d);
        // The damping sits in the feedback path, so the first echo keeps its treble and later
        // repeats grow duller.
        left.write(L[i] + feedback * dampL.run(damp, ol));
        right.write(R[i] + feedback * dampR.run(damp, or_));
        L[i] = L[i] + mix * (ol - L[i]);
        R[i] = R[i] + mix * (or_ - R[i]);
    }
}

double Delay::tail() const { return std::fmax(static_cast<double>(target), current) / rate + 0.25; }

void Delay::draw(View& v) {
    float const sync = v.value(0), note = v.value(1), time = v.value(2);
    float const fb = v.value(3), mx = v.value(4);
    // Worked out from the page's own values and the atomic tempo, not from target or current,
    // which the audio thread changes meanwhile.
    double const beat = 60.0 / std::fmax(tempo.load(std::memory_order_relaxed), 20.0);
    double const h = delaySeconds(sync, note, time, tempo.load(std::memory_order_relaxed));
    double const e = std::fmin(h, 4.0);

    char buf[32];
    if (e >= 1.0)
        std::snprintf(buf, sizeof buf, "%.2f s", e);
    else
        std::snprintf(buf, sizeof buf, "%d ms", static_cast<int>(std::lround(e * 1000.0)));
    v.text(8, 0, 304, 26, "Orvelin Delay", 22, 0, v.color("text"));
    bool const synced = sync >= 0.5f;
    if (synced)
        v.text(160, 0, 152, 26, buf, 18, 2, v.color("text-dim"));

    // The time span shown is 4.5 echoes, held between 4 and 16 beats. At 120 bpm a 0.25 s echo
    // would need 1.125 s, so the 4 beats win and 2 s are shown.
    double const t = std::fmax(4.0 * beat, std::fmin(4.5 * e, 16.0 * beat));
    std::uint32_t const line = v.color("line");
    v.fill(8, 32, 304, 64, v.color("inset"));
    v.stroke(8, 32, 304, 64, line, 1);
    std::uint32_t const dim = v.color("text-dim");
    for (int k = 1; k * beat < t; ++k) {
        auto const x = static_cast<float>(8.0 + k * beat * 304.0 / t);
        v.line(x, 32, x, 96, k % 4 == 0 ? dim : line, 1);
    }
    v.fill(8, 32, 4, 64, v.color("text"));
    if (e < t) {
        std::uint32_t const accent = v.color("accent");
        for (int j = 1; j < 64 && j * e < t; ++j) {
            // With mix 30 and feedback 35 the bars are 19.2, 6.7 and 2.4 high; the fourth falls
            // below 1 and ends the loop.
            double const level = mx / 100.0 * std::pow(fb / 100.0, j - 1);
            double const height = level * 64.0;
            if (height < 1.0)
                break;
            double const scale = std::fmin(std::fmax(0.4 + 0.6 * level, 0.0), 1.0);
            auto const alpha = static_cast<std::uint32_t>(std::lround(((accent >> 24) & 0xFFu) * scale));
            v.fill(static_cast<float>(8.0 + j * e * 304.0 / t - 2.0), static_cast<float>(96.0 - height), 4,
                   static_cast<float>(height), (alpha << 24) | (accent & 0x00FFFFFFu));
        }
    }
    v.row(4, 98, 156, 20.6f, 0, "", false);
    v.row(4, 118.6f, 156, 20.6f, 1, "", !synced);
    v.row(4, 139.2f, 156, 20.6f, 2, "", synced);
    v.row(160, 98, 156, 20.6f, 3, "", false);
    v.row(160, 118.6f, 156, 20.6f, 4, "", false);
}

void ModDelay::prepare(float sr) {
    auto const n = static_cast<std::size_t>(std::floor(static_cast<double>(sr) * 5.0 / 100.0));
    left.prepare(std::max<std::size_t>(n, 4));
    right.prepare(std::max<std::size_t>(n, 4));
}

void ModDelay::set(float const* p, Ctx const&) {
    rate = p[0];
    depth = p[1] / 100.0f;
    mix = p[2] / 100.0f;
}

// Audio thread.
void ModDelay::process(float* L, float* R, int n, Ctx const& c) {
    if (left.size() == 0)
        return;
    float const sr = c.sr;
    // The sweep only lengthens the delay: 12 to 18 ms for the chorus and 1.2 to 5.2 ms for the
    // flanger at full depth, both well inside the 50 ms lines.
    float const base = sr * (flanger ? 0.0012f : 0.012f);
    float const sweep = sr * (flanger ? 0.004f : 0.006f) * depth;
    float const fb = flanger ? 0.6f : 0.0f;
    float const twoPi = static_cast<float>(kit::kTwoPi);
    float const inc = twoPi * rate / sr;
    auto run = [&](DelayLine& line, float x, float ph) {
        float const o = line.read(base + sweep * (0.5f + 0.5f * std::sin(ph)));
        line.write(x + fb * o);
        return x + mix * (o - x);
    };
    for (int i = 0; i < n; ++i) {
        L[i] = run(left, L[i], phase);
        // A quarter cycle ahead of the left, so the two channels sweep apart and the sound widens.
        R[i] = run(right, R[i], phase + 1.5707964f);
        phase += inc;
        if (phase > twoPi)
            phase -= twoPi;
    }
}

namespace {

EffectDef modDelayDef(char const* id, char const* name, char const* feature, int order, bool flanger, float rate,
                      float depth) {
    EffectDef d;
    d.id = id;
    d.name = name;
    d.feature = feature;
    d.order = order;
    d.params = {hz("RATE", 0.05f, 10.0f, rate), pct("DEPTH", 0.0f, 100.0f, depth), pct("MIX", 0.0f, 100.0f, 50.0f)};
    // dsp<T>() needs a default constructor, which ModDelay lacks. The flag is captured by value
    // because the factory outlives this call.
    d.make = [flanger] { return std::unique_ptr<Dsp>(new ModDelay(flanger)); };
    return d;
}

}  // namespace

}  // namespace orvl::fx

using namespace orvl::fx;

orvl::fx::EffectDef const& orvl_effect_delay() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.delay";
        d.name = "Orvelin Delay";
        d.feature = "delay";
        d.order = 110;
        ParamDef time = ms("TIME", 1.0f, 2000.0f, 250.0f);
        time.smooth = false;  // the delay glides its own time
        // set, draw and the summary address these by position, so the order here has to match
        // their indices.
        d.params = {choice("SYNC", {"Off", "On"}, 1.0f), choice("NOTE", kDelayDivisions, 5.0f), time,
                    pct("FEEDBACK", 0.0f, 95.0f, 35.0f), pct("MIX", 0.0f, 100.0f, 30.0f)};
        // Looks the description up when called, not while it is being built: calling
        // orvl_effect_delay during its own static initialisation would re-enter it.
        d.summary = [](float const* v) {
            EffectDef const& self = orvl_effect_delay();
            return v[0] >= 0.5f ? text(self.params[1], v[1]) : text(self.params[2], v[2]);
        };
        d.make = dsp<Delay>();
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_chorus() {
    static EffectDef const def = modDelayDef("orvelin.chorus", "Orvelin Chorus", "chorus", 120, false, 0.8f, 50.0f);
    return def;
}

orvl::fx::EffectDef const& orvl_effect_flanger() {
    static EffectDef const def =
        modDelayDef("orvelin.flanger", "Orvelin Flanger", "flanger", 130, true, 0.25f, 70.0f);
    return def;
}
