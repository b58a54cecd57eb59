#pragma once
// The body of most screens: the title line (y 28..54), lists of 25-pixel
// setting rows from y 54, browser list rows, the 4 x 4 grid that mirrors the
// pads, and the wizard page of step-by-step dialogs.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "ui/Bands.h"

namespace orvl {

struct SettingRow {
    std::string label, value;
    bool info = false;    // never takes the cursor
    bool custom = false;  // drawn by the caller's cell function
    bool wide = false;    // label in the value font, value right after it
    bool more = false;    // opens further settings: a "⟩" after the label
};

struct GridCell {
    std::string label;  // small, at the top left
    std::string text;
    bool lit = false;     // drawn in its own colour
    bool filled = false;  // occupied even without text
    juce::Colour colour;
};

struct PickRow {
    std::string label, value;
    bool marked = false;  // value in accent away from the cursor too
};

// (index, y, height, width, state)
using RowCell = std::function<void(int, int, int, int, FieldState)>;

namespace page {

void drawTitle(juce::Graphics& g, int w, std::string const& title, std::string const& right, bool keep);
// Rows from y 54 down to `bottom`, `first` at the top (-1: the cursor on the
// last visible row). Returns the y below the last row drawn.
int drawRows(juce::Graphics& g, int w, int bottom, std::vector<SettingRow> const& rows, int cursor, bool editing,
             RowCell const& cell, int first);
void drawRow(juce::Graphics& g, SettingRow const& row, FieldState s, int y, int h, int w);
int drawListPage(juce::Graphics& g, int w, int h, std::array<SoftKey, 3> const& keys, std::string const& title,
                 std::vector<SettingRow> const& rows, int cursor, bool editing, RowCell const& cell, int bottom,
                 int first);

}  // namespace page

void drawListRow(juce::Graphics& g, bool selected, int x, int y, int w, int h, juce::String const& name,
                 juce::String const& right, juce::Colour c);

// Cells 0..3 are the bottom row, as pads 1..4 are.
void drawCellGrid(juce::Graphics& g, int w, int top, int bottom, std::array<GridCell, 16> const& cells);

void drawWizardPage(juce::Graphics& g, int w, int h, std::array<SoftKey, 3> const& keys, std::string const& prompt,
                    std::vector<PickRow> const& rows, int cursor, bool strong);

// The default typeface in bold at a height.
inline juce::Font kitFont(float height) { return juce::Font(height, juce::Font::bold); }

}  // namespace orvl
