/*
 * Holds the built-in colour themes, the current theme and the tables that give its colours names,
 * with helpers for picking and parsing colours and a scroll bar drawn in them. A built-in theme
 * starts as a table row, whose eleven base colours are expanded to the full set before its own
 * chrome, shade and pad colour are applied. The current theme is one shared object handed out by
 * reference, so a change to it shows in whatever is painted next. The role table also decides
 * which colours count when two themes are compared.
 */
#include "ui/Theme.h"

#include <array>
#include <cmath>

namespace orvl {

// Goes through the role table, so a colour member added to Theme is compared only once it has a
// role there.
bool Theme::operator==(Theme const& o) const {
    for (ThemeRole const& r : themeRoles())
        if (this->*r.member != o.*r.member)
            return false;
    return chrome == o.chrome && pads == o.pads && padHit == o.padHit;
}

// Takes colours as 0xAARRGGBB. The members not passed in are copied from related ones; multi,
// chrome and the pad colours keep the defaults of Theme.
Theme mkTheme(std::uint32_t base, std::uint32_t surface, std::uint32_t inset, std::uint32_t line, std::uint32_t text,
              std::uint32_t textDim, std::uint32_t accent, std::uint32_t good, std::uint32_t warn, std::uint32_t wave,
              std::uint32_t loop) {
    Theme t;
    t.base = juce::Colour(base);
    t.surface = juce::Colour(surface);
    t.inset = juce::Colour(inset);
    t.line = juce::Colour(line);
    t.text = juce::Colour(text);
    t.textDim = juce::Colour(textDim);
    t.accent = juce::Colour(accent);
    t.good = juce::Colour(good);
    t.warn = juce::Colour(warn);
    t.wave = juce::Colour(wave);
    t.loop = juce::Colour(loop);
    // These copies read members set above, so they must come after them. A caller wanting a
    // different shade or cursor sets it on the result.
    t.shade = t.accent;
    t.cursor = t.text;
    t.playhead = t.text;
    t.slice = t.good;
    t.fx = t.good;
    t.fader = t.wave;
    t.knob = t.wave;
    t.pan = t.loop;
    return t;
}

namespace {

struct BuiltinRow {
    char const* name;
    // The order must match the parameters of mkTheme, which gets these by position.
    std::uint32_t c[11];  // base surface inset line text textDim accent good warn wave loop
    std::int32_t chrome;
    std::uint32_t shade;  // 0: the accent
    std::uint32_t pads;
};

// A row's position is its theme index. The list order names rows by number, so inserting or moving
// one changes what those numbers mean.
constexpr BuiltinRow kBuiltins[kBuiltinThemes] = {
    {"Orvelin", {0xFF000000, 0xFF0A0A0A, 0xFF000000, 0xFF2A2A2A, 0xFFFFFFFF, 0xFF808080, 0xFF3794FF, 0xFF33CC77, 0xFFD04040, 0xFF007ACC, 0xFF007ACC}, 0, 0, 0x005AFF},
    {"Dark", {0xFF0E1116, 0xFF1B2430, 0xFF10161D, 0xFF26303A, 0xFFE9EEF3, 0xFF7C8A99, 0xFFFF8A00, 0xFF58D58A, 0xFFD0463A, 0xFF5FD0FF, 0xFFB088FF}, 0, 0, 0xFF7A00},
    {"Amber", {0xFF0A0A08, 0xFF201A10, 0xFF100D08, 0xFF3A2F1C, 0xFFFFB84D, 0xFF8A6A33, 0xFFFFD27F, 0xFFC9A24A, 0xFFC0582E, 0xFFFFB84D, 0xFFD79A4A}, 0, 0, 0xFFA000},
    {"Mono", {0xFF101216, 0xFF1F242B, 0xFF141720, 0xFF333A44, 0xFFF2F4F7, 0xFF8B94A0, 0xFFE9EEF3, 0xFF9AA6B2, 0xFFC86A6A, 0xFFB9C2CC, 0xFFCAD2DB}, 0, 0, 0xFFFFFF},
    {"Light", {0xFFF4F6F8, 0xFFFFFFFF, 0xFFE9EDF1, 0xFFCBD4DD, 0xFF1A2430, 0xFF61707F, 0xFF1E6FFF, 0xFF1C9150, 0xFFD23B2E, 0xFF1C87CC, 0xFF7A5CFF}, 0, 0, 0x1E6FFF},
    {"Midnight", {0xFF0A0F1E, 0xFF15203A, 0xFF0C1428, 0xFF243154, 0xFFE6ECFB, 0xFF7889AD, 0xFF4FC3FF, 0xFF55D6A0, 0xFFE05570, 0xFF4FC3FF, 0xFF9F8CFF}, 0, 0, 0x30B0FF},
    {"Phosphor", {0xFF001000, 0xFF03200A, 0xFF000A00, 0xFF0A3A14, 0xFF46FF7A, 0xFF2A9C4C, 0xFF9DFF6A, 0xFF46FF7A, 0xFFFFB000, 0xFF46FF7A, 0xFF9DFF6A}, 0, 0, 0x20FF50},
    {"Slate", {0xFF11151A, 0xFF1D242D, 0xFF141A20, 0xFF2C3742, 0xFFDDE3EA, 0xFF7E8B99, 0xFF30C0B0, 0xFF5BD68A, 0xFFD8604E, 0xFF46B6C8, 0xFF8AA0C0}, 0, 0, 0x00C0A0},
    {"Crimson", {0xFF120A0C, 0xFF24161A, 0xFF0E0809, 0xFF3A2228, 0xFFF3E6EA, 0xFFA07B84, 0xFFFF4D5E, 0xFFFFC857, 0xFFFF8A3A, 0xFFFF6F87, 0xFFC06FB0}, 0, 0, 0xFF1030},
    {"Ocean", {0xFF081418, 0xFF10242C, 0xFF0A1A20, 0xFF1E3640, 0xFFE0F0F4, 0xFF6F98A4, 0xFF1FC7D4, 0xFF3FD6A0, 0xFFE0745A, 0xFF2FB7E0, 0xFF6FC0D0}, 0, 0, 0x00C8D8},
    {"Violet", {0xFF130D1C, 0xFF221A30, 0xFF0F0A18, 0xFF362A4C, 0xFFECE6F7, 0xFF8A7CA8, 0xFFB36CFF, 0xFFE0A8FF, 0xFFFF6A8A, 0xFF9B7CFF, 0xFFC88CFF}, 0, 0, 0x9030FF},
    {"Sunset", {0xFF1A0E12, 0xFF2C1820, 0xFF140A0E, 0xFF44222E, 0xFFFFE8DD, 0xFFB08A84, 0xFFFF7A4D, 0xFFFFD166, 0xFFFF4D6A, 0xFFFF9A5C, 0xFFFF6FA0}, 0, 0, 0xFF4818},
    {"Contrast", {0xFF000000, 0xFF101010, 0xFF000000, 0xFF3A3A3A, 0xFFFFFFFF, 0xFFB0B0B0, 0xFFFFE000, 0xFF00E676, 0xFFFF3B30, 0xFFFFE000, 0xFF00B0FF}, 0, 0, 0xFFE000},
    {"MPC60", {0xFF5ECCC2, 0xFF68D4CA, 0xFF55C0B6, 0xFF2F8A92, 0xFF0A2858, 0xFF1C4E7C, 0xFF062A80, 0xFF0A2858, 0xFF0A2858, 0xFF0A2858, 0xFF1C4E7C}, 1, 0xFF3A9AB8, 0x00FFD0},
    {"MPC60 II", {0xFF1A34E0, 0xFF2440EA, 0xFF152CCC, 0xFF5C78F0, 0xFFE8F4FF, 0xFFA8BEF8, 0xFFFFFFFF, 0xFFE8F4FF, 0xFFE8F4FF, 0xFFE8F4FF, 0xFFA8BEF8}, 1, 0xFF000A70, 0x1030FF},
    {"MPC3000", {0xFF1670B4, 0xFF1A74B8, 0xFF1366A6, 0xFF63B4E6, 0xFFF0FCFF, 0xFFA6DCF4, 0xFFFFFFFF, 0xFFE0F7FF, 0xFFE0F7FF, 0xFFE0F7FF, 0xFFA6DCF4}, 2, 0xFF06305C, 0x20A0FF},
    {"MPC2000XL", {0xFFF4EACB, 0xFFF8F0D6, 0xFFEDE1BE, 0xFFB8A0B0, 0xFF4A2360, 0xFF7E5C92, 0xFF6A3A8A, 0xFF4A2360, 0xFF4A2360, 0xFF4A2360, 0xFF7E5C92}, 3, 0, 0x8020FF},
    {"MPC2500", {0xFFA4DC52, 0xFFACE25C, 0xFF98D048, 0xFF5E8E34, 0xFF15300F, 0xFF3C5E22, 0xFF1E5A96, 0xFF15300F, 0xFF15300F, 0xFF15300F, 0xFF3C5E22}, 4, 0, 0x70FF00},
};

// Saturation and brightness for swatch rows 1 to 5: two pale rows, the full colours, then two
// darker ones. Entry 0 is a filler, since row 0 holds the greys.
constexpr float kSat[6] = {0.0f, 0.3f, 0.55f, 1.0f, 1.0f, 1.0f};
constexpr float kVal[6] = {0.0f, 1.0f, 1.0f, 1.0f, 0.7f, 0.42f};

}  // namespace

Theme themeColorsByIndex(int i) {
    // An index outside the table falls back to theme 0.
    if (i < 1 || i >= kBuiltinThemes)
        i = 0;
    BuiltinRow const& r = kBuiltins[i];
    Theme t = mkTheme(r.c[0], r.c[1], r.c[2], r.c[3], r.c[4], r.c[5], r.c[6], r.c[7], r.c[8], r.c[9], r.c[10]);
    t.chrome = r.chrome;
    // A shade of 0 leaves the accent that mkTheme put there.
    if (r.shade != 0)
        t.shade = juce::Colour(r.shade);
    return t;
}

// Adds the pad colour, which themeColorsByIndex leaves at its default. An index outside the table
// gets theme 0's colours but keeps that default pad colour.
Theme themeByIndex(int i) {
    Theme t = themeColorsByIndex(i);
    if (i >= 0 && i < kBuiltinThemes)
        t.pads = kBuiltins[i].pads & 0xFFFFFFu;
    return t;
}

char const* themeDisplayName(int i) { return i >= 0 && i < kBuiltinThemes ? kBuiltins[i].name : kBuiltins[0].name; }

std::vector<int> const& themeListOrder() {
    static std::vector<int> const order = [] {
        // Theme 0 and the last five rows lead in fixed order. Rows 1 to 12 follow by name without
        // regard to case, so the sorted part begins 2, 12, 8, 1 for Amber, Contrast, Crimson,
        // Dark. A new row must be added to one of the two groups to be listed.
        std::vector<int> o = {0, 13, 14, 15, 16, 17};
        std::vector<int> rest;
        for (int i = 1; i <= 12; ++i)
            rest.push_back(i);
        std::stable_sort(rest.begin(), rest.end(), [](int a, int b) {
            return juce::String(themeDisplayName(a)).compareIgnoreCase(themeDisplayName(b)) < 0;
        });
        o.insert(o.end(), rest.begin(), rest.end());
        return o;
    }();
    return order;
}

Theme& theme() {
    // Built on the first call, starting as theme 0.
    static Theme current = themeByIndex(0);
    return current;
}

// Pairs each name with a member pointer, so code can loop over the colours of any Theme without
// listing them.
std::vector<ThemeRole> const& themeRoles() {
    static std::vector<ThemeRole> const roles = {
        {"base", &Theme::base},         {"surface", &Theme::surface}, {"inset", &Theme::inset},
        {"line", &Theme::line},         {"text", &Theme::text},       {"textDim", &Theme::textDim},
        {"accent", &Theme::accent},     {"shade", &Theme::shade},     {"cursor", &Theme::cursor},
        {"playhead", &Theme::playhead}, {"good", &Theme::good},       {"warn", &Theme::warn},
        {"wave", &Theme::wave},         {"slice", &Theme::slice},     {"loop", &Theme::loop},
        {"fader", &Theme::fader},       {"pan", &Theme::pan},         {"fx", &Theme::fx},
        {"knob", &Theme::knob},         {"multi", &Theme::multi},
    };
    return roles;
}

// Display labels for a smaller set than the roles: fader, pan, fx and multi are left out.
std::vector<ThemeField> const& themeFields() {
    static std::vector<ThemeField> const fields = {
        {"Background", &Theme::base},     {"Panel", &Theme::surface},          {"Inset", &Theme::inset},
        {"Divider", &Theme::line},        {"Primary Text", &Theme::text},      {"Secondary Text", &Theme::textDim},
        {"Highlight", &Theme::accent},    {"Selection Shade", &Theme::shade},  {"Cursor", &Theme::cursor},
        {"Playhead", &Theme::playhead},   {"On", &Theme::good},                {"Mute", &Theme::warn},
        {"Waveform", &Theme::wave},       {"Slices", &Theme::slice},           {"Loop", &Theme::loop},
        {"Knob Labels", &Theme::knob},
    };
    return fields;
}

// Sixteen swatches to a row: 0 to 15 run from black to white, and later rows step the hue by a
// sixteenth. Swatch 35 is row 2, column 3: hue 0.1875, saturation 0.55, full brightness. The
// tables cover n from 0 to 95.
juce::Colour swatchColour(int n) {
    int const r = n / 16, c = n % 16;
    if (r == 0) {
        float const v = static_cast<float>(c) / 15.0f;
        return juce::Colour::fromFloatRGBA(v, v, v, 1.0f);
    }
    return juce::Colour::fromHSV(static_cast<float>(c) * 0.0625f, kSat[r], kVal[r], 1.0f);
}

// Finds the smallest squared distance in red, green and blue; alpha plays no part. The starting
// value lies far above the largest possible distance, 3, so swatch 0 is always taken first.
int nearestSwatch(juce::Colour c) {
    double best = 1e9;
    int index = 0;
    for (int n = 0; n < kSwatches; ++n) {
        juce::Colour const s = swatchColour(n);
        float const dr = s.getFloatRed() - c.getFloatRed();
        float const dg = s.getFloatGreen() - c.getFloatGreen();
        float const db = s.getFloatBlue() - c.getFloatBlue();
        double const d = static_cast<double>(dr * dr) + static_cast<double>(dg * dg) + static_cast<double>(db * db);
        // Strictly less, so of equally near swatches the lowest index wins.
        if (d < best) {
            best = d;
            index = n;
        }
    }
    return index;
}

// Takes six or eight hex digits, with or without "0x" or "#" and outer spaces. On failure out
// keeps its old value.
bool parseHexColour(juce::String const& s, std::uint32_t& out) {
    juce::String t = s.trim();
    if (t.startsWithIgnoreCase("0x"))
        t = t.substring(2);
    else if (t.startsWith("#"))
        t = t.substring(1);
    if (!t.containsOnly("0123456789abcdefABCDEF"))
        return false;
    // Six digits carry no alpha and are made opaque: 3794FF becomes FF3794FF.
    if (t.length() == 6)
        t = "FF" + t;
    if (t.length() != 8)
        return false;
    // Eight digits can exceed a signed 32-bit number, hence the 64-bit read before the cast.
    out = static_cast<std::uint32_t>(t.getHexValue64());
    return true;
}

// With height 100, total 40, visible 10 and first 15, the thumb is 25 long and starts at 75 * 15 /
// 30 = 37.5, rounded to 38.
void drawScrollBar(juce::Graphics& g, int x, int y, int height, int total, int visible, int first) {
    Theme const& th = theme();
    g.setColour(th.line);
    g.fillRect(x, y, 3, height);
    int t = total > 0 ? height * visible / total : 0;
    // Keeps the thumb visible in very long lists.
    if (t < 8)
        t = 8;
    int s = total - visible;
    // When everything fits there is nothing to scroll, and the division below would be by zero.
    if (s < 1)
        s = 1;
    int o = static_cast<int>(static_cast<double>(height - t) * first / s + 0.5);
    // A first row past the end must not push the thumb out of the track.
    if (o > height - t)
        o = height - t;
    g.setColour(th.textDim);
    g.fillRect(x, y + o, 3, t);
}

}  // namespace orvl
