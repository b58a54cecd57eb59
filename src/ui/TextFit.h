#pragma once
// Making text fit its box: shrinking fonts, fitted drawing and the log of
// texts that do not fit (ORVL_FIT_LOG); the display case of titles and
// labels; case folding of file names. Main thread only.

#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

namespace orvl {

// What is being drawn, for the fit log; the painter sets it.
std::string& fitTextWhere();
// "<where> | <text>" for every text logged as not fitting since last cleared.
std::vector<std::string>& fitTextCuts();

// The font, lowered until `text` fits `width` on one line or the floor is
// reached: by 0.5 px down to kMinPluginText, or in pixel mode by the font's
// whole rows (27, 18, 9).
juce::Font fontToFit(juce::Font font, juce::String const& text, int width);

// One line in the box, the font shrunk first when the text is too wide.
void fitTextResized(juce::Graphics& g, juce::String const& text, int x, int y, int w, int h, juce::Justification j,
                    juce::Font font);

// Up to `lines` lines (at least one) in the current font, never squeezed.
void drawTextFitted(juce::Graphics& g, juce::String const& text, int x, int y, int w, int h, juce::Justification j,
                    int lines);

// Logs `text` when, in the context's font, it is wider than `width` times
// `lines`. Draws nothing.
void fitTextLog(juce::Graphics const& g, juce::String const& text, int width, int lines);

// Capitals to display case, each keeping its own abbreviations.
namespace dlg {
std::string titleCase(std::string const& s);
}
namespace page {
std::string title(std::string const& s);
}
std::string fieldLabelCase(std::string const& s);
juce::String fieldLabelText(juce::String const& s);

}  // namespace orvl
