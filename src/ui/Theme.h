#pragma once
// The colour theme every screen is drawn in: the record, the eighteen
// built-in themes, the current theme, the role and editor tables, the
// 96-swatch palette, the hex colour reader and the themed scroll bar.
// Everything here runs on the main thread.

#include <cstdint>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace orvl {

struct Theme {
    juce::Colour base, surface, inset, line, text, textDim, accent, shade, cursor, playhead;
    juce::Colour good, warn, wave, slice, loop;
    juce::Colour fader;  // always equal to wave
    juce::Colour pan;    // always equal to loop
    juce::Colour fx;     // always equal to good
    juce::Colour knob;
    juce::Colour multi{0xFFFFB454u};
    std::int32_t chrome = 0;          // 0 plain; 1..4 the looks of the maker's older machines
    std::uint32_t pads = 0x005AFFu;   // RRGGBB
    std::uint8_t padHit = 4;          // the pad-colour settings' hit mode

    bool operator==(Theme const& o) const;
};

// A whole theme from its eleven chosen colours (AARRGGBB).
Theme mkTheme(std::uint32_t base, std::uint32_t surface, std::uint32_t inset, std::uint32_t line, std::uint32_t text,
              std::uint32_t textDim, std::uint32_t accent, std::uint32_t good, std::uint32_t warn, std::uint32_t wave,
              std::uint32_t loop);

inline constexpr int kBuiltinThemes = 18;

// Built-in theme i with the default pad colour; outside 1..17 theme 0.
Theme themeColorsByIndex(int i);
// Built-in theme i (0..17) with its own pad colour.
Theme themeByIndex(int i);
// Outside 0..17 the first name, "Orvelin".
char const* themeDisplayName(int i);
// The built-ins as the theme list shows them: the default, the older
// machines, then the rest by name.
std::vector<int> const& themeListOrder();

// The current theme, drawn from afresh on every frame.
Theme& theme();

// A colour member of Theme, by its file key.
struct ThemeRole {
    char const* key;
    juce::Colour Theme::*member;
};
std::vector<ThemeRole> const& themeRoles();  // twenty, in member order

// The colours the theme editor offers.
struct ThemeField {
    char const* label;
    juce::Colour Theme::*role;
};
std::vector<ThemeField> const& themeFields();  // sixteen

// The palette: six rows of sixteen swatches.
inline constexpr int kSwatches = 96;
juce::Colour swatchColour(int n);  // n in 0..95
int nearestSwatch(juce::Colour c);

// "#RRGGBB", "RRGGBB", "0xAARRGGBB" and the like; `out` is set only on success.
bool parseHexColour(juce::String const& s, std::uint32_t& out);

// The scroll bar of a list of `total` rows of which `visible` fit, with
// row `first` at the top.
void drawScrollBar(juce::Graphics& g, int x, int y, int height, int total, int visible, int first);

namespace themes {
inline constexpr char const* kDefault = "Orvelin";
}

}  // namespace orvl
