#pragma once
// The four typefaces the program carries (DejaVu Sans, DejaVu Sans Mono,
// Chivo Mono Light and the pixel font), the lookup JUCE calls for every font,
// the text heights every drawing function reads, and pixel mode. Main thread
// only.

#include <juce_graphics/juce_graphics.h>

namespace orvl {

// Text heights in pixels, read afresh on every draw; pixel mode rewrites them.
inline float kFontSmall = 16.0f;
inline float kFontLabel = 18.0f;
inline float kFontValue = 22.0f;
inline float kFontLarge = 28.0f;
inline float kFontNow = 24.0f;
inline float kMinPluginText = 12.0f;  // the floor when text shrinks to fit

// 1 while pixel mode is on, else 0.
int& activePixelFont();

// The font of the soft-key, knob and slider bands: "Chivo Mono" plain under
// the older machines' looks, the default typeface in bold otherwise.
juce::Font bandFont(float height);

namespace fonts {

// Empty until installBundledFonts; never released.
juce::Typeface::Ptr& sans();
juce::Typeface::Ptr& mono();
juce::Typeface::Ptr& now();
juce::Typeface::Ptr& pixel();

// Creates the four typefaces from the embedded files and makes JUCE ask
// pickBundledTypeface for every font.
void installBundledFonts();

// The pixel font in pixel mode; else Chivo Mono Light for names holding
// "chivo", DejaVu Sans Mono for "mono" names and the default monospaced name,
// DejaVu Sans for the rest. Bold and italic requests get the regular face.
juce::Typeface::Ptr pickBundledTypeface(juce::Font const& font);

// Sets the heights for the mode; a change of mode drops JUCE's typeface cache
// so fonts made afterwards are looked up again.
void applyPixelMode(bool on);

}  // namespace fonts
}  // namespace orvl
