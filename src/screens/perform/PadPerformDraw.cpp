// Drawing the Pad Perform screen: the fields at the left, the current bank's
// pads at the right (green where a note sounds), the knob band.

#include <algorithm>

#include <juce_graphics/juce_graphics.h>

#include "screens/perform/PadPerformScreen.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// First index is the page, 0 for LAYOUT and 1 for PLAY, second the row. The order must match
// padPerformRowValue(), which supplies the text under each label.
constexpr std::array<std::array<char const*, 3>, 2> kRowLabels{{{"TYPE", "CHORD", "BANKS"},
                                                                {"ORDER", "ROLL VEL", "AFTERTOUCH"}}};
// Indexed like the row labels, in the order padPerformKnobValue() answers.
constexpr std::array<std::array<char const*, 3>, 2> kKnobLabels{{{"ROOT", "SCALE", "OCTAVE"},
                                                                 {"ROLL", "ROLL RAND", "VEL RAND"}}};

// Types whose pads hold a chord: only an exact note lights them.
bool chordType(PPType t) { return t == PPType::Chords || t == PPType::ChromaticChords || t == PPType::Progressions; }

}  // namespace

// Draws from its arguments alone and stores nothing; the caller keeps them valid for the length of
// the call.
void drawPadPerform(juce::Graphics& g, PadPerformNav const& nav, PadPerformSettings const& settings,
                    PPMap const& map, std::vector<PPProgression> const& progressions,
                    std::vector<int> const& sounding, int bank, int w, int h, bool editing,
                    std::string const& beforeBank) {
    Theme const& t = theme();
    g.fillAll(t.base);
    drawSoftKeyBand(g, w, {SoftKey{"LAYOUT", 0, -1, !nav.play}, SoftKey{"PLAY", 0, -1, nav.play}, SoftKey{"EDIT"}});

    g.setColour(t.text);
    g.setFont(kitFont(kFontValue));
    g.drawText("Pad Perform", 8, 28, w / 2, 26, juce::Justification::centredLeft, false);
    // Keeps the letter within A to H and the pad index below within 0 to 127.
    bank = std::clamp(bank, 0, 7);
    std::string right = beforeBank.empty() ? std::string() : beforeBank + "  ";
    right += "BANK ";
    right += static_cast<char>('A' + bank);
    fitTextResized(g, utf8(right), w / 2 + 10, 28, w / 2 - 18, 26, juce::Justification::centredRight,
                   kitFont(kFontValue));

    int const page = nav.play ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        int const y = 54 + 44 * i;
        // The editing flag shows on the focused row only; the others are drawn as normal.
        FieldState const state =
            i != nav.row ? FieldState::normal : editing ? FieldState::editing : FieldState::focused;
        drawFieldFocus(g, state, 0, y, 148, 44);
        g.setColour(fieldLabelColour(state));
        g.setFont(kitFont(kFontLabel));
        g.drawText(kRowLabels[static_cast<std::size_t>(page)][static_cast<std::size_t>(i)], 10, y, 136, 20,
                   juce::Justification::centredLeft, false);
        g.setColour(fieldValueColour(state));
        fitTextResized(g, utf8(padPerformRowValue(nav, settings, progressions, i)), 10, 72 + 44 * i, 136, 24,
                       juce::Justification::centredLeft, kitFont(kFontValue));
    }

    // Width of one pad column including its gap of 2. A width of 320 gives (320 - 154) / 4 = 41,
    // so each pad is 39 wide.
    int const c = (w - 154) / 4;
    bool const chords = chordType(settings.type);
    for (int i = 0; i < 16; ++i) {
        // Sixteen pads to a bank, so the map needs 128 entries.
        PPPad const& pad = map[static_cast<std::size_t>(16 * bank + i)];
        // Pad 0 is at the bottom left and rows go upwards: pad 5 is in the second column, at y =
        // 154 - 33 = 121.
        int const x = 153 + c * (i % 4), y = 154 - 33 * (i / 4);
        juce::Colour fill = t.inset;
        bool coloured = false;
        // A pad without notes keeps the inset colour, and the check also guards the front() below.
        if (!pad.notes.empty()) {
            bool exact = false, sameClass = false;
            for (int n : sounding) {
                exact = exact || std::find(pad.notes.begin(), pad.notes.end(), n) != pad.notes.end();
                // Compares with the pad's first note in any octave. Adding 12 before the second
                // remainder brings a negative note into 0 to 11, so -1 counts as 11.
                sameClass = sameClass || (n % 12 == ((pad.notes.front() % 12) + 12) % 12);
            }
            // The order sets the priority: an exact note beats the same note in another octave,
            // which beats the pad's own colour. Chord layouts skip the middle case, as their pads
            // would light for a single shared note name.
            if (exact) {
                fill = juce::Colour(0xFF00FF00u);
                coloured = true;
            } else if (!chords && sameClass) {
                fill = juce::Colour(0xFF005522u);
                coloured = true;
            } else if (pad.colour != 0) {
                // Colour 0 means the pad has none; any other value is made opaque here.
                fill = juce::Colour(0xFF000000u | pad.colour);
                coloured = true;
            }
        }
        g.setColour(fill);
        g.fillRect(x, y, c - 2, 31);
        g.setColour(coloured ? juce::Colours::black : t.textDim);
        juce::Font const small = kitFont(kFontSmall);
        // A lone name gets the whole pad height. Otherwise name and quality share it, 16 above and
        // 15 below, and chord layouts keep that split even when the quality is empty.
        if (pad.quality.empty() && !pad.name.empty() && !chords) {
            fitTextResized(g, utf8(pad.name), x, y, c - 2, 31, juce::Justification::centred, small);
        } else {
            fitTextResized(g, utf8(pad.name), x, y, c - 2, 16, juce::Justification::centredBottom, small);
            fitTextResized(g, utf8(pad.quality), x, y + 16, c - 2, 15, juce::Justification::centredTop, small);
        }
    }

    std::array<KnobCell, 3> cells{};
    for (int k = 0; k < 3; ++k) {
        cells[static_cast<std::size_t>(k)].label = kKnobLabels[static_cast<std::size_t>(page)][static_cast<std::size_t>(k)];
        cells[static_cast<std::size_t>(k)].value = padPerformKnobValue(nav, settings, k);
    }
    drawKnobBand(g, w, h, cells, false, -1);
}

}  // namespace orvl
