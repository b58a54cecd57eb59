#pragma once
// Modal box pieces (frame and title, wrapped text, note, label/value rows,
// progress), the name row with its strip of character cells, and the
// character row under a name being edited. The dialog geometry is that of the
// 320-pixel screen: text from x 30, 260 wide.

#include <string>

#include <juce_graphics/juce_graphics.h>

#include "ui/Bands.h"

namespace orvl {

// Filled by a name row while it draws; the painter clears `active` and
// `hidden` before each frame and draws the row afterwards.
struct CharRowRequest {
    bool active = false;
    bool hidden = false;  // the screen offers its own character choice
    int top = 0;          // just under the name's cells
    std::string charset;
    char current = 0;
};
CharRowRequest& charRowRequest();

// Letters of the character row in capitals while set.
bool& nameCaps();

namespace dlg {

// Clears the dialog area, draws the frame and title; returns where the body starts.
int frame(juce::Graphics& g, std::string const& title, int w, int h);
// Wrapped body text from y; returns the height it needs, at most the box's.
int text(juce::Graphics& g, std::string const& text, int y, int maxHeight);
juce::TextLayout textLayout(std::string const& text);
void note(juce::Graphics& g, std::string const& text, int w, int yCentre, int h);
void row(juce::Graphics& g, int y, juce::String const& label, juce::String const& value, bool selected, bool editing,
         bool more);
void progress(juce::Graphics& g, int y, float fraction);

}  // namespace dlg

namespace page {
void drawNameRow(juce::Graphics& g, char const* label, std::string const& name, int cursor, int length, char current,
                 std::string const& charset, FieldState s, int y, int h, int w);
}

// The 13-pixel cells of a name being edited; requests the character row
// while the cursor is on a character.
void drawNameCells(juce::Graphics& g, std::string const& name, int cursor, int length, int x, int y, int width,
                   int height, float fontHeight, juce::Colour colour, std::string const& charset, char current);
// The cells in a name row's geometry.
void drawNameEditCells(juce::Graphics& g, std::string const& name, int cursor, int length, char current,
                       std::string const& charset, int y, int h, int w);

void drawCharRow(juce::Graphics& g, int w, int h);

}  // namespace orvl
