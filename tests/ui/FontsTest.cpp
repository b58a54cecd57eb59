// The bundled typefaces, JUCE's typeface lookup, the text heights, pixel mode
// and the pixel font itself.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "FontPickCases.h"
#include "RecordingContext.h"
#include "resources/OrvlFonts.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace juce {
// JUCE calls through this pointer when a font's typeface is not in its cache. It is declared here
// so that a test can put a counting function in its place; the signature has to match JUCE's own
// definition.
extern Typeface::Ptr (*juce_getTypefaceForFont)(Font const&);
}

namespace orvl {
namespace {

// The fixture holds nothing itself. What the tests work on is global: the pixel mode, the text
// heights, theme(), the four typeface holders, and JUCE's lookup pointer and cache. The result of
// a lookup therefore depends on the mode and theme set last.
struct FontsTest : ::testing::Test {};

// Looking a theme up by its name keeps a test independent of the order of the built-in themes. The
// result is -1 for an unknown name, so it must be checked before it is used as an index.
int themeNamed(std::string const& name) {
    for (int i = 0; i < kBuiltinThemes; ++i)
        if (name == themeDisplayName(i)) return i;
    return -1;
}

// Which holder a font resolves to, by name.
std::string holderOf(juce::Typeface::Ptr const& p) {
    // Null is tested first because an empty holder is null as well, and a failed lookup would
    // otherwise be reported as "sans".
    if (p == nullptr) return "none";
    if (p == fonts::sans()) return "sans";
    if (p == fonts::mono()) return "mono";
    if (p == fonts::now()) return "now";
    if (p == fonts::pixel()) return "pixel";
    return "other";
}

TEST_F(FontsTest, PickTableInBothModes) {
    // These are assertions that end the test, because the lines below dereference the pointers.
    ASSERT_NE(fonts::sans(), nullptr);
    ASSERT_NE(fonts::mono(), nullptr);
    ASSERT_NE(fonts::now(), nullptr);
    ASSERT_NE(fonts::pixel(), nullptr);
    EXPECT_EQ(fonts::sans()->getName(), "DejaVu Sans");
    EXPECT_EQ(fonts::mono()->getName(), "DejaVu Sans Mono");
    EXPECT_EQ(fonts::now()->getName(), "Chivo Mono");
    EXPECT_EQ(fonts::now()->getStyle(), "Light");
    EXPECT_EQ(fonts::pixel()->getName(), "ORVL Pixel MPC2500");

    for (auto const& c : test::pickCases())
        EXPECT_EQ(holderOf(fonts::pickBundledTypeface(c.font)), c.normal) << c.font.getTypefaceName();
    fonts::applyPixelMode(true);
    for (auto const& c : test::pickCases())
        EXPECT_EQ(holderOf(fonts::pickBundledTypeface(c.font)), c.pixelMode) << c.font.getTypefaceName();
    fonts::applyPixelMode(false);
    // Fonts made after the switch are looked up again.
    EXPECT_EQ(holderOf(juce::Font("Chivo Mono", 20.0f, juce::Font::plain).getTypefacePtr()), "now");
    EXPECT_EQ(holderOf(juce::Font(21.0f).getTypefacePtr()), "sans");
}

// What a lookup finds before installation: nothing, in either mode. The
// holders are emptied for the test and filled again after it.
TEST_F(FontsTest, EveryLookupIsEmptyBeforeInstallation) {
    // The constructor moves each typeface out of its holder and leaves null there; the destructor
    // puts them back at whatever point the test ends. Both arrays use the same index, so each
    // typeface returns to the holder it came from.
    struct EmptyHolders {
        std::array<juce::Typeface::Ptr*, 4> holders{&fonts::sans(), &fonts::mono(), &fonts::now(), &fonts::pixel()};
        std::array<juce::Typeface::Ptr, 4> kept;
        EmptyHolders() {
            for (std::size_t i = 0; i < holders.size(); ++i)
                kept[i] = std::exchange(*holders[i], nullptr);
        }
        ~EmptyHolders() {
            for (std::size_t i = 0; i < holders.size(); ++i)
                *holders[i] = kept[i];
        }
    } const empty;
    // Both modes are tried because pixel mode takes another branch of the pick, which must cope
    // with an empty holder too.
    for (bool pixel : {false, true}) {
        fonts::applyPixelMode(pixel);
        for (test::PickCase const& c : test::pickCases())
            EXPECT_EQ(fonts::pickBundledTypeface(c.font), nullptr) << c.font.getTypefaceName() << " pixel=" << pixel;
    }
}

// This is never reset. Callers take the difference around a lookup, and a difference of 0 means
// JUCE answered from its cache.
int hookCalls = 0;
// The real pick still gives the answer, so counting does not change which typeface a font gets.
juce::Typeface::Ptr countingHook(juce::Font const& f) {
    ++hookCalls;
    return fonts::pickBundledTypeface(f);
}

TEST_F(FontsTest, SwitchingModeClearsTheCacheOnlyOnChange) {
    juce::juce_getTypefaceForFont = &countingHook;
    // Gives the number of hook calls one lookup caused, 0 or 1 in the checks below, together with
    // the holder it found. A new Font is made each time, so an answer without a call comes from
    // JUCE's cache and not from the Font object.
    auto lookups = [](juce::String const& name) {
        int const before = hookCalls;
        auto face = juce::Font(name, 17.0f, juce::Font::plain).getTypefacePtr();
        return std::pair(hookCalls - before, holderOf(face));
    };
    fonts::applyPixelMode(true);
    // No other lookup in this file uses this name, so the first one has to reach the hook. "Mono"
    // in the name makes the normal answer differ from the pixel one.
    EXPECT_EQ(lookups("Cache probe Mono"), std::pair(1, std::string("pixel")));
    EXPECT_EQ(lookups("Cache probe Mono"), std::pair(0, std::string("pixel")));
    fonts::applyPixelMode(true);  // no change: the cached answer stays
    EXPECT_EQ(lookups("Cache probe Mono"), std::pair(0, std::string("pixel")));
    fonts::applyPixelMode(false);
    // Without clearing the cache on the switch this would still return the pixel typeface, with no
    // hook call.
    EXPECT_EQ(lookups("Cache probe Mono"), std::pair(1, std::string("mono")));
    fonts::applyPixelMode(false);
    EXPECT_EQ(lookups("Cache probe Mono"), std::pair(0, std::string("mono")));
    // The checks above do not end the test when they fail, so this line is reached and later
    // lookups go straight to the pick again.
    juce::juce_getTypefaceForFont = &fonts::pickBundledTypeface;
}

TEST_F(FontsTest, HeightsFollowTheMode) {
    // The rows hold pointers to the global heights, so each pass of the loop reads what the last
    // switch wrote. In pixel mode the heights are multiples of 9, the pixel font's height in dots:
    // 22 goes down to 18 and 12 goes up to 18.
    struct Row {
        char const* name;
        float* height;
        float normal, pixelMode;
    };
    Row const rows[] = {
        {"small", &kFontSmall, 16, 18}, {"label", &kFontLabel, 18, 18}, {"value", &kFontValue, 22, 18},
        {"large", &kFontLarge, 28, 27}, {"now", &kFontNow, 24, 18},     {"min", &kMinPluginText, 12, 18},
    };
    // Going on, off and on again shows that the normal heights come back and that the change can
    // be repeated.
    for (bool on : {true, false, true}) {
        fonts::applyPixelMode(on);
        EXPECT_EQ(activePixelFont(), on ? 1 : 0);
        for (Row const& r : rows) EXPECT_EQ(*r.height, on ? r.pixelMode : r.normal) << r.name << " on=" << on;
    }
}

TEST_F(FontsTest, BandFontFollowsTheThemesChrome) {
    juce::Font f = bandFont(18.0f);
    // The font carries JUCE's placeholder name for the default sans-serif, and the bundled
    // typeface is found only when that name is looked up.
    EXPECT_EQ(f.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_TRUE(f.isBold());
    EXPECT_EQ(f.getHeight(), 18.0f);
    EXPECT_EQ(holderOf(f.getTypefacePtr()), "sans");

    int const mpc60 = themeNamed("MPC60");
    ASSERT_GE(mpc60, 0);
    // theme() is the current theme itself, so assigning to it changes what the next bandFont()
    // call returns; f keeps the old font until then.
    theme() = themeByIndex(mpc60);
    f = bandFont(18.0f);
    EXPECT_EQ(f.getTypefaceName(), "Chivo Mono");
    EXPECT_FALSE(f.isBold());
    EXPECT_EQ(holderOf(f.getTypefacePtr()), "now");

    // Pixel mode wins over the theme's choice of font, both with the MPC60 theme and with theme 0.
    fonts::applyPixelMode(true);
    EXPECT_EQ(holderOf(bandFont(18.0f).getTypefacePtr()), "pixel");
    theme() = themeByIndex(0);
    EXPECT_EQ(holderOf(bandFont(18.0f).getTypefacePtr()), "pixel");
}

// Big-endian fields of the raw font file.
std::uint32_t be(unsigned char const* p, int n) {
    std::uint32_t v = 0;
    // The first byte ends up highest: 0x04 and 0x80 give 0x0480, which is 1152. Up to four bytes
    // fit the result.
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}
// Searches the font file's table directory: a 16-bit count at offset 4, then records of 16 bytes
// from offset 12, with the tag first and the table's offset from the start of the file at byte 8.
// Returns null when the tag is missing.
unsigned char const* table(unsigned char const* font, char const* tag) {
    int const count = static_cast<int>(be(font + 4, 2));
    for (int i = 0; i < count; ++i) {
        unsigned char const* rec = font + 12 + 16 * i;
        if (std::string(reinterpret_cast<char const*>(rec), 4) == tag) return font + be(rec + 8, 4);
    }
    return nullptr;
}

TEST_F(FontsTest, PixelFontMetricsAndGrid) {
    unsigned char const* f = OrvlFonts::OrvlPixelMpc2500_ttf;
    auto const* head = table(f, "head");
    auto const* hhea = table(f, "hhea");
    auto const* maxp = table(f, "maxp");
    ASSERT_TRUE(head && hhea && maxp);
    EXPECT_EQ(be(head + 18, 2), 1152u);                                // units per em
    EXPECT_EQ(static_cast<std::int16_t>(be(hhea + 4, 2)), 1024);       // ascent
    // The descent is a signed field, so it goes through a 16-bit type; read as unsigned, the same
    // bytes would be 65408.
    EXPECT_EQ(static_cast<std::int16_t>(be(hhea + 6, 2)), -128);       // descent
    // 95 printable ASCII characters, the ten extra ones listed below and .notdef make 106.
    EXPECT_EQ(be(maxp + 4, 2), 106u);                                  // glyphs with .notdef

    juce::String chars;
    for (juce::juce_wchar c = 0x20; c < 0x7F; ++c) chars += juce::String::charToString(c);
    for (juce::juce_wchar c : {0xB7, 0xF8, 0x2013, 0x2026, 0x2192, 0x2212, 0x2260, 0x25B6, 0x25C0, 0x27E9})
        chars += juce::String::charToString(c);
    auto& face = *fonts::pixel();
    // JUCE gives these as fractions of the font height. 1024 and 128 add up to the 1152 units of
    // the em, so a dot is 128 units, with eight above the baseline and one below.
    EXPECT_FLOAT_EQ(face.getAscent(), 1024.0f / 1152.0f);
    EXPECT_FLOAT_EQ(face.getDescent(), 128.0f / 1152.0f);
    juce::Array<int> glyphs;
    juce::Array<float> xs;
    face.getGlyphPositions(chars, glyphs, xs);
    ASSERT_EQ(glyphs.size(), chars.length());
    // The tolerance, in dots, absorbs float rounding; a point off the grid by more than that
    // fails.
    auto onGrid = [](float v) {  // in ems of nine dots
        float const dots = v * 9.0f;
        return std::abs(dots - std::round(dots)) < 1e-4f;
    };
    for (int i = 0; i < glyphs.size(); ++i) {
        juce::juce_wchar const c = chars[i];
        // Glyph 0 is .notdef, which stands for a character the font lacks.
        EXPECT_GT(glyphs[i], 0) << "no glyph for U+" << std::hex << static_cast<int>(c);
        // xs has one entry more than glyphs, the end of the last glyph, so i + 1 is valid for the
        // last character too.
        float const advance = xs[i + 1] - xs[i];
        EXPECT_TRUE(onGrid(advance)) << std::hex << static_cast<int>(c);
        EXPECT_GE(std::lround(advance * 9), 2) << std::hex << static_cast<int>(c);
        EXPECT_LE(std::lround(advance * 9), 6) << std::hex << static_cast<int>(c);
        juce::Path p;
        face.getOutlineForGlyph(glyphs[i], p);
        EXPECT_EQ(p.isEmpty(), c == ' ') << std::hex << static_cast<int>(c);
        for (juce::Path::Iterator it(p); it.next();) {
            // A closePath element has no point of its own, so its coordinates are not checked.
            if (it.elementType != juce::Path::Iterator::closePath) {
                EXPECT_TRUE(onGrid(it.x1) && onGrid(it.y1))
                    << std::hex << static_cast<int>(c) << " at " << it.x1 << "," << it.y1;
            }
        }
    }
    EXPECT_NEAR(xs[chars.indexOfChar('A') + 1] - xs[chars.indexOfChar('A')], 5.0f / 9.0f, 1e-6f);
}

TEST_F(FontsTest, PixelFontDrawsWholePixelsAtItsHeights) {
    fonts::applyPixelMode(true);
    auto const text = juce::String("Orvelin 0123 ABC xyz {}[]|~ ") +
                      juce::String(juce::CharPointer_UTF8("\u2192\u25B6\u2026\u00F8 \u2260 -12.5 dB"));
    // At multiples of nine a dot covers 1, 2 or 3 whole pixels, so no edge falls inside a pixel.
    for (int h : {9, 18, 27}) {
        juce::Font const font(static_cast<float>(h));
        ASSERT_EQ(holderOf(font.getTypefacePtr()), "pixel");
        int const width = font.getStringWidth(text) + 4;
        juce::Image img(juce::Image::ARGB, width, h + 4, true);
        {
            juce::Graphics g(img);
            g.setColour(juce::Colours::white);
            g.setFont(font);
            // The y given is the baseline: eight ninths of the height below the two-pixel margin,
            // for example 2 + 16 = 18 at a height of 18.
            g.drawSingleLineText(text, 2, 2 + h * 8 / 9);
        }
        int on = 0, partial = 0;
        for (int y = 0; y < img.getHeight(); ++y)
            for (int x = 0; x < img.getWidth(); ++x) {
                auto const a = img.getPixelAt(x, y).getAlpha();
                // Alpha starts at 0 over the whole image, so a value between 0 and 255 means an
                // edge was smoothed.
                if (a == 255) ++on;
                else if (a != 0) ++partial;
            }
        EXPECT_GT(on, 0) << h;
        EXPECT_EQ(partial, 0) << h << " px";
        // At a height of 18 a dot is 2 by 2 pixels, so the count of lit pixels must divide by 4;
        // at 27 it must divide by 9.
        EXPECT_EQ(on % ((h / 9) * (h / 9)), 0) << h;  // whole dots only
    }
}

TEST_F(FontsTest, RecordingContextReadsGlyphRunsBack) {
    test::RecordingContext rc;
    {
        juce::Graphics g(rc);
        // Recorded bounds include the origin, so the rectangle filled at (5, 6) is read back at
        // (15, 26), and the text box of height 30 ends at 50.
        g.setOrigin(10, 20);
        g.setColour(juce::Colours::red);
        g.setFont(juce::Font(22.0f, juce::Font::bold));
        g.drawText("Save theme", 0, 0, 200, 30, juce::Justification::centredLeft, false);
        g.setColour(juce::Colours::blue);
        g.fillRect(5, 6, 7, 8);
    }
    auto const texts = rc.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Save theme");
    EXPECT_EQ(texts[0].colour, juce::Colours::red);
    EXPECT_EQ(texts[0].font.getHeight(), 22.0f);
    EXPECT_NEAR(texts[0].bounds.getX(), 10.0f, 1.0f);
    EXPECT_GE(texts[0].bounds.getY(), 20.0f);
    EXPECT_LE(texts[0].bounds.getBottom(), 50.0f);
    auto const rects = rc.ofKind(test::DrawOp::Kind::rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].bounds, juce::Rectangle<float>(15, 26, 7, 8));
    EXPECT_EQ(rects[0].colour, juce::Colours::blue);
}

}  // namespace
}  // namespace orvl
