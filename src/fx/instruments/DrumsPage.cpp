// The drum machine's description, its kits and its own page with preview
// waveforms computed from the engine's voices. The page runs on the UI
// thread and touches only the preview caches of the instance.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/instruments/Drums.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

using namespace drums;

namespace {

// "+3", "-12", "0": semitones without a unit.
std::string semitoneText(float v) {
    // Zero takes the plain format because the signed one would print "+0". The buffer has room for
    // any 32-bit int with its sign.
    int const n = static_cast<int>(roundHalfAway(v));
    char buf[16];
    std::snprintf(buf, sizeof buf, n == 0 ? "%d" : "%+d", n);
    return buf;
}

EffectDef makeDef() {
    EffectDef d;
    d.id = "orvelin.drums";
    d.name = "OrvelinDrums";
    d.feature = "drum-machine";
    d.order = 40;
    std::string const kick = "Kick", snare = "Snare / Clap", hats = "Hats", toms = "Toms / Perc", out = "Output";
    // The order must match the parameter enum in Drums.h, because the engine reads its values by
    // position: the first entry arrives as kKickTune, the last as kLevel.
    d.params = {
        inModule(hz("KICK TUNE", 30, 120, 50), kick),
        inModule(ms("KICK DECAY", 50, 3000, 600), kick),
        inModule(pct("KICK PUNCH", 0, 100, 45), kick),
        inModule(hz("SNARE TUNE", 100, 400, 180), snare),
        inModule(pct("SNAPPY", 0, 100, 55), snare),
        inModule(ms("SNARE DECAY", 50, 1000, 250), snare),
        inModule(ms("CLAP DECAY", 50, 1000, 250), snare),
        inModule(pct("HAT TONE", 0, 100, 50), hats),
        inModule(ms("HAT DECAY", 10, 400, 60), hats),
        inModule(ms("OPEN DECAY", 100, 3000, 500), hats),
        inModule(ms("CYM DECAY", 200, 6000, 1500), hats),
        inModule(withText(integer("TOMS TUNE", -12, 12, 0), semitoneText), toms),
        inModule(ms("TOMS DECAY", 50, 2000, 400), toms),
        inModule(withText(integer("PERC TUNE", -12, 12, 0), semitoneText), toms),
        inModule(choice("A12 SOUND", {"Conga", "Clave"}, 0), toms),
        inModule(pct("DRIVE", 0, 100, 0), out),
        inModule(pct("ACCENT", 0, 100, 50), out),
        inModule(db("LEVEL", -24, 6, -6), out),
    };
    d.make = dsp<Drums>();
    // The numbers are parameter indices. Drive, accent and level (15, 16, 17) sit on the kick
    // page, as they have no page of their own.
    d.pages = {
        {"Kick", {0, 1, 2, 15, 16, 17}},
        {"Snare / Clap", {3, 4, 5, 6}},
        {"Hats", {7, 8, 9, 10}},
        {"Toms / Perc", {11, 12, 13, 14}},
    };
    // Walks the parameters in the order the pages show them, each index once, so 15 to 17 come
    // right after the kick's.
    d.cursor = {0, 1, 2, 15, 16, 17, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    d.instrument = true;
    using V = std::vector<std::pair<std::uint32_t, float>>;
    // Values are pairs of parameter index and setting in the parameter's own unit: {0, 42} is a
    // kick tune of 42 Hz and {14, 1} picks the clave. A kit lists only some indices; Deep Sub Kit,
    // for example, has none for 10, 11, 13, 14 and 17.
    auto kit = [](char const* name, V values) { return PresetDef{name, "drums", std::move(values)}; };
    d.presets = {
        PresetDef{"Init", "", {}},
        kit("Deep Sub Kit", {{0, 42}, {1, 2600}, {2, 25}, {3, 200}, {4, 70}, {5, 180}, {6, 320}, {7, 72}, {8, 35},
                             {9, 380}, {12, 900}, {15, 15}, {16, 40}}),
        kit("Boom Bap", {{0, 56}, {1, 420}, {2, 72}, {3, 165}, {4, 78}, {5, 320}, {6, 220}, {7, 35}, {8, 75},
                         {9, 420}, {15, 40}, {16, 65}}),
        kit("Old School", {{0, 45}, {1, 1800}, {2, 35}, {3, 190}, {4, 60}, {5, 280}, {6, 300}, {7, 45}, {8, 55},
                           {9, 550}, {10, 2500}, {15, 20}}),
        kit("Electro", {{0, 48}, {1, 1300}, {2, 55}, {3, 225}, {4, 48}, {5, 160}, {6, 200}, {7, 62}, {8, 40},
                        {9, 300}, {11, 2}, {12, 650}, {14, 1}, {15, 10}}),
        kit("Miami Bass", {{0, 38}, {1, 3000}, {2, 20}, {3, 235}, {4, 68}, {5, 160}, {7, 58}, {8, 30}, {9, 260},
                           {13, 2}, {14, 1}, {16, 35}, {17, -8}}),
        kit("Classic House", {{0, 54}, {1, 520}, {2, 82}, {3, 205}, {4, 62}, {5, 240}, {6, 380}, {7, 66}, {8, 50},
                              {9, 700}, {10, 2800}, {15, 10}}),
        kit("Techno", {{0, 47}, {1, 800}, {2, 75}, {3, 210}, {4, 40}, {5, 200}, {6, 420}, {7, 80}, {8, 28},
                       {9, 240}, {10, 1800}, {15, 50}, {16, 30}}),
        kit("Synth Pop", {{0, 58}, {1, 380}, {2, 50}, {3, 215}, {4, 52}, {5, 420}, {6, 320}, {7, 55}, {8, 60},
                          {9, 500}, {11, -3}, {12, 1100}}),
        kit("Lo-Fi", {{0, 50}, {1, 380}, {2, 28}, {3, 160}, {4, 45}, {5, 200}, {6, 200}, {7, 10}, {8, 85}, {9, 380},
                      {10, 900}, {13, -2}, {15, 65}, {16, 75}, {17, -8}}),
        kit("Minimal Clicks", {{0, 62}, {1, 240}, {2, 92}, {3, 300}, {4, 30}, {5, 110}, {6, 130}, {7, 90}, {8, 15},
                               {9, 150}, {10, 700}, {11, 5}, {12, 250}, {13, 5}, {14, 1}}),
    };
    return d;
}

// ---- Previews ----

// A voice rendered offline from a fresh state, without release or carry,
// in blocks of 64 until it ends; the rest of the vector stays 0.
template <class Voice, class Render>
std::vector<float> renderPreview(Voice voice, std::size_t count, Render&& render) {
    // The voices add to their output instead of overwriting it, so the buffer has to start at
    // zero.
    std::vector<float> out(count, 0.0f);
    // voice is a copy, so the caller's object is left as it was. With release at 1 and carry at 0,
    // Common::tail passes the raw sample through.
    voice.active = true;
    voice.release = 1.0f;
    voice.releaseMul = 1.0f;
    voice.carry = 0.0f;
    voice.carryMul = 1.0f;
    for (std::size_t at = 0; at < count; at += 64) {
        // The last block is shortened when count is not a multiple of 64, so nothing is written
        // past the end.
        int const n = static_cast<int>(std::min<std::size_t>(64, count - at));
        render(voice, out.data() + at, n);
        if (voice.end())
            break;
    }
    return out;
}

// Re-renders a cache when its key changed (or it holds nothing).
template <class Make>
void refresh(Preview& p, float a, float b, float c, Make&& make) {
    // Exact comparison is enough, as the keys are stored copies of the same parameter values and
    // not results of separate sums.
    if (!p.points.empty() && p.key[0] == a && p.key[1] == b && p.key[2] == c)
        return;
    // The points are replaced before the key, so if make throws, the old waveform still goes with
    // its old key.
    p.points = make();
    p.key[0] = a;
    p.key[1] = b;
    p.key[2] = c;
}

// A waveform on a quadratic time axis, one column per pixel.
void strip(View const& v, float y, float height, float rate, float seconds, std::vector<float> const& s) {
    float const c = y + height / 2.0f;
    v.fill(116, y, 200, height, v.color("inset"));
    v.line(116, c, 316, c, v.color("line"), 1.0f);
    if (!s.empty()) {
        std::uint32_t const wave = v.color("wave");
        long const count = static_cast<long>(s.size());
        long first = 0;
        // Leaves 3 pixels free above and below a full-scale wave.
        float const half = height / 2.0f - 3.0f;
        for (int n = 0; n < 200; ++n) {
            // Squaring spreads out the attack: column 100 of 200 has u = 0.5 and reaches only a
            // quarter of the time, 0.8 s of 3.2 s.
            float const u = static_cast<float>(n + 1) / 200.0f;
            // The final column asks for sample 12800 of a 12800-sample kick, one past the end, so
            // the index is limited to count - 1.
            long const e = std::min(static_cast<long>(std::ceil(u * u * seconds * rate)), count - 1);
            long const last = std::max(e, first);
            // Starting from the opposite extremes lets the first sample set both values. The
            // column then shows the full swing of its samples, so short peaks are not skipped.
            float hi = -1.0f, lo = 1.0f;
            for (long i = first; i <= last; ++i) {
                hi = std::max(hi, s[static_cast<std::size_t>(i)]);
                lo = std::min(lo, s[static_cast<std::size_t>(i)]);
            }
            hi = std::clamp(hi, -1.0f, 1.0f);
            lo = std::clamp(lo, -1.0f, 1.0f);
            float const x = 116.0f + static_cast<float>(n) + 0.5f;
            // The extra half pixel keeps a column visible where the wave is flat and both ends
            // would meet.
            v.line(x, c - hi * half, x, c - lo * half + 0.5f, wave, 1.0f);
            // The next column starts on this one's last sample, so neighbouring strokes share a
            // value and the wave has no gaps.
            first = e;
        }
    }
    v.stroke(116, y, 200, height, v.color("line"), 1.0f);
}

void kickPage(View const& v) {
    page::box(v, 4, 28, 108, 33, kKickTune, "TUNE", false);
    page::box(v, 4, 61, 108, 33, kKickDecay, "DECAY", false);
    page::box(v, 4, 94, 108, 33, kKickPunch, "PUNCH", false);
}

void kickSweep(View const& v) {
    // The pitch curve is computed directly and not measured from the preview. Depth, sweep time
    // and body share repeat the numbers in Kick::start and Kick::render, so a change there has to
    // be made here too.
    float const P = v.value(kKickPunch) / 100.0f;
    float pts[122];
    for (int j = 0; j <= 60; ++j) {
        float const u = static_cast<float>(j) / 60.0f;
        // Same squared 3.2 s axis and the same 200 pixels as the kick's strip, so the sweep lines
        // up with the wave beneath it.
        float const t = 3.2f * u * u;
        float const ratio = 1.0f + (4.0f * P + 0.5f) * std::exp(-t / ((22.0f - 12.0f * P) * 0.001f)) +
                            0.1f * std::exp(-t / 0.15f);
        pts[2 * j] = 116.0f + 200.0f * u;
        // A log scale for pitch: ratio 1 lands on y = 123 and ratio 6 on y = 32. Full punch starts
        // at 5.6, near y = 35.5, so the curve stays inside the box. The tune is left out because
        // only the ratio is drawn.
        pts[2 * j + 1] = 123.0f - 91.0f * std::log2(ratio) / std::log2(6.0f);
    }
    v.poly(pts, 61, v.color("accent"), 2.0f);
    page::field(v, 4, 127, 104, 33, kDrive, "", false);
    page::field(v, 108, 127, 104, 33, kAccent, "", false);
    page::field(v, 212, 127, 104, 33, kLevel, "", false);
}

void hatsPage(View const& v) {
    page::box(v, 4, 28, 108, 33, kHatTone, "TONE", false);
    page::box(v, 4, 61, 108, 33, kHatDecay, "DECAY", false);
    page::box(v, 4, 94, 108, 33, kOpenDecay, "", false);
    page::box(v, 4, 127, 108, 33, kCymDecay, "", false);
    float const F = hatCentre(v.value(kHatTone));
    page::curve(
        v, 116, 29, 200, 64,
        [F](float x) {
            // The response is the product of the two filters from Hat::start, the band-pass at F
            // and the high-pass at 0.65 F, with the same damping values. At x = F the band-pass
            // gives exactly 1 and the high-pass about 0.84, so the curve is near -0.8 dB there.
            float const b = x / F, c = x / (0.65f * F);
            float const bb = 0.9090909f * b, cc = 1.4285715f * c;
            float const bp = bb * bb / ((1.0f - b * b) * (1.0f - b * b) + bb * bb);
            float const hp = c * c * c * c / ((1.0f - c * c) * (1.0f - c * c) + cc * cc);
            // bp and hp are squared magnitudes, hence 10 and not 20. The floor of 1e-9, or -90 dB,
            // avoids the logarithm of zero.
            return 10.0f * std::log10(std::max(bp * hp, 1e-9f));
        },
        -48.0f, 6.0f);
    v.fill(116, 95, 200, 64, v.color("inset"));
    struct Decay {
        // Drawn in this order, so the closed hat's short curve lies on top of the longer ones.
        int index;
        char const* role;
    } const decays[] = {{kCymDecay, "good"}, {kOpenDecay, "text-dim"}, {kHatDecay, "accent"}};
    for (Decay const& d : decays) {
        float const T = v.value(d.index) / 1000.0f;
        float pts[162];
        for (int n = 0; n <= 80; ++n) {
            float const u = static_cast<float>(n) / 80.0f;
            // The axis ends at 6 s, the longest cymbal decay, and is squared so that short hats
            // still show a shape. A decay of 1.5 s has fallen 60 dB at u = 0.5, the middle of the
            // box.
            float const t = 6.0f * u * u;
            float const levelAt = std::exp(-6.9078f * t / T);
            pts[2 * n] = 117.0f + 198.0f * u;
            // The height follows linear level and not dB: full level is at y = 99 and silence at y
            // = 155.
            pts[2 * n + 1] = 99.0f + 56.0f * (1.0f - levelAt);
        }
        v.poly(pts, 81, v.color(d.role), 2.0f);
    }
    v.stroke(116, 95, 200, 64, v.color("line"), 1.0f);
}

void tomsPage(View const& v) {
    page::box(v, 4, 28, 108, 33, kTomsTune, "", false);
    page::box(v, 4, 61, 108, 33, kTomsDecay, "", false);
    page::box(v, 4, 94, 108, 33, kPercTune, "", false);
    page::box(v, 4, 127, 108, 33, kA12Sound, "", false);
    v.fill(116, 29, 200, 130, v.color("inset"));
    auto yOf = [](float f) {
        // The clamp keeps pitches inside the two decades the axis covers. 400 Hz, the middle on a
        // log scale, lands on y = 94.
        float const c = std::clamp(f, 40.0f, 4000.0f);
        return 32.0f + 124.0f * (1.0f - std::log(c / 40.0f) / std::log(100.0f));
    };
    // The square root widens the start in the same way as the squared axes elsewhere: 0.6 s of 2.4
    // s is already half way across. The longest tom, 2000 ms times 1.15, lasts 2.3 s and fits.
    auto xOf = [](float t) { return 117.0f + 198.0f * std::sqrt(std::clamp(t / 2.4f, 0.0f, 1.0f)); };
    v.line(116, yOf(100), 316, yOf(100), v.color("line"), 1.0f);
    v.line(116, yOf(1000), 316, yOf(1000), v.color("line"), 1.0f);
    auto pitch = [&](float f0, float depth, float tau, float duration, std::uint32_t argb) {
        float pts[82];
        float const span = std::min(duration, 2.4f);
        for (int k = 0; k <= 40; ++k) {
            // Points are spread over the sound's own length, so a 30 ms rim shot gets as many as a
            // long tom.
            float const t = static_cast<float>(k) * span / 40.0f;
            pts[2 * k] = xOf(t);
            pts[2 * k + 1] = yOf(f0 * (1.0f + depth * std::exp(-t / tau)));
        }
        v.poly(pts, 41, argb, 2.0f);
    };
    float const o = std::exp2(v.value(kPercTune) / 12.0f);
    std::uint32_t const good = v.color("good");
    // Rim and cowbell have a steady pitch, so each partial is a flat line as long as its decay.
    // With depth 0 the time constant does not matter, but it must not be zero because it is a
    // divisor.
    pitch(455.0f * o, 0.0f, 0.001f, 0.03f, good);
    pitch(1690.0f * o, 0.0f, 0.001f, 0.03f, good);
    pitch(560.0f * o, 0.0f, 0.001f, 0.55f, good);
    pitch(835.0f * o, 0.0f, 0.001f, 0.55f, good);
    if (v.value(kA12Sound) >= 0.5f)
        pitch(2500.0f * o, 0.0f, 0.001f, 0.07f, good);
    else
        pitch(330.0f * o, 0.15f, 0.015f, 0.23f, good);
    float const r = std::exp2(v.value(kTomsTune) / 12.0f);
    float const decay = v.value(kTomsDecay) / 1000.0f;
    std::uint32_t const accent = v.color("accent");
    // Base pitches, bend and decay factors are copies of the tom settings in Drums.cpp and have to
    // follow them.
    pitch(92.0f * r, 0.45f, 0.045f, decay * 1.15f, accent);
    pitch(136.0f * r, 0.45f, 0.045f, decay * 1.0f, accent);
    pitch(190.0f * r, 0.45f, 0.045f, decay * 0.85f, accent);
    v.stroke(116, 29, 200, 130, v.color("line"), 1.0f);
}

}  // namespace

void Drums::draw(View& v) {
    // The clamped value also indexes kSect, so a section out of range shows the nearest page and
    // never reads past the titles.
    int const s = std::clamp(v.section, 0, 3);
    v.title("OrvelinDrums", kSect[s]);
    if (s == 0) {
        float const tune = v.value(kKickTune), decay = v.value(kKickDecay), P = v.value(kKickPunch) / 100.0f;
        refresh(previews[0], tune, decay, P, [&] {
            Kick k;
            // A low rate of 4000 Hz is enough for the picture and keeps the work small. The same
            // rate goes to start, render and strip, and 12800 samples at it make the 3.2 s that
            // strip spans.
            k.start(tune, decay, P, 0.7f, 4000.0f);
            return renderPreview(k, 12800, [](Kick& voice, float* out, int n) { voice.render(out, n, 4000.0f); });
        });
        kickPage(v);
        strip(v, 29, 97, 4000.0f, 3.2f, previews[0].points);
        // The sweep comes last, because strip fills its background and would cover it.
        kickSweep(v);
    } else if (s == 1) {
        float const tune = v.value(kSnareTune), snappy = v.value(kSnappy) / 100.0f, decay = v.value(kSnareDecay);
        // The snare is keyed apart from the clap, so moving one decay does not render the other
        // again. 8000 samples at 8000 Hz are one second.
        refresh(previews[1], tune, snappy, decay, [&] {
            Snare sn;
            sn.start(tune, snappy, decay, 0.85f, 8000.0f);
            return renderPreview(sn, 8000, [](Snare& voice, float* out, int n) { voice.render(out, n, 8000.0f); });
        });
        float const clapDecay = v.value(kClapDecay);
        // The clap depends on a single parameter, so the two spare keys are constant zeros and
        // always match after the first render.
        refresh(previews[2], clapDecay, 0.0f, 0.0f, [&] {
            Clap c;
            c.start(clapDecay, 0.85f, 8000.0f);
            return renderPreview(c, 8000, [](Clap& voice, float* out, int n) { voice.render(out, n); });
        });
        page::box(v, 4, 28, 108, 33, kSnareTune, "TUNE", false);
        page::box(v, 4, 61, 108, 33, kSnappy, "", false);
        page::box(v, 4, 94, 108, 33, kSnareDecay, "DECAY", false);
        page::box(v, 4, 127, 108, 33, kClapDecay, "", false);
        strip(v, 29, 64, 8000.0f, 1.0f, previews[1].points);
        strip(v, 95, 64, 8000.0f, 1.0f, previews[2].points);
    } else if (s == 2) {
        hatsPage(v);
    } else {
        tomsPage(v);
    }
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_drums() {
    // Built on the first call and kept for the rest of the program, so the returned pointer stays
    // valid and later calls get the same one. The language makes this first construction happen
    // once even with several threads.
    static orvl::fx::EffectDef const def = orvl::fx::makeDef();
    return &def;
}
