// The drawbar organ's description, presets and three pages: the nine
// drawbars, the upper drawbars with the percussion, and the rotary speaker
// with its turning horn and drum. The pages run on the UI thread and read
// parameter values only through the view, and of the engine only the rotor
// angles and speeds it publishes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "fx/Entries.h"
#include "fx/ValueText.h"
#include "fx/instruments/Organ.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

using namespace organ;

namespace {

using Pairs = std::vector<std::pair<std::uint32_t, float>>;
using Bars = std::array<std::uint8_t, kBars>;

// The push order is the parameter numbering: it must match the enum in Organ.h, because set, the
// pages and the presets all address parameters by those indices. Inserting one in the middle
// shifts everything after it.
EffectDef makeDef() {
    EffectDef d;
    d.id = "orvelin.organ";
    d.name = "OrvelinOrgan";
    d.feature = "organ";
    d.order = 60;
    std::string const bars = "Drawbars", perc = "Percussion", rotary = "Rotary";
    char const* const names[kBars] = {"16'", "5 1/3'", "8'", "4'", "2 2/3'", "2'", "1 3/5'", "1 1/3'", "1'"};
    // The default registration is 88 8000 000, the same three full bars that the engine's barGain
    // starts with.
    for (int j = 0; j < kBars; ++j)
        d.params.push_back(inModule(integer(names[j], 0, 8, j < 3 ? 8.0f : 0.0f), bars));
    d.params.push_back(inModule(choice("PERCUSSION", {"Off", "2nd", "3rd"}, 0), perc));
    d.params.push_back(inModule(choice("PERC DECAY", {"Fast", "Slow"}, 0), perc));
    d.params.push_back(inModule(pct("PERC LEVEL", 0, 100, 60), perc));
    d.params.push_back(inModule(pct("KEY CLICK", 0, 100, 40), perc));
    d.params.push_back(inModule(choice("SPEED", {"Slow", "Fast"}, 0), rotary));
    d.params.push_back(inModule(pct("DEPTH", 0, 100, 70), rotary));
    d.params.push_back(inModule(pct("DRIVE", 0, 100, 20), rotary));
    d.params.push_back(inModule(db("VOLUME", -24, 6, -6), "Output"));
    d.make = dsp<Organ>();
    // These lists hold parameter indices, so they need the same care as the enum: 0 to 8 are
    // drawbars, 9 to 12 percussion and click, 13 to 15 the speaker and drive, 16 the volume.
    d.pages = {{"Drawbars", {0, 1, 2, 3, 4, 5}}, {"Upper / Perc", {6, 7, 8, 9, 10, 11, 12}}, {"Rotary", {13, 14, 15, 16}}};
    for (std::uint32_t i = 0; i < kCount; ++i)
        d.cursor.push_back(i);
    d.instrument = true;
    // Each entry of rest pairs a parameter index with a value in that parameter's own units, for
    // example {kVolume, -10} for -10 dB or {kSpeed, 1} for Fast.
    auto keys = [](char const* name, Bars const& b, Pairs rest) {
        return PresetDef{name, "keys", Organ::drawbarValues(b, std::move(rest))};
    };
    // Init carries no values at all. Mellow Bass is written out because the helper above fixes the
    // category to "keys".
    d.presets = {
        {"Init", "", {}},
        keys("Full Gospel", {8, 8, 8, 8, 8, 8, 8, 8, 8},
             {{kPercussion, 0}, {kKeyClick, 55}, {kSpeed, 1}, {kDepth, 85}, {kDrive, 45}, {kVolume, -10}}),
        keys("Jazz Ballad", {8, 3, 8, 0, 0, 0, 0, 0, 0},
             {{kPercussion, 2}, {kPercDecay, 1}, {kPercLevel, 45}, {kKeyClick, 25}, {kSpeed, 0}, {kDepth, 60},
              {kDrive, 10}}),
        keys("Soul Groove", {8, 8, 8, 8, 0, 0, 0, 0, 0},
             {{kPercussion, 2}, {kPercDecay, 0}, {kPercLevel, 70}, {kKeyClick, 55}, {kSpeed, 0}, {kDepth, 70},
              {kDrive, 30}, {kVolume, -7}}),
        keys("Rock Drive", {8, 8, 8, 8, 0, 0, 0, 0, 4},
             {{kPercussion, 0}, {kKeyClick, 70}, {kSpeed, 1}, {kDepth, 85}, {kDrive, 85}, {kVolume, -8}}),
        keys("Soft Flutes", {0, 0, 8, 6, 0, 0, 0, 0, 0},
             {{kPercussion, 0}, {kKeyClick, 10}, {kSpeed, 0}, {kDepth, 50}, {kDrive, 0}, {kVolume, -3}}),
        keys("Bright Perc", {8, 0, 8, 0, 0, 0, 0, 0, 8},
             {{kPercussion, 2}, {kPercDecay, 0}, {kPercLevel, 85}, {kKeyClick, 50}, {kSpeed, 0}, {kDepth, 65},
              {kDrive, 20}}),
        keys("Church Swell", {8, 7, 8, 6, 6, 6, 4, 5, 6},
             {{kPercussion, 0}, {kKeyClick, 0}, {kSpeed, 0}, {kDepth, 15}, {kDrive, 0}, {kVolume, -10}}),
        PresetDef{"Mellow Bass", "bass",
                  Organ::drawbarValues({8, 0, 5, 0, 0, 0, 0, 0, 0},
                                       {{kPercussion, 0}, {kKeyClick, 20}, {kSpeed, 0}, {kDepth, 30}, {kDrive, 10},
                                        {kVolume, 1}})},
    };
    return d;
}

// Rounding and clamping to 0..8 guarantee a single digit, which both registration and drawbar rely
// on when they add the result to '0'.
int setting(View const& v, int i) {
    return std::clamp(static_cast<int>(roundHalfAway(v.value(i))), 0, 8);
}

// The octave bars, the sub-harmonic bars and the other harmonics.
enum class Family { Octave, Sub, Harmonic };
// Used only to colour the handles. The 5 1/3' bar counts as a sub-harmonic beside 16', although it
// sounds above the key's 8' pitch.
Family family(int i) {
    if (i == kBar8 || i == kBar4 || i == kBar2 || i == kBar1)
        return Family::Octave;
    return i == kBar16 || i == kBar513 ? Family::Sub : Family::Harmonic;
}

// The footages are split in two so that a fraction goes on a second line: 5 1/3' shows "5" above
// "1/3". An empty fraction draws nothing.
constexpr char const* kWhole[kBars] = {"16'", "5", "8'", "4'", "2", "2'", "1", "1", "1'"};
constexpr char const* kFrac[kBars] = {"", "1/3", "", "", "2/3", "", "3/5", "1/3", ""};

// Plots 1.5 seconds of percussion decay across 94 units. At a level of 60 % the curve starts 0.6 *
// 118 = 70.8 above the baseline at y 153; with percussion off it is a flat, dimmed line.
void percussionGraph(View const& v) {
    v.fill(214, 29, 102, 130, v.color("inset"));
    v.line(218, 153, 312, 153, v.color("line"), 1.0f);
    float pts[2 * 52];
    bool const on = v.value(kPercussion) >= 0.5f;
    // The same two decay times, in seconds, that Organ::set gives the engine. Change them together
    // or the graph no longer matches the sound.
    float const D = v.value(kPercDecay) >= 0.5f ? 0.38f : 0.1f;
    float const L = std::clamp(v.value(kPercLevel) / 100.0f, 0.0f, 1.0f);
    for (int k = 0; k < 52; ++k) {
        pts[2 * k] = 218.0f + static_cast<float>(k) * 94.0f / 51.0f;
        pts[2 * k + 1] =
            on ? 153.0f - L * std::exp(-(static_cast<float>(k) * 1.5f / 51.0f) / D) * 118.0f : 153.0f;
    }
    v.poly(pts, 52, v.color(on ? "accent" : "text-dim"), 2.0f);
    v.stroke(214, 29, 102, 130, v.color("line"), 1.0f);
}

// A circle of radius r as a polyline of 17 points.
void ring(View const& v, float cx, float cy, float r, float width) {
    float pts[2 * 17];
    // Point 16 falls on point 0 again, which closes the circle.
    for (int k = 0; k <= 16; ++k) {
        float const a = static_cast<float>(k) * 6.2831855f / 16.0f;
        pts[2 * k] = cx + r * std::cos(a);
        pts[2 * k + 1] = cy + r * std::sin(a);
    }
    v.poly(pts, 17, v.color("line"), width);
}

// The published speeds are 0 until the engine has processed its first block, so the slow-speed
// value passed as before is shown until then. One decimal is kept: 0.83 reads "0.8 Hz".
std::string speedText(float hz, float before) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f Hz", static_cast<double>(hz > 0.0f ? hz : before));
    return buf;
}

}  // namespace

// The position in bars doubles as the parameter index, which holds because the drawbars are
// parameters 0 to 8. The pairs in rest follow in their given order and are not checked for
// repeats.
std::vector<std::pair<std::uint32_t, float>> Organ::drawbarValues(Bars const& bars, Pairs rest) {
    Pairs out;
    out.reserve(kBars + rest.size());
    for (int j = 0; j < kBars; ++j)
        out.push_back({static_cast<std::uint32_t>(j), static_cast<float>(bars[static_cast<std::size_t>(j)])});
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::string Organ::registration(View const& v) {
    std::string s;
    for (int i = 0; i < kBars; ++i) {
        if (i == 2 || i == 6)
            s += ' ';
        s += static_cast<char>('0' + setting(v, i));
    }
    return s;
}

// Draws one bar in one of three states. A plain bar has neutral colours, a selected one gets an
// accent strip and outline, and one being edited has its whole panel filled with the accent, so
// everything on top switches to on-accent shades to stay readable.
void Organ::drawbar(View const& v, float x, float y, float w, float h, int index) {
    bool const selected = index == v.cursor;
    bool const edited = selected && v.editing;
    std::uint32_t const accent = v.color("accent"), onAccent = v.color("on-accent");
    std::uint32_t label = v.color("text-dim");
    if (edited) {
        v.fill(x, y, w, h, accent);
        label = page::scaledAlpha(onAccent, 0.7);
    } else if (selected) {
        v.fill(x, y, 4, h, accent);
        label = accent;
    }
    // The label tables have nine entries, so the index is held to 0..8 before reading them.
    int const i = std::clamp(index, 0, kBars - 1);
    v.text(x + 4, y + 1, w - 6, 16, kWhole[i], 16, 1, label);
    if (*kFrac[i])
        v.text(x + 4, y + 16, w - 6, 16, kFrac[i], 16, 1, label);

    int const n = setting(v, index);
    float const cx = x + 2 + w / 2;
    float const top = y + 34;
    // A higher setting pulls the handle further down, as on a real drawbar. With h = 130 a step is
    // 76 / 8 = 9.5, so setting 8 puts the 18-unit handle at y + 110 and its lower edge at y + 128,
    // exactly the end of the slot.
    float const step = (h - 54) / 8;
    float const handleY = top + static_cast<float>(n) * step;
    v.fill(cx - 5, top, 10, y + h - 2 - top, edited ? page::scaledAlpha(onAccent, 0.25) : v.color("inset"));
    if (n > 0) {
        v.fill(cx - 3, top, 6, handleY - top, edited ? page::scaledAlpha(onAccent, 0.6) : v.color("line"));
        std::uint32_t const mark = edited ? accent : v.color("inset");
        // One mark per unit on the exposed shaft, so the setting can be counted as well as read;
        // the last one sits just above the handle.
        for (int k = 1; k <= n; ++k) {
            float const my = top + static_cast<float>(k) * step - 1;
            v.line(cx - 3, my, cx + 3, my, mark, 1.0f);
        }
    }
    Family const f = family(index);
    std::uint32_t const handle = edited                ? onAccent
                                 : f == Family::Octave ? v.color("text")
                                 : f == Family::Sub    ? v.color("text-dim")
                                                       : v.color("base");
    v.fill(x + 6, handleY, w - 8, 18, handle);
    if (selected && !edited)
        v.stroke(x + 6, handleY, w - 8, 18, accent, 2.0f);
    else
        v.stroke(x + 6, handleY, w - 8, 18, v.color("line"), 1.0f);
    // The digit must contrast with the handle: harmonic handles use the base colour and need
    // text-coloured digits, while the other two families need the reverse.
    std::uint32_t const digit = edited ? accent : f == Family::Harmonic ? v.color("text") : v.color("base");
    v.text(x + 6, handleY, w - 8, 18, std::string(1, static_cast<char>('0' + n)), 16, 1, digit);
}

// Sections 2 and up show the speaker, 0 and below all nine drawbars, and 1 the last three bars
// with the percussion. The speaker branch returns early because its title replaces the
// registration.
void Organ::draw(View& v) {
    int const s = v.section;
    if (s >= 2) {
        v.title("OrvelinOrgan", "ROTARY");
        // Four boxes of 33 units stack from y 28 to 160, for speed, depth, drive and volume; this
        // relies on those four being consecutive in the enum.
        for (int k = 0; k < 4; ++k)
            page::box(v, 4, 28.0f + 33.0f * static_cast<float>(k), 100, 33, kSpeed + k, "", false);
        v.fill(110, 29, 206, 130, v.color("inset"));
        std::uint32_t const accent = v.color("accent"), dim = v.color("text-dim");

        float const hx = 165.62f, hy = 87.0f;
        v.text(119.62f, 31, 92, 16, "HORN", 16, 1, dim);
        ring(v, hx, hy, 36, 1.0f);
        float const ha = hornAngle.load(std::memory_order_relaxed);
        float const c = std::cos(ha), sn = std::sin(ha);
        // The horn's mouth lies on the ring. Since y grows downwards, the horn's rising angle
        // turns clockwise on screen and the drum's falling angle anticlockwise.
        float const tx = hx + 36 * c, ty = hy + 36 * sn;
        v.line(hx, hy, tx, ty, accent, 3.0f);
        // The offset (-sn, c) is at right angles to the arm, so this draws the mouth as an 18-unit
        // bar across its tip.
        v.line(tx - 9 * sn, ty + 9 * c, tx + 9 * sn, ty - 9 * c, accent, 3.0f);
        // The dim counterweight points the opposite way at 0.6 of the radius.
        v.line(hx, hy, hx - 21.6f * c, hy - 21.6f * sn, dim, 2.0f);
        v.text(119.62f, 127, 92, 16, speedText(hornRateShown.load(std::memory_order_relaxed), 0.83f), 16, 1,
               v.color("text"));

        float const dx = 260.38f, dy = 87.0f;
        v.text(214.38f, 31, 92, 16, "DRUM", 16, 1, dim);
        ring(v, dx, dy, 36, 2.0f);
        float const da = drumAngle.load(std::memory_order_relaxed);
        constexpr int kArc = 7;
        float arc[2 * (kArc + 1)];
        // The arc covers 80 degrees centred on the drum's angle, drawn as seven straight pieces,
        // hence the eight points.
        float const from = da - 40.0f * 3.14159265f / 180.0f;
        float const span = 80.0f * 3.14159265f / 180.0f;
        for (int k = 0; k <= kArc; ++k) {
            float const a = from + span * static_cast<float>(k) / static_cast<float>(kArc);
            arc[2 * k] = dx + 34 * std::cos(a);
            arc[2 * k + 1] = dy + 34 * std::sin(a);
        }
        v.poly(arc, kArc + 1, accent, 5.0f);
        v.line(dx, dy, dx + 30 * std::cos(da), dy + 30 * std::sin(da), accent, 2.0f);
        v.text(214.38f, 127, 92, 16, speedText(drumRateShown.load(std::memory_order_relaxed), 0.67f), 16, 1,
               v.color("text"));
        v.stroke(110, 29, 206, 130, v.color("line"), 1.0f);
        return;
    }
    v.title("OrvelinOrgan", registration(v));
    if (s <= 0) {
        // Nine bars of 104 / 3 units fill 312 units, from x 4 to 316.
        float const w = 104.0f / 3.0f;
        for (int i = 0; i < kBars; ++i)
            drawbar(v, 4 + static_cast<float>(i) * w, 28, w, 130, i);
        return;
    }
    // Only three bars share the left side here; at 34 units each they end at x 106, clear of the
    // boxes at 110.
    for (int i = 6; i < kBars; ++i)
        drawbar(v, 4 + static_cast<float>(i - 6) * 34, 28, 34, 130, i);
    for (int k = 0; k < 4; ++k)
        page::box(v, 110, 28.0f + 33.0f * static_cast<float>(k), 100, 33, kPercussion + k, "", false);
    percussionGraph(v);
}

}  // namespace orvl::fx

// C linkage gives the entry point an unmangled name that can be found by that exact spelling.
extern "C" orvl::fx::EffectDef const* orvl_effect_organ() {
    // Built once, on the first call, even if several threads arrive together. The pointer stays
    // valid until the program's static objects are destroyed, and the caller must not delete it.
    static orvl::fx::EffectDef const def = orvl::fx::makeDef();
    return &def;
}
