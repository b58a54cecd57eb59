#include "ui/Fonts.h"

#include <cmath>

#include "resources/OrvlFonts.h"
#include "ui/Theme.h"

namespace juce {
// Defined in juce_Font.cpp, declared in no header.
extern Typeface::Ptr (*juce_getTypefaceForFont)(Font const&);
}  // namespace juce

namespace orvl {

int& activePixelFont() {
    static int on = 0;
    return on;
}

juce::Font bandFont(float height) {
    if (theme().chrome != 0) return juce::Font("Chivo Mono", height, juce::Font::plain);
    return juce::Font(height, juce::Font::bold);
}

namespace fonts {

juce::Typeface::Ptr& sans() {
    static juce::Typeface::Ptr face;
    return face;
}
juce::Typeface::Ptr& mono() {
    static juce::Typeface::Ptr face;
    return face;
}
juce::Typeface::Ptr& now() {
    static juce::Typeface::Ptr face;
    return face;
}
juce::Typeface::Ptr& pixel() {
    static juce::Typeface::Ptr face;
    return face;
}

namespace {

juce::Typeface::Ptr load(unsigned char const* data, int size) {
    return juce::Typeface::createSystemTypefaceFor(data, static_cast<size_t>(size));
}

// The pixel font as loaded, with its glyph positions put back on the dot grid.
// A dot is 1/9 em, which float sums miss by a hair; JUCE then truncates a
// cached glyph's offset to 1/256 pixel, and a position just below a whole
// pixel leaves a column of half-lit pixels. Landing a hair above instead keeps
// every dot whole at 9, 18 and 27 pixels.
class PixelGridTypeface : public juce::Typeface {
public:
    explicit PixelGridTypeface(juce::Typeface::Ptr f) : Typeface(f->getName(), f->getStyle()), face(std::move(f)) {}

    float getAscent() const override { return face->getAscent(); }
    float getDescent() const override { return face->getDescent(); }
    float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }
    float getStringWidth(juce::String const& text) override { return onGrid(face->getStringWidth(text)); }
    void getGlyphPositions(juce::String const& text, juce::Array<int>& glyphs, juce::Array<float>& xs) override {
        face->getGlyphPositions(text, glyphs, xs);
        for (auto& x : xs) x = onGrid(x);
    }
    bool getOutlineForGlyph(int glyph, juce::Path& path) override { return face->getOutlineForGlyph(glyph, path); }

private:
    static float onGrid(float ems) { return static_cast<float>(std::lround(ems * 9.0f)) / 9.0f + 4e-5f; }
    juce::Typeface::Ptr face;
};

}  // namespace

void installBundledFonts() {
    sans() = load(OrvlFonts::DejaVuSans_ttf, OrvlFonts::DejaVuSans_ttfSize);
    mono() = load(OrvlFonts::DejaVuSansMono_ttf, OrvlFonts::DejaVuSansMono_ttfSize);
    now() = load(OrvlFonts::ChivoMonoLight_ttf, OrvlFonts::ChivoMonoLight_ttfSize);
    if (auto p = load(OrvlFonts::OrvlPixelMpc2500_ttf, OrvlFonts::OrvlPixelMpc2500_ttfSize))
        pixel() = new PixelGridTypeface(p);
    juce::juce_getTypefaceForFont = &pickBundledTypeface;
    // Faces cached from an earlier installation are other objects than the
    // ones installed now.
    juce::Typeface::clearTypefaceCache();
}

juce::Typeface::Ptr pickBundledTypeface(juce::Font const& font) {
    if (activePixelFont() == 1 && pixel() != nullptr) return pixel();
    juce::String const name = font.getTypefaceName();
    if (name.containsIgnoreCase("chivo") && now() != nullptr) return now();
    if (name.containsIgnoreCase("mono") || name == juce::Font::getDefaultMonospacedFontName())
        return mono() != nullptr ? mono() : sans();
    return sans();
}

void applyPixelMode(bool on) {
    kFontSmall = on ? 18.0f : 16.0f;
    kFontLabel = 18.0f;
    kFontValue = on ? 18.0f : 22.0f;
    kFontLarge = on ? 27.0f : 28.0f;
    kFontNow = on ? 18.0f : 24.0f;
    kMinPluginText = on ? 18.0f : 12.0f;
    int const mode = on ? 1 : 0;
    if (activePixelFont() != mode) {
        activePixelFont() = mode;
        juce::Typeface::clearTypefaceCache();
    }
}

}  // namespace fonts
}  // namespace orvl
