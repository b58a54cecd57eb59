/*
 * Edits one chord, held as a bit mask of semitones above a root plus an inversion. Pads toggle
 * bits, one knob replaces the whole mask with a listed chord and another picks the inversion;
 * after either kind of input the mask and inversion are copied into the project's settings.
 * Whenever the mask changes, the inversion is clamped again, as it must stay below the number of
 * notes. Drawing and pad lights only read this state.
 */
#include "screens/perform/ChordBuilder.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "pads/ChordShape.h"
#include "pads/PadPerformNames.h"
#include "pads/PadPerformTables.h"
#include "screens/ScreenHost.h"
#include "screens/perform/PerformHost.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// Counts the root even if bit 0 is missing: 0x91 has bits 0, 4 and 7 set and gives 3.
int noteCount(std::uint16_t mask) { return std::max(std::popcount(static_cast<unsigned>(mask | 1u)), 1); }

int clampInversion(int inversion, std::uint16_t mask) { return std::clamp(inversion, 0, noteCount(mask) - 1); }

// The knob positions v with v * n / 128 == i.
void band(int n, int i, int& lo, int& hi) {
    // Both ends are divisions rounded up, which undoes the rounding down in knob(). With n = 3 and
    // i = 1 the band is 43 to 85: 43 * 3 / 128 is 1, and 86 * 3 / 128 is already 2.
    lo = (n + 128 * i - 1) / n;
    hi = (n + 128 * i + 127) / n - 1;
}

// The second modulo brings a negative remainder back into 0 to 11, so note -1 takes entry 11.
char const* flatName(int note) { return ppFlatNoteNames()[static_cast<std::size_t>(((note % 12) + 12) % 12)]; }

}  // namespace

std::string ChordBuilderNav::inversionName(int inversion) {
    switch (inversion) {
        case 0: return "Root";
        case 1: return "1st";
        case 2: return "2nd";
        case 3: return "3rd";
        default: return std::to_string(inversion) + "th";
    }
}

ChordBuilderScreenA::ChordBuilderScreenA(ProjectHost& project, NavHost& screens, PerformHost& perform,
                                         ChordBuilderNav n)
    : nav(n), project_(project), screens_(screens), perform_(&perform) {
    // The highest pad lies 15 semitones above the root, so a root of 112 keeps it at note 127.
    nav.root = std::clamp(nav.root, 0, 112);
    nav.mask |= 1u;
    nav.inversion = clampInversion(nav.inversion, nav.mask);
}

// The root is not stored; it belongs only to this screen's state.
void ChordBuilderScreenA::store() {
    PadPerformSettings& s = project_.project().padPerform;
    s.customMask = nav.mask;
    s.customInversion = nav.inversion;
}

void ChordBuilderScreenA::softKey(int key, bool) {
    if (key == 0)
        screens_.popScreen();
}

void ChordBuilderScreenA::pad(int p) {
    if (p < 0 || p >= 16)
        return;
    // Pad 0 is the root and can't be switched off, so it only sounds the chord. Another pad flips
    // its bit: from 0x91, pad 4 gives 0x81. Those two notes allow inversions 0 and 1, so an
    // inversion of 2 drops to 1.
    if (p > 0) {
        nav.mask = static_cast<std::uint16_t>((nav.mask ^ (1u << p)) | 1u);
        nav.inversion = clampInversion(nav.inversion, nav.mask);
    }
    store();
    std::vector<int> notes = ppShapeNotes(nav.root, nav.mask, nav.inversion);
    for (int& n : notes)
        n = ppFoldNote(n);
    // The chord is started under the pad's number, and padUp ends it with the same number. It
    // sounds even when the hit has just removed that pad's note.
    perform_->auditionChord(p, notes);
}

void ChordBuilderScreenA::padUp(int p) {
    if (p >= 0 && p < 16)
        perform_->auditionChordUp(p);
}

bool ChordBuilderScreenA::padLeds(std::array<PadColor, 16>& out, int) const {
    for (int i = 0; i < 16; ++i)
        out[static_cast<std::size_t>(i)] = i == 0 ? PadColor{255, 0, 0}
                                           : (nav.mask & (1u << i)) ? PadColor{255, 255, 0}
                                                                     : PadColor{0, 0, 0};
    return true;
}

void ChordBuilderScreenA::knob(KnobEvent const& e) {
    if (e.knob > 2 || e.knob < 0)
        return;
    int const n = static_cast<int>(ppChords().size());
    if (e.knob == 1) {
        // A listed chord follows the knob at once. A custom shape would be lost at the first
        // touch, so the first event only notes the position, and the knob must then travel 128 / n
        // positions, about one chord's band, before it takes over.
        bool take = ppShapeIndex(nav.mask) >= 0;
        if (!take) {
            if (knobRef < 0)
                knobRef = e.value;
            else if (std::abs(e.value - knobRef) >= 128 / n)
                take = true;
        }
        if (take) {
            knobRef = -1;
            // Splits the knob's 128 positions evenly over the n chords; the minimum keeps a value
            // of 128 or more on the last one.
            int const row = std::min(n - 1, e.value * n / 128);
            std::uint16_t const mask = ppChordMask(row);
            if (mask != nav.mask) {
                nav.mask = mask;
                nav.inversion = clampInversion(nav.inversion, nav.mask);
            }
        }
    } else if (e.knob == 2) {
        int const count = noteCount(nav.mask);
        // With three notes, 0 to 42 gives the root position, 43 to 85 the first inversion and 86
        // to 127 the second.
        nav.inversion = std::min(count - 1, std::clamp(e.value, 0, 127) * count / 128);
    }
    store();
}

bool ChordBuilderScreenA::knobRange(int knob, bool, int& lo, int& hi) const {
    if (knob == 1) {
        int const i = ppShapeIndex(nav.mask);
        // A custom shape is no entry of the chord list, so there is no band of positions to
        // report.
        if (i < 0)
            return false;
        band(static_cast<int>(ppChords().size()), i, lo, hi);
        return true;
    }
    if (knob == 2) {
        band(noteCount(nav.mask), nav.inversion, lo, hi);
        return true;
    }
    return false;
}

void ChordBuilderScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) { drawChordBuilder(g, nav, w, h); }

void drawChordBuilder(juce::Graphics& g, ChordBuilderNav const& nav, int w, int h) {
    Theme const& t = theme();
    g.fillAll(t.base);
    drawSoftKeyLabels(g, w, "BACK", "", "");
    juce::Font const value = kitFont(kFontValue);
    g.setColour(t.text);
    g.setFont(value);
    g.drawText("CHORD BUILDER", 8, 28, w / 2, 26, juce::Justification::centredLeft, false);
    // The title starts at 8, so adding 18 to its width leaves a gap of 10 before "CUSTOM" may
    // begin; the width passed on never falls below 0.
    int const after = static_cast<int>(std::ceil(value.getStringWidthFloat("CHORD BUILDER"))) + 18;
    fitTextResized(g, "CUSTOM", after, 28, std::max(w - 8 - after, 0), 26, juce::Justification::centredRight, value);

    std::string notes;
    // Names the notes in the order of the inverted chord, before the folding that pad() applies
    // for sounding.
    for (int n : ppShapeNotes(nav.root, nav.mask, nav.inversion)) {
        if (!notes.empty())
            notes += ' ';
        notes += flatName(n);
    }
    struct Row {
        char const* label;
        std::string value;
        int y;
    };
    for (Row const& r : {Row{"CHORD", std::string(flatName(nav.root)) + ppShapeSuffix(nav.mask), 72},
                         Row{"NOTES", notes, 139}}) {
        g.setColour(t.textDim);
        g.setFont(kitFont(kFontLabel));
        g.drawText(r.label, 10, r.y - 18, 136, 20, juce::Justification::centredLeft, false);
        g.setColour(t.text);
        g.setFont(value);
        drawTextFitted(g, utf8(r.value), 10, r.y, 136, 47, juce::Justification::centredLeft, 2);
    }

    int const stride = (w - 154) / 4;
    for (int i = 0; i < 16; ++i) {
        // Pad 0 sits at the bottom left and rows go upwards, four pads each: pad 5 is the second
        // in the second row from below, at y = 121.
        int const x = 153 + stride * (i % 4), y = 154 - 33 * (i / 4);
        bool const on = i == 0 || (nav.mask & (1u << i));
        g.setColour(i == 0 ? juce::Colour(0xFFFF0000u) : on ? juce::Colour(0xFFFFFF00u) : t.inset);
        g.fillRect(x, y, stride - 2, 31);
        g.setColour(on ? juce::Colours::black : t.textDim);
        fitTextResized(g, flatName(nav.root + i), x, y, stride - 2, 31, juce::Justification::centred,
                       kitFont(kFontSmall));
    }

    int const shape = ppShapeIndex(nav.mask);
    // The cells are indexed by knob number as in knob(); cell 0 stays blank because that knob
    // changes nothing here.
    std::array<KnobCell, 3> cells{};
    cells[1].label = "SHAPE";
    cells[1].value = shape >= 0 ? ppChords()[static_cast<std::size_t>(shape)].name : "Custom";
    cells[2].label = "INVERT";
    cells[2].value = ChordBuilderNav::inversionName(nav.inversion);
    drawKnobBand(g, w, h, cells, false, -1);
}

}  // namespace orvl
