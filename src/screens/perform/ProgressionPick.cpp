/*
 * Writes the highlighted progression's name straight into the project's pad-perform settings as
 * the encoder turns, while previous keeps the name found at construction. Closing decides what
 * stays: the push and SELECT set committed before popping the screen, and the destructor puts
 * previous back when it is unset. Drawing only reads, with the first row worked out again by
 * progressionPickFirst each time, so no scroll position is stored.
 */
#include "screens/perform/ProgressionPick.h"

#include <algorithm>
#include <cmath>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "screens/perform/PerformHost.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Page.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

ProgressionPickScreenA::ProgressionPickScreenA(ProjectHost& project, NavHost& screens, PerformHost& perform, int row)
    : previous(project.project().padPerform.progressionName),
      sel(row),
      project_(project),
      screens_(screens),
      perform_(&perform) {}

ProgressionPickScreenA::~ProgressionPickScreenA() {
    // A name changed meanwhile by something else (an undo) stays.
    std::string& name = project_.project().padPerform.progressionName;
    // current stays empty until a turn, so closing an untouched picker writes nothing.
    if (!committed && !current.empty() && name == current)
        name = previous;
}

void ProgressionPickScreenA::encoder(int d) {
    auto const& list = perform_->progressions();
    if (list.empty())
        return;
    // Stops at either end without wrapping, and also pulls in an opening row that lay outside the
    // list.
    sel = std::clamp(sel + d, 0, static_cast<int>(list.size()) - 1);
    current = list[static_cast<std::size_t>(sel)].name;
    project_.project().padPerform.progressionName = current;
}

void ProgressionPickScreenA::push() {
    committed = true;
    screens_.popScreen();
}

void ProgressionPickScreenA::softKey(int key, bool) {
    if (key == 0) {
        screens_.popScreen();
    } else if (key == 2) {
        committed = true;
        screens_.popScreen();
    }
}

void ProgressionPickScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    drawProgressionPick(g, perform_->progressions(), sel, w, h);
}

// Takes the smaller of two limits: the last full page and the highlight less half a page. With top
// 77 there are 4 rows and half is 2, so of 10 entries row 5 gives min(6, 3) = 3, and row 9 gives
// min(6, 7) = 6, the last page.
int progressionPickFirst(int n, int sel, int top) {
    int const rows = std::max((189 - top) / 28, 0);
    return std::min(std::max(n - rows, 0), std::max(sel - (189 - top) / 56, 0));
}

void drawProgressionPick(juce::Graphics& g, std::vector<PPProgression> const& list, int sel, int w, int h) {
    Theme const& t = theme();
    g.fillAll(t.base);
    drawSoftKeyLabels(g, w, "CANCEL", "", "SELECT");
    int const top = dlg::frame(g, "PROGRESSIONS", w, h);
    int const n = static_cast<int>(list.size());
    int const rows = std::max((189 - top) / 28, 0);
    int const first = progressionPickFirst(n, sel, top);
    for (int i = first; i < n && i < first + rows; ++i) {
        int const y = top + 28 * (i - first);
        PPProgression const& p = list[static_cast<std::size_t>(i)];
        bool const lit = i == sel;
        if (lit) {
            g.setColour(t.shade.withAlpha(0.18f));
            g.fillRect(24, y, 272, 26);
        }
        int const m = p.fromCard ? 30 : 0;
        g.setColour(lit ? t.accent : t.text);
        g.setFont(kitFont(kFontValue));
        fitTextResized(g, utf8(p.name), 30, y, 260 - m, 26, juce::Justification::centredLeft, kitFont(kFontValue));
        if (p.fromCard) {
            g.setColour(lit ? t.accent : t.textDim);
            g.setFont(kitFont(kFontLabel));
            g.drawText("SD", 260, y, 30, 26, juce::Justification::centredRight, false);
        }
    }
    int const total = 28 * n;
    // 84 is three rows of 28 pixels and 112 is four, so a list that just fills them gets no bar.
    if (total > (rows == 3 ? 84 : 112)) {
        int const track = 28 * rows;
        g.setColour(t.line);
        g.fillRect(299, top, 3, track);
        // With 4 rows and 10 entries the track is 112 and the total 280, so the thumb is 44 high;
        // at first = 6 its offset is 68, which ends it exactly at the track's foot.
        int const thumb = std::max(8, track * track / std::max(total, 1));
        double const r = 28.0 * first * (track - thumb) / std::max(total - track, 1);
        g.setColour(t.textDim);
        g.fillRect(299, top + std::min(track - thumb, static_cast<int>(std::lround(r))), 3, thumb);
    }
}

}  // namespace orvl
