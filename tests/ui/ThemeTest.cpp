// The theme record, the built-in themes, the palette, the hex reader, the
// scroll bar and the clash check.

#include <gtest/gtest.h>

#include <string>

#include "ui/Theme.h"
#include "ui/ThemeClash.h"

namespace orvl {
namespace {

std::uint32_t argb(juce::Colour c) { return c.getARGB(); }

TEST(Theme, DefaultsAndDerivedRoles) {
    // A default-made theme isn't theme 0: its colours are transparent black, apart from multi. It
    // only shares the pad colour and padHit.
    Theme const fresh;
    for (ThemeRole const& r : themeRoles())
        EXPECT_EQ(argb(fresh.*r.member), std::string(r.key) == "multi" ? 0xFFFFB454u : 0u) << r.key;
    EXPECT_EQ(fresh.chrome, 0);
    EXPECT_EQ(fresh.pads, 0x005AFFu);
    EXPECT_EQ(fresh.padHit, 4);

    // Eleven colours go in and the other roles are derived. Shade copies the accent, cursor and
    // playhead the white text, slice and fx the green 33CC77, and fader, knob and pan the blue
    // 007ACC. Multi comes from no argument and keeps its fixed value.
    Theme const t = mkTheme(0xFF000000, 0xFF0A0A0A, 0xFF000000, 0xFF2A2A2A, 0xFFFFFFFF, 0xFF808080, 0xFF3794FF,
                            0xFF33CC77, 0xFFD04040, 0xFF007ACC, 0xFF007ACC);
    EXPECT_EQ(argb(t.shade), 0xFF3794FFu);
    EXPECT_EQ(argb(t.cursor), 0xFFFFFFFFu);
    EXPECT_EQ(argb(t.playhead), 0xFFFFFFFFu);
    EXPECT_EQ(argb(t.slice), 0xFF33CC77u);
    EXPECT_EQ(argb(t.fx), 0xFF33CC77u);
    EXPECT_EQ(argb(t.fader), 0xFF007ACCu);
    EXPECT_EQ(argb(t.knob), 0xFF007ACCu);
    EXPECT_EQ(argb(t.pan), 0xFF007ACCu);
    EXPECT_EQ(argb(t.multi), 0xFFFFB454u);
    EXPECT_EQ(t, themeColorsByIndex(0));
    EXPECT_EQ(t.pads, 0x005AFFu);
}

TEST(Theme, BuiltinTable) {
    // The built-ins run from 0 to 17, so 18 is the first index past the end. It falls back to
    // theme 0, as do negative and far larger ones.
    for (int i : {18, -1, 0, 99})
        EXPECT_EQ(themeColorsByIndex(i), themeColorsByIndex(0)) << i;
    EXPECT_STREQ(themeDisplayName(99), "Orvelin");
    EXPECT_STREQ(themeDisplayName(-4), "Orvelin");
    EXPECT_STREQ(themes::kDefault, themeDisplayName(0));

    // Where accent and shade differ, as in rows 13 to 15, the theme sets its own shade instead of
    // the one mkTheme derives from the accent.
    struct Case {
        int index;
        char const* name;
        std::int32_t chrome;
        std::uint32_t accent, shade, pads;
    } const cases[] = {
        {0, "Orvelin", 0, 0xFF3794FF, 0xFF3794FF, 0x005AFF},
        {1, "Dark", 0, 0xFFFF8A00, 0xFFFF8A00, 0xFF7A00},
        {13, "MPC60", 1, 0xFF062A80, 0xFF3A9AB8, 0x00FFD0},
        {14, "MPC60 II", 1, 0xFFFFFFFF, 0xFF000A70, 0x1030FF},
        {15, "MPC3000", 2, 0xFFFFFFFF, 0xFF06305C, 0x20A0FF},
        {16, "MPC2000XL", 3, 0xFF6A3A8A, 0xFF6A3A8A, 0x8020FF},
        {17, "MPC2500", 4, 0xFF1E5A96, 0xFF1E5A96, 0x70FF00},
    };
    for (Case const& c : cases) {
        Theme const t = themeByIndex(c.index);
        EXPECT_STREQ(themeDisplayName(c.index), c.name);
        EXPECT_EQ(t.chrome, c.chrome) << c.name;
        EXPECT_EQ(argb(t.accent), c.accent) << c.name;
        EXPECT_EQ(argb(t.shade), c.shade) << c.name;
        EXPECT_EQ(t.pads, c.pads) << c.name;
        EXPECT_EQ(t.padHit, 4) << c.name;
        EXPECT_EQ(themeColorsByIndex(c.index).pads, 0x005AFFu) << "colours only: the default pad colour";
    }

    std::vector<std::string> names;
    // The list order isn't the index order: the default leads, indexes 13 to 17 follow, and the
    // rest are sorted by name.
    for (int i : themeListOrder())
        names.push_back(themeDisplayName(i));
    std::vector<std::string> const expected = {"Orvelin", "MPC60",    "MPC60 II", "MPC3000",  "MPC2000XL", "MPC2500",
                                               "Amber",   "Contrast", "Crimson",  "Dark",     "Light",     "Midnight",
                                               "Mono",    "Ocean",    "Phosphor", "Slate",    "Sunset",    "Violet"};
    EXPECT_EQ(names, expected);
    // This reads the shared current theme, so a test that changes it earlier in the same process
    // has to restore it.
    EXPECT_EQ(theme(), themeByIndex(0)) << "the current theme starts as the default";
}

TEST(Theme, RoleAndFieldTables) {
    // Joining the keys into one string pins their order and number along with their spelling.
    std::string keys;
    for (ThemeRole const& r : themeRoles())
        keys += std::string(keys.empty() ? "" : " ") + r.key;
    EXPECT_EQ(keys,
              "base surface inset line text textDim accent shade cursor playhead good warn wave slice loop fader pan "
              "fx knob multi");
    // Each role names its own member: a theme with one colour changed differs in that role only.
    for (ThemeRole const& r : themeRoles()) {
        Theme t;
        t.*r.member = juce::Colour(0xFF123456u);
        // A fresh theme has no role with this colour, so the count is exactly the number of roles
        // that reach the changed member. Two roles sharing a member would give 2.
        int changed = 0;
        for (ThemeRole const& o : themeRoles())
            changed += argb(t.*o.member) == 0xFF123456u;
        EXPECT_EQ(changed, 1) << r.key;
    }
    // Sixteen of the twenty roles can be edited. The loop below names the four left out: fader,
    // pan, fx and multi.
    ASSERT_EQ(themeFields().size(), 16u);
    EXPECT_STREQ(themeFields()[0].label, "Background");
    EXPECT_EQ(themeFields()[15].role, &Theme::knob);
    for (ThemeField const& f : themeFields())
        EXPECT_TRUE(f.role != &Theme::fader && f.role != &Theme::pan && f.role != &Theme::fx && f.role != &Theme::multi);
}

TEST(Theme, PaletteAndNearestSwatch) {
    // Rows are sixteen wide. Row 0 runs from black at 0 to white at 15, and 16 and 48 start later
    // rows at hue 0, the first pale and the second pure red.
    EXPECT_EQ(argb(swatchColour(0)), 0xFF000000u);
    EXPECT_EQ(argb(swatchColour(15)), 0xFFFFFFFFu);
    EXPECT_EQ(argb(swatchColour(48)), 0xFFFF0000u);
    EXPECT_EQ(argb(swatchColour(16)), 0xFFFFFFFFu & argb(juce::Colour::fromHSV(0.0f, 0.3f, 1.0f, 1.0f)));
    // Going there and back must give the same colour but not the same index, since some swatches
    // are equal. Hence the check is on the colour, with the index allowed to be lower.
    for (int n = 0; n < kSwatches; ++n) {
        int const want = nearestSwatch(swatchColour(n));
        // Equal swatches (row 0's and the first column's whites) resolve to the lowest index.
        EXPECT_EQ(argb(swatchColour(want)), argb(swatchColour(n))) << n;
        EXPECT_LE(want, n);
        EXPECT_EQ(nearestSwatch(swatchColour(n).withAlpha(static_cast<std::uint8_t>(0))), want) << "alpha is ignored";
    }
    // Off from pure red by 15 in red and 8 in green and blue, so this tests the nearest match and
    // not an exact hit.
    EXPECT_EQ(nearestSwatch(juce::Colour(0xFFF00808u)), 48);
}

TEST(Theme, ParseHexColour) {
    // Six digits get an alpha of FF, eight are read with alpha first, and the prefix may be "#",
    // "0x" or "0X", or be left out. Outer spaces are dropped, but a space inside, or five or seven
    // digits, fails.
    struct Case {
        char const* text;
        bool ok;
        std::uint32_t value;
    } const cases[] = {
        {"#0080ff", true, 0xFF0080FF},   {"0080ff", true, 0xFF0080FF},    {"  0X800080FF ", true, 0x800080FF},
        {"#800080ff", true, 0x800080FF}, {"0x12345", false, 0},           {"#1234567", false, 0},
        {"#12345g", false, 0},           {"", false, 0},                  {"#", false, 0},
        {"blue", false, 0},              {"#ff 00ff", false, 0},
    };
    for (Case const& c : cases) {
        // The marker value shows that a failed read leaves the caller's number alone.
        std::uint32_t out = 0xDEADBEEF;
        EXPECT_EQ(parseHexColour(c.text, out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.value : 0xDEADBEEFu) << c.text;
    }
}

TEST(Theme, ScrollBarThumb) {
    // The length is height x visible / total, 200 x 10 / 100 = 20, and the offset height x first /
    // total, so first = 45 gives 90. A first of 95 is held at 200 - 20 = 180, so the thumb stays
    // on the track. A total of 1000 would give 2 pixels and is raised to 8, and a total of 0 gives
    // the same 8 at the top.
    struct Case {
        int height, total, visible, first;
        int offset, length;
    } const cases[] = {
        {200, 100, 10, 0, 0, 20}, {200, 100, 10, 90, 180, 20}, {200, 100, 10, 95, 180, 20},
        {200, 1000, 10, 0, 0, 8}, {200, 0, 10, 0, 0, 8},       {200, 100, 10, 45, 90, 20},
    };
    for (Case const& c : cases) {
        // The image starts out transparent and is taller than the bar, so pixels outside the track
        // can be told apart from drawn ones.
        juce::Image image(juce::Image::ARGB, 10, 260, true);
        {
            // The inner scope ends the Graphics before the pixels are read, so drawing is finished
            // by then.
            juce::Graphics g(image);
            drawScrollBar(g, 2, 10, c.height, c.total, c.visible, c.first);
        }
        int first = -1, count = 0;
        // Walks down one column inside the bar, noting the first thumb-coloured pixel and counting
        // them all. The 10 taken off below is the bar's top.
        for (int y = 0; y < 260; ++y)
            if (image.getPixelAt(3, y) == theme().textDim) {
                if (first < 0)
                    first = y;
                ++count;
            }
        EXPECT_EQ(first - 10, c.offset) << c.total << " " << c.first;
        EXPECT_EQ(count, c.length) << c.total << " " << c.first;
        // The last track pixel, y = 209, may have either colour: the thumb covers it when scrolled
        // to the end, and the track line shows otherwise.
        EXPECT_EQ(image.getPixelAt(3, 10 + c.height - 1) == theme().line ||
                      image.getPixelAt(3, 10 + c.height - 1) == theme().textDim,
                  true);
        // The bar starts at x = 2 and covers 2 to 4, so 5 is the first column that must stay
        // untouched.
        EXPECT_EQ(image.getPixelAt(5, 20).getAlpha(), 0) << "three pixels wide";
    }
}

TEST(ThemeClash, EveryBuiltinPasses) {
    for (int i = 0; i < kBuiltinThemes; ++i)
        EXPECT_TRUE(clashes(themeByIndex(i)).empty()) << themeDisplayName(i) << ": " << clashSummary(themeByIndex(i));
    EXPECT_NEAR(contrastRatio(themeByIndex(15), contrastPairs()[1]), 4.74, 0.005) << "the closest: MPC3000 text on panel";
}

TEST(ThemeClash, AllBlackFailsEveryPair) {
    Theme black = mkTheme(0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
                          0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000);
    // With every colour equal no pair has contrast, so this is the full number of pairs: 4 + 3 + 3
    // + 2 + 2 for the first five groups of the summary, plus 6 single ones.
    EXPECT_EQ(clashes(black).size(), 20u);
    // The summary gathers the pairs by foreground, joining the backgrounds with commas and a final
    // "and", in the order of the pair table.
    EXPECT_EQ(clashSummary(black),
              "Primary Text on Background, Panel, Inset and Selection Shade. "
              "Secondary Text on Background, Panel and Inset. "
              "Highlight on Background, Panel and Inset. "
              "Cursor on Background and Panel. "
              "Playhead on Inset and Background. "
              "On on Background. Mute on Background. Waveform on Inset. Slices on Inset. Loop on Inset. "
              "Knob Labels on Inset.");
}

TEST(ThemeClash, WhichColoursMatter) {
    Theme t = themeByIndex(0);
    t.text = t.base;
    std::vector<std::string> const c = clashes(t);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c[0], "Primary Text on Background");
    // Searching backwards from position 0 can only match at the start, so this tests that the
    // summary begins with the pair.
    EXPECT_EQ(clashSummary(t).rfind("Primary Text on Background", 0), 0u);

    // fader, pan, fx, multi and line never decide a clash.
    Theme u = themeByIndex(0);
    // Each of the five is painted in the background colour, the worst case for contrast, and still
    // no clash may be reported.
    for (juce::Colour Theme::*m : {&Theme::fader, &Theme::pan, &Theme::fx, &Theme::multi, &Theme::line})
        u.*m = u.base;
    EXPECT_TRUE(clashes(u).empty());

    // The selection shade counts through the text's blended background.
    auto hasShadeClash = [](Theme const& th) {
        // Looks for this one pair by its exact text, because the grey base set below may bring
        // other clashes that don't matter here.
        for (std::string const& text : clashes(th))
            if (text == "Primary Text on Selection Shade")
                return true;
        return false;
    };
    Theme s = themeByIndex(0);
    s.base = juce::Colour(0xFF606060u);  // white text passes on it, but not on it shaded towards white
    EXPECT_FALSE(hasShadeClash(s));
    // Only the shade changes between the two checks, so the new clash can come from nowhere else.
    s.shade = juce::Colour(0xFFFFFFFFu);
    EXPECT_TRUE(hasShadeClash(s));

    // Alpha is ignored outside the blend.
    Theme a = themeByIndex(0);
    // White with zero alpha would vanish if it were blended, yet it has to count as full white.
    a.text = juce::Colour(0x00FFFFFFu);
    EXPECT_TRUE(clashes(a).empty());
}

TEST(ThemeClash, ARatioAtTheLimitPasses) {
    // Grey on black: find the first grey that reaches 4.5 and check the edge.
    ContrastPair const& p = contrastPairs()[0];
    Theme t = themeByIndex(0);
    int g = 0;
    // At 0 the grey equals the black background, so the loop moves on at least once. It stops at
    // the first step that reaches 4.5, which leaves g - 1 as a valid grey just under the limit.
    for (; g < 256; ++g) {
        t.text = juce::Colour(static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(g));
        if (contrastRatio(t, p) >= 4.5)
            break;
    }
    EXPECT_FALSE(pairFails(t, p));
    // One step darker must fail, so the two checks close in on the limit from both sides by a
    // single grey level.
    t.text = juce::Colour(static_cast<std::uint8_t>(g - 1), static_cast<std::uint8_t>(g - 1),
                          static_cast<std::uint8_t>(g - 1));
    EXPECT_TRUE(pairFails(t, p));
}

}  // namespace
}  // namespace orvl
