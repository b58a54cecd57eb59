/*
 * Paints a folder list from a SampleSelectView in two layouts: the browser, which has no title,
 * and the pick window, with a title and a badge per file row. Both clear the area, draw the soft
 * key band, divide the height left for the list by the view's row count, then draw entries from
 * v.top until rows or entries run out, and the scroll bar last. Nothing is kept between calls:
 * selection, scroll position and key availability arrive with the view.
 */
#include "screens/browse/BrowseDraw.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>

#include "ui/Fonts.h"
#include "ui/Icons.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using J = juce::Justification;

constexpr int kListTop = 32;   // the browsers have no title line
constexpr int kPickTop = 54;   // below the pick window's title

std::string upper(std::string s) {
    // toupper is undefined for a negative char, which a byte of UTF-8 text can be, hence the cast.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Top of a row's 14-pixel icon.
float iconTop(int y, int rowHeight) { return static_cast<float>(y) + (rowHeight - 25) * 0.5f + 5.0f; }

// Draws nothing while the entries fit the rows, or when the row height came out as zero.
void scrollBar(juce::Graphics& g, SampleSelectView const& v, int width, int top, int rowHeight) {
    int const shown = v.rows * rowHeight;
    if (shown > 0 && static_cast<int>(v.entries.size()) > v.rows)
        drawScrollBar(g, width - 3, top, shown, static_cast<int>(v.entries.size()), v.rows, v.top);
}

// A key that does not apply gets an empty text but keeps its place, so the labels stay in line
// with the key numbers the screens act on.
std::array<SoftKey, 3> browserKeys(SampleSelectView const& v, bool shift) {
    std::array<SoftKey, 3> keys;
    if (shift) {
        keys[0].text = v.canSetHome && v.folderKeys ? "SET HOME" : "";
        keys[1].text = v.folderKeys ? "NEW FOLDER" : "";
        keys[2].text = v.deleteKey && !v.entries.empty() ? "DELETE" : "";
    } else {
        keys[0].text = "BACK";
        // In a list of samples a selected file is enough; for other kinds previewAvailable must
        // also say there is something to play.
        keys[1].text = v.previewKeys && v.fileSelected && (!v.notSamples || v.previewAvailable) ? "PREVIEW" : "";
        keys[2].text = upper(v.rootLabel);
        keys[2].options = 2;
        keys[2].chosen = v.rootLabel == "External" ? 1 : 0;
    }
    return keys;
}

// Three level bars moving with the clock, standing on `base`.
void previewBars(juce::Graphics& g, float iconY, juce::Colour colour, double seconds) {
    g.setColour(colour);
    int const base = static_cast<int>(std::lround(iconY + 14.0f)) + 1;
    for (int k = 0; k < 3; ++k) {
        // Each bar has its own speed and phase, so the three do not move in step.
        double const a = (1.7 * k + 5.1) * seconds + 2.3 * k;
        // The level stays within 0.1 and 1.0, so a bar is 2 to 16 pixels high before the minimum
        // of 3 applies. At 0 seconds the first bar has a = 0, level 0.55 and a height of 8.8,
        // rounded to 9.
        double const level = 0.55 + 0.25 * std::sin(a) + 0.2 * std::sin(2.37 * a + k);
        int const h = std::max(3, static_cast<int>(std::lround(std::min(level, 1.0) * 16.0)));
        g.fillRect(14 + 5 * k, base - h, 4, h);
    }
}

// `c` is the middle of the row; the tick dips 5 pixels below it and rises 6 above.
void checkMark(juce::Graphics& g, int width, float c, juce::Colour colour) {
    juce::Path p;
    p.startNewSubPath(static_cast<float>(width - 29), c);
    p.lineTo(static_cast<float>(width - 24), c + 5.0f);
    p.lineTo(static_cast<float>(width - 15), c - 6.0f);
    g.setColour(colour);
    g.strokePath(p, juce::PathStrokeType(3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

}  // namespace

void drawSampleSelectScreen(juce::Graphics& g, SampleSelectView const& v, int width, int height, bool shift) {
    Theme const& t = theme();
    g.fillAll(t.base);
    drawSoftKeyBand(g, width, browserKeys(v, shift));
    if (v.previewKeys) {
        // The first cell stays at its default, because the preview settings sit on knobs 1 and 2.
        std::array<KnobCell, 3> cells;
        cells[1].label = "AUTO";
        cells[1].value = v.autoPreview ? "On" : "Off";
        cells[2].label = "VOLUME";
        cells[2].value = std::to_string(v.previewVolume) + "%";
        drawKnobBand(g, width, height, cells, false, -1);
    }
    // Guards the division below; a view without rows still gets its keys and knobs.
    if (v.rows <= 0)
        return;
    // 86 pixels are not the list's: 32 above it and 54 below. A height of 240 with 6 rows gives
    // 154 / 6 = 25, and the 4 pixels left over stay blank.
    int const rowHeight = (height - 86) / v.rows;
    int const count = static_cast<int>(v.entries.size());
    juce::Font const font = kitFont(kFontValue);
    for (int i = 0; i < v.rows && v.top + i < count; ++i) {
        int const y = kListTop + i * rowHeight;
        SampleEntry const& e = v.entries[static_cast<std::size_t>(v.top + i)];
        juce::Colour colour = e.isDir ? t.text : t.textDim;
        if (v.top + i == v.selected) {
            g.setColour(t.shade.withAlpha(0.25f));
            g.fillRect(0, y, width, rowHeight);
            g.setColour(t.accent);
            g.fillRect(0, y, 4, rowHeight);
            colour = t.accent;
        }
        drawFileIcon(g, e.isDir ? 0 : (v.notSamples ? 2 : 1), colour, 14.0f, iconTop(y, rowHeight));
        g.setColour(colour);
        g.setFont(font);
        g.drawText(utf8(e.name), 36, y, width - 42, rowHeight, J::centredLeft, true);
    }
    if (count == 0) {
        g.setColour(t.textDim);
        g.setFont(font);
        g.drawText("(empty)", 0, kListTop, width, 2 * rowHeight, J::centred, true);
    }
    scrollBar(g, v, width, kListTop, rowHeight);
}

void drawPickWindow(juce::Graphics& g, int width, int height, SampleSelectView const& view,
                    std::string const& rootTitle, std::string const& folderTitle, std::array<SoftKey, 3> keys,
                    std::function<juce::String(SampleEntry const&)> const& badge) {
    // The bars only need a clock that advances, so it does not matter where this counter starts.
    drawPickWindow(g, width, height, view, rootTitle, folderTitle, std::move(keys), badge,
                   juce::Time::getMillisecondCounterHiRes() / 1000.0);
}

void drawPickWindow(juce::Graphics& g, int width, int height, SampleSelectView const& v,
                    std::string const& rootTitle, std::string const& folderTitle, std::array<SoftKey, 3> keys,
                    std::function<juce::String(SampleEntry const&)> const& badge, double seconds) {
    // Calling an empty std::function throws, so a callable is required even for a list of folders,
    // which would not use it.
    assert(badge);
    Theme const& t = theme();
    g.fillAll(t.base);
    drawSoftKeyBand(g, width, keys);

    juce::Font const font = kitFont(kFontValue);
    int x = 8;
    if (!v.atRoot) {
        drawFileIcon(g, 0, t.text, 8.0f, 33.5f);
        x = 30;
    }
    g.setColour(t.text);
    g.setFont(font);
    drawTextFitted(g, utf8(v.atRoot ? rootTitle : folderTitle), x, 28, width - x - 8, 26, J::centredLeft, 1);

    int const count = static_cast<int>(v.entries.size());
    // Tested before the row count, so the message shows even in a view with no rows.
    if (count == 0) {
        g.setColour(t.textDim);
        g.drawText("Nothing here.", 0, kPickTop, width, 60, J::centred, true);
        return;
    }
    if (v.rows <= 0)
        return;
    // Here the rows run to the bottom edge: a height of 240 with 6 rows gives 186 / 6 = 31.
    int const rowHeight = (height - kPickTop) / v.rows;
    juce::Font const small = kitFont(kFontSmall);
    for (int i = 0; i < v.rows && v.top + i < count; ++i) {
        int const y = kPickTop + i * rowHeight;
        SampleEntry const& e = v.entries[static_cast<std::size_t>(v.top + i)];
        bool const selected = v.top + i == v.selected;
        juce::String const text = e.isDir ? juce::String() : badge(e);
        bool const current = text == "CURRENT";
        bool const preview = text == "PREVIEW";
        // The tick and the moving bars are drawn further down, so the row gets no badge text for
        // those two.
        drawListRow(g, selected, 0, y, width, rowHeight, {}, current || preview ? juce::String() : text, t.textDim);

        juce::Colour const colour = selected ? t.accent : t.text;
        float const icon = iconTop(y, rowHeight);
        if (preview)
            previewBars(g, icon, colour, seconds);
        else if (e.isDir)
            drawFileIcon(g, 0, colour, 14.0f, icon);
        else
            drawFileIcon(g, 3, selected ? t.accent : t.textDim, 14.0f, icon);

        int reserved = 0;
        if (current) {
            checkMark(g, width, static_cast<float>(y) + rowHeight * 0.5f, colour);
            reserved = 30;
        } else if (text.isNotEmpty()) {  // "PREVIEW" keeps its room too
            reserved = static_cast<int>(std::ceil(small.getStringWidthFloat(text))) + 16;
        }
        g.setColour(colour);
        g.setFont(font);
        // The name ends 8 pixels before the reserved room. At a width of 320 with a tick it gets
        // 320 - 30 - 44 = 246 pixels, from 36 to 282, and the tick starts at 291.
        drawTextFitted(g, utf8(e.name), 36, y, width - reserved - 44, rowHeight, J::centredLeft, 1);
    }
    scrollBar(g, v, width, kPickTop, rowHeight);
}

}  // namespace orvl
