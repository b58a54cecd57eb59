/*
 * Paints one frame of the step grid from a GridNav. drawGridEdit first opens a FrameScope, so that
 * the cell lookups of the whole frame go through the map of notes, then takes the column positions
 * from gridColumns for the labels, cells, play column and cursor alike. A held clip turns on copy
 * mode, which swaps the cursor and knob band for a dialog with a strip of the same sixteen
 * columns.
 */
#include "screens/sequence/GridDraw.h"

#include <algorithm>
#include <cmath>

#include "screens/sequence/NoteKnob.h"
#include "sequencer/TimeBase.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Overlay.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using J = juce::Justification;

constexpr int kFirstRowY = 59;
constexpr int kRowPitch = 16;

// Leaves the frame map invalid however the drawing ends.
struct FrameScope {
    GridNav& nav;
    explicit FrameScope(GridNav& n) : nav(n) { nav.beginFrame(); }
    // After the frame notes may be edited, so noteAt must go back to searching the events.
    ~FrameScope() { nav.frameValid = false; }
    FrameScope(FrameScope const&) = delete;
    FrameScope& operator=(FrameScope const&) = delete;
};

// Gives the one-based bar and beat of a tick, or an empty text between beats; the empty text is
// also what tells gridColumns to add no gap.
std::string beatLabel(Sequence const* seq, std::uint64_t t) {
    std::uint64_t bar = 0, r = 0, beat = kTicksPerQuarter;
    if (seq) {
        unsigned const b = barAt(*seq, static_cast<double>(t));
        bar = b;
        r = t - std::min<std::uint64_t>(t, barStart(*seq, b));
        unsigned const den = sigAt(*seq, b).den;
        // The beat follows the bar's denominator: 8 makes it an eighth of kTicksPerBar4. A zero
        // denominator counts as 1.
        beat = kTicksPerBar4 / (den ? den : 1u);
    } else {
        bar = t / kTicksPerBar4;
        r = t % kTicksPerBar4;
    }
    if (beat == 0 || r % beat != 0)
        return {};
    return std::to_string(bar + 1) + "." + std::to_string(r / beat + 1);
}

void drawLabels(juce::Graphics& g, GridColumns const& cols) {
    juce::Font const font = kitFont(kFontSmall);
    g.setFont(font);
    g.setColour(theme().textDim);
    for (int c = 0; c < 16;) {
        if (cols.labels[static_cast<std::size_t>(c)].empty()) {
            ++c;
            continue;
        }
        juce::String const text = utf8(cols.labels[static_cast<std::size_t>(c)]);
        int const wide = static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
        int const xc = cols.x[static_cast<std::size_t>(c)];
        int j = c + 1;
        // Passes over labels that this one would run into. When all columns are labelled the pitch
        // is 17, so a text 18 wide drops the next label (17 - 1 <= 18) and the one after is drawn
        // (34 - 1 > 18).
        while (j < 16 && (cols.labels[static_cast<std::size_t>(j)].empty() ||
                          cols.x[static_cast<std::size_t>(j)] - xc - 1 <= wide))
            ++j;
        if (j < 16) {
            drawTextFitted(g, text, xc + 2, 28, cols.x[static_cast<std::size_t>(j)] - xc - 2, 26, J::centredLeft, 1);
            c = j;
            continue;
        }
        // The last label has no neighbour to stop at, so it is left out if it would cross the
        // right edge.
        if (wide < cols.right - xc - 1)
            drawTextFitted(g, text, xc + 2, 28, cols.right - xc - 2, 26, J::centredLeft, 1);
        break;
    }
}

}  // namespace

GridColumns gridColumns(GridNav const& nav) {
    GridColumns cols;
    int const page = nav.pageInUse();
    int const total = nav.totalSteps();
    unsigned const step = nav.step();
    Sequence const* seq = nav.sequence();
    int labelled = 0;
    for (int c = 0; c < 16; ++c) {
        if (page + c >= total)
            break;
        cols.labels[static_cast<std::size_t>(c)] = beatLabel(seq, static_cast<std::uint64_t>(page + c) * step);
        if (c > 0 && !cols.labels[static_cast<std::size_t>(c)].empty())
            ++labelled;
    }
    // The gaps share a budget of 20 pixels, at most 3 apiece: 3 labels get 3 each, 7 get 2, 15 get
    // 1. The right edge thus stays within 43 + 256 + 20 = 319. Column 0 is not counted, as its x
    // is fixed.
    int const extra = labelled == 0 ? 3 : std::min(3, 20 / labelled);
    cols.x[0] = 43;
    for (std::size_t c = 1; c < 16; ++c)
        cols.x[c] = cols.x[c - 1] + 16 + (cols.labels[c].empty() ? 0 : extra);
    cols.right = cols.x[15] + 16;
    return cols;
}

void drawGridEdit(juce::Graphics& g, GridNav& nav, int w, int h, bool shift, std::string const& tcText, int swing,
                  int playStep, bool follow, bool pickTracks) {
    // A named object, so the map stays valid through both exits of the function.
    FrameScope const frame(nav);
    Theme const& t = theme();
    g.fillAll(t.base);

    bool const copying = nav.clip.has_value();
    if (copying)
        drawSoftKeyBand(g, w, {SoftKey{"BACK"}, SoftKey{"◀"}, SoftKey{"▶"}});
    else if (shift)
        drawSoftKeyBand(g, w,
                        {SoftKey{"TC " + tcText}, SoftKey{"SWING " + std::to_string(swing) + "%"},
                         SoftKey{follow ? "SCROLL ON" : "SCROLL OFF", 2, follow ? 1 : 0}});
    else
        drawSoftKeyBand(g, w,
                        {SoftKey{pickTracks ? "TRK SELECT" : "PAD SELECT", 2, pickTracks ? 1 : 0}, SoftKey{"◀"},
                         SoftKey{"▶"}});

    GridColumns const cols = gridColumns(nav);
    drawLabels(g, cols);

    int const page = nav.pageInUse();
    int const total = nav.totalSteps();
    // A rowTop of 125 shows rows 120 to 127; the stored value is left alone.
    int const top = std::clamp(nav.rowTop, 0, GridNav::kRows - GridNav::kVisibleRows);
    int const row = std::clamp(nav.row, 0, GridNav::kRows - 1);
    Track const* track = nav.track();
    // The selected note's index, or past any list.
    std::size_t const sel = track && nav.selection ? *nav.selection : static_cast<std::size_t>(-1);

    g.setFont(kitFont(kFontSmall));
    for (int i = 0; i < GridNav::kVisibleRows; ++i) {
        int const r = top + i;
        int const y = kFirstRowY + kRowPitch * i;
        if (r == row) {
            g.setColour(t.surface);
            g.fillRect(0, y - 2, w, 16);
        }
        g.setColour(r == row ? t.accent : t.textDim);
        g.setFont(kitFont(kFontSmall));
        g.drawText(utf8(padName(r)), 4, y - 3, 37, 18, J::centredLeft, false);
        for (int c = 0; c < 16; ++c) {
            int const s = page + c;
            int const x = cols.x[static_cast<std::size_t>(c)];
            if (s >= total) {
                g.setColour(t.base);
                g.fillRect(x, y - 2, 16, 16);
                continue;
            }
            g.setColour(t.line);
            g.fillRect(x + 2, y, 12, 12);
            // A hit implies a track, as noteAt gives -1 without one, so track is used unchecked
            // below.
            int const at = nav.noteAt(r, s);
            if (at < 0)
                continue;
            NoteEvent const& note = track->events[static_cast<std::size_t>(at)];
            // Clears the empty-cell colour first, because the note's fill is translucent at lower
            // velocities: alpha runs from 0.35 at 0 to 1.0 at 127.
            g.setColour(t.base);
            g.fillRect(x + 2, y, 12, 12);
            juce::Colour const fill = sel == static_cast<std::size_t>(at) ? t.warn : t.accent;
            g.setColour(fill.withMultipliedAlpha(0.35f + 0.65f * static_cast<float>(note.v) / 127.0f));
            g.fillRect(x + 2, y, 12, 12);
        }
    }

    if (!copying) {
        // A negative playStep fails the first test, so it draws no play column.
        if (playStep >= page && playStep < page + 16 && playStep < total) {
            g.setColour(t.playhead);
            g.drawRect(cols.x[static_cast<std::size_t>(playStep - page)], 57, 16, 128, 1);
        }
        int const cur = nav.cursorInUse();
        if (cur >= page && cur < page + 16 && row >= top && row < top + GridNav::kVisibleRows) {
            g.setColour(t.cursor);
            g.drawRect(cols.x[static_cast<std::size_t>(cur - page)], 57 + kRowPitch * (row - top), 16, 16, 2);
        }
        if (NoteEvent const* target = nav.selected()) {
            using namespace noteknob;
            std::array<KnobCell, 3> const cells{
                KnobCell{"VELOCITY", text(*target, Velocity), "TUNE", text(*target, Tune)},
                KnobCell{"LENGTH", text(*target, Length), "CUTOFF", text(*target, Cutoff)},
                KnobCell{"RATCHET", text(*target, Ratchet), "PROB", text(*target, Prob)},
            };
            drawKnobBand(g, w, h, cells, shift, -1);
        }
        return;
    }

    int const y0 = dlg::frame(g, "Copy note", w, h);
    dlg::row(g, y0, "FROM", utf8(padName(nav.clipRow) + " · " + nav.copyFromText()), false, false, false);
    g.setFont(kitFont(kFontSmall));
    g.setColour(t.textDim);
    g.drawText(utf8("TO " + padName(row)), 30, y0 + 30, 120, 18, J::centredLeft, false);
    // Rows map to notes through rowNote, so the source step is marked by comparing notes, not row
    // numbers.
    bool const ownNote = nav.rowNote(row) == nav.clip->n;
    for (int c = 0; c < 16; ++c) {
        int const s = page + c;
        if (s >= total)
            break;
        // Recentres the strip about x = 160 whatever the label gaps: with right at 308 the shift
        // is 21 - 35 = -14, so sixteen cells span 29 to 290.
        int const x = cols.x[static_cast<std::size_t>(c)] + (351 - cols.right) / 2 - 35;
        juce::Colour colour = t.line;
        if (ownNote && s == nav.clipStep)
            colour = t.multi;
        else if (nav.noteAt(row, s) >= 0)
            colour = t.accent;
        g.setColour(colour);
        g.fillRect(x, y0 + 52, 12, 18);
    }
}

}  // namespace orvl
