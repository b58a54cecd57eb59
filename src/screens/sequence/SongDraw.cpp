/*
 * Paints the Song screen from a SongNav and a SongPlayState, changing neither. drawSong works from
 * top to bottom: the soft keys, the song row with its position, then a window of the step list
 * whose last row is the end row. Focus places are numbered 0 for the song row, 2k + 1 and 2k + 2
 * for the sequence and repeats of step k, and 2n + 1 for the end, and the painting compares
 * against these numbers. The length and bar texts also serve the wording of the song actions.
 */
#include "screens/sequence/SongDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

using J = juce::Justification;

// The song row starts at 28, so the list begins right below it at 28 + 26.
constexpr int kListTop = 54;
constexpr int kRowH = 26;

FieldState stateOf(bool focused, bool editing) {
    return focused ? (editing ? FieldState::editing : FieldState::focused) : FieldState::normal;
}

// Right-aligned small text that shrinks when it is wider than its box.
void drawShrunk(juce::Graphics& g, juce::String const& text, juce::Font font, int x, int y, int w, int h) {
    if (font.getStringWidthFloat(text) > static_cast<float>(w)) {
        g.setFont(font);
        fitTextLog(g, "(resized) " + text, w, 1);
        font = fontToFit(font, text, w);
    }
    g.setFont(font);
    g.drawText(text, x, y, w, h, J::centredRight, false);
}

// The two marker values are tested first, or they would print as plain repeat counts.
std::string repeatsText(std::uint16_t rep) {
    if (rep == SongStep::kHold)
        return "HOLD";
    if (rep == SongStep::kEnd)
        return "END";
    return std::to_string(rep) + "x";
}

}  // namespace

std::string songLengthText(double seconds) {
    // Rounds to the nearest second first, so 125.6 becomes 126 and prints 2:06. Minutes don't roll
    // over into hours: 3725 prints 62:05.
    long const whole = std::lround(std::max(seconds, 0.0));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld:%02ld", whole / 60, whole % 60);
    return buf;
}

std::string songBarsText(long bars) { return std::to_string(bars) + (bars == 1 ? " bar" : " bars"); }

int songFirstRow(int focusedRow, int rowCount, int visible) {
    // Keeps one row in view after the focused one until the end is reached. With 20 rows and 8
    // visible, focus 10 gives min(10, 12, 4) = 4, and focus 19 gives 12, the last full window. The
    // plain focusedRow term matters when a single row is visible; the outer max holds a short list
    // at 0.
    return std::max(0, std::min({focusedRow, rowCount - visible, focusedRow - visible + 2}));
}

void drawLoopMark(juce::Graphics& g, SongNav::LoopMark mark, float x, float y, float h, juce::Colour c) {
    g.setColour(c);
    float const m = std::round(y + h / 2.0f);
    switch (mark) {
        case SongNav::kInside:
            // This bar spans x + 1 to x + 3, the same columns as the 2 wide stroke at x + 2 below,
            // so marks on neighbouring rows join into one line.
            g.fillRect(x + 1, y, 2.0f, h);
            break;
        case SongNav::kStart:
        case SongNav::kEnd: {
            bool const start = mark == SongNav::kStart;
            juce::Path p;
            // The start mark leaves through the bottom of its row and the end mark comes in at the
            // top, both bending right at mid height.
            p.startNewSubPath(x + 2, start ? y + h : y);
            p.lineTo(x + 2, start ? m + 5 : m - 5);
            p.quadraticTo(x + 2, m, x + 7, m);
            p.lineTo(x + 14, m);
            g.strokePath(p, juce::PathStrokeType(2.0f));
            if (start) {
                juce::Path tri;
                tri.addTriangle(x + 16, m, x + 11, m - 5, x + 11, m + 5);
                g.fillPath(tri);
            }
            break;
        }
        case SongNav::kSingle: {
            g.drawRoundedRectangle(x + 2, m - 7, 12, 14, 5.0f, 2.0f);
            juce::Path tri;
            tri.addTriangle(x + 12, m - 7, x + 7, m - 12, x + 7, m - 2);
            g.fillPath(tri);
            break;
        }
    }
}

void drawSong(juce::Graphics& g, SongNav const& nav, SongPlayState const& state, int w, int h, bool editing,
              bool shift) {
    Theme const& t = theme();
    g.fillAll(t.base);
    Song const& song = nav.shown();
    int const shownSlot = nav.song();
    int const n = nav.stepCount();
    int const focus = nav.focusInUse();
    // The soft keys follow playback of whatever song, but the live position and the lit row need
    // the playing song to be the shown one.
    bool const playingHere = state.playing && state.song == shownSlot;

    if (state.playing)
        drawSoftKeyBand(g, w, {SoftKey{}, SoftKey{"NEXT", 0, -1, state.nextPending}, SoftKey{"SUDDEN"}});
    else if (shift)
        drawSoftKeyBand(g, w, {SoftKey{"ACTIONS"}, SoftKey{"DELETE STP"}, SoftKey{"DELETE SNG"}});
    else
        drawSoftKeyBand(g, w,
                        {SoftKey{song.ignoreTempo ? "ONE TEMPO" : "STEP TEMPO", 2, song.ignoreTempo ? 1 : 0},
                         SoftKey{"INSERT"}, SoftKey{"ADD SONG"}});

    // The song row and the position.
    FieldState const s = stateOf(focus == 0, editing);
    drawFieldFocus(g, s, 0, 28, w - 122, kRowH);
    if (song.loop && n > 0)
        drawLoopMark(g, SongNav::kSingle, 8, 28, kRowH, s == FieldState::normal ? t.accent : fieldValueColour(s));
    g.setColour(fieldValueColour(s));
    g.setFont(kitFont(kFontValue));
    drawTextFitted(g, utf8(songDisplayName(nav.project, shownSlot)), 30, 28, w - 156, kRowH, J::centredLeft, 1);
    int const focusedStep = nav.focusStep();
    // focusStep gives -1 for both the song row and the end, so the song row is tested first. With
    // 3 steps, focus 4 is row 1 and focus 7 is row 3, the end.
    int const focusedRow = focus == 0 ? 0 : (focusedStep >= 0 ? focusedStep : n);
    std::string const now = playingHere && state.step >= 0
                                ? nav.nowText(state.step, state.pass, state.tick)
                                : nav.nowText(focus == 0 ? 0 : focusedRow, 1, 0);
    g.setColour(t.text);
    g.setFont(juce::Font("Chivo Mono", kFontValue, juce::Font::plain));
    g.drawText(utf8(now), w - 118, 28, 110, kRowH, J::centredRight, false);

    // The steps and the end row.
    int const visible = std::max(0, (h - kListTop) / kRowH);
    int const rows = n + 1;
    int const first = songFirstRow(focusedRow, rows, visible);
    for (int i = 0; first + i < rows && i < visible; ++i) {
        int const k = first + i;
        int const y = kListTop + kRowH * i;
        if (k == n) {
            FieldState const e = stateOf(focus == nav.endPlace(), editing);
            drawFieldFocus(g, e, 0, y, w, kRowH);
            juce::Colour const colour = e != FieldState::normal ? fieldValueColour(e) : t.textDim;
            if (nav.loopRunsToEnd())
                drawLoopMark(g, SongNav::kEnd, 8, static_cast<float>(y), kRowH,
                             e != FieldState::normal ? fieldValueColour(e) : t.accent);
            juce::Font const label = kitFont(kFontLabel);
            g.setColour(colour);
            g.setFont(label);
            g.drawText("End of Song", 30, y, w - 42, kRowH, J::centredLeft, false);
            int const wide = static_cast<int>(std::ceil(label.getStringWidthFloat("End of Song")));
            juce::Font const small = kitFont(kFontSmall);
            std::string const length = songLengthText(nav.totalSeconds());
            juce::String total = utf8(songBarsText(nav.totalBars()) + " · " + length);
            int const boxW = w - wide - 46;
            // The bar count is dropped when the full total is too wide; the time stays.
            if (small.getStringWidthFloat(total) > static_cast<float>(boxW))
                total = utf8(length);
            g.setFont(small);
            g.drawText(total, wide + 40, y, boxW, kRowH, J::centredRight, false);
            continue;
        }
        SongStep const& step = nav.steps()[static_cast<std::size_t>(k)];
        bool const playingRow = playingHere && k == state.step;
        if (playingRow) {
            // Filled before the mark and the texts, which it would otherwise cover.
            g.setColour(t.surface);
            g.fillRect(0, y, w, kRowH);
        }
        // -1 means no mark, and kInside is 0, so the test has to let 0 through.
        int const mark = nav.loopMarkOf(k);
        if (mark >= 0)
            drawLoopMark(g, static_cast<SongNav::LoopMark>(mark), 8, static_cast<float>(y), kRowH, t.accent);

        char num[16];
        std::snprintf(num, sizeof num, "%02d", k + 1);
        g.setColour(playingRow ? t.accent : t.textDim);
        drawShrunk(g, utf8((playingRow ? std::string("▶") : std::string()) + num), kitFont(kFontLabel), 24, y, 34,
                   kRowH);

        int const seqIndex = nav.seqIndexOf(k);
        // A step whose id matches no sequence leaves this null, and the row then shows None and
        // 0b.
        Sequence const* seq = seqIndex >= 0 ? &nav.project.sequences[static_cast<std::size_t>(seqIndex)] : nullptr;
        FieldState const seqState = stateOf(focus == 2 * k + 1, editing);
        if (seqState != FieldState::normal)
            drawFieldFocus(g, seqState, 62, y, w - 152, kRowH);
        g.setColour(fieldValueColour(seqState));
        g.setFont(kitFont(kFontValue));
        drawTextFitted(g, utf8(seq ? std::to_string(seqIndex + 1) + " " + seq->name : std::string("None")), 66, y,
                       w - 160, kRowH, J::centredLeft, 1);

        FieldState const repState = stateOf(focus == 2 * k + 2, editing);
        if (repState != FieldState::normal)
            drawFieldFocus(g, repState, w - 90, y, 50, kRowH);
        // The playing row takes its total from the player's state, such as 2/4, and the other rows
        // from the step itself.
        std::string const reps =
            playingRow ? std::to_string(state.pass) + "/" +
                             (state.repeats == SongStep::kHold ? std::string("HOLD") : std::to_string(state.repeats))
                       : repeatsText(step.rep);
        g.setColour(fieldValueColour(repState));
        fitTextResized(g, utf8(reps), w - 86, y, 42, kRowH, J::centredRight, kitFont(kFontValue));

        g.setColour(t.textDim);
        drawShrunk(g, utf8(std::to_string(seq ? seq->bars : 0) + "b"), kitFont(kFontSmall), w - 40, y, 34, kRowH);
    }
    if (visible > 0 && visible < rows)
        drawScrollBar(g, w - 3, kListTop, visible * kRowH, rows, visible, first);
}

}  // namespace orvl
