/*
 * Maps the 16 pads of a bank to track positions, for both the picture and the hit. The same sum,
 * bank times 16 plus pad, is used in each, so a pad arms the track its cell shows.
 */
#include "screens/sequence/TrackPick.h"

#include <algorithm>

#include "screens/ScreenHost.h"
#include "screens/sequence/MainScreen.h"
#include "ui/Fonts.h"
#include "ui/NameField.h"
#include "ui/Theme.h"

namespace orvl::trackpick {

std::array<GridCell, 16> cells(ProjectHost& project, SelectionHost& selection, int bank) {
    std::array<GridCell, 16> out;
    Sequence const* s = project.project().findSequence(selection.currentSequenceId());
    for (int i = 0; i < 16; ++i) {
        int const p = bank * 16 + i;
        GridCell& c = out[static_cast<std::size_t>(i)];
        c.label = std::to_string(p + 1);
        c.colour = theme().accent;
        // Pads beyond the last track keep their number but get no name and stay unlit.
        if (s && p >= 0 && static_cast<std::size_t>(p) < s->tracks.size()) {
            std::string const& name = s->tracks[static_cast<std::size_t>(p)].name;
            c.text = name.empty() ? numberedName("Track", p + 1) : name;
            c.lit = p == selection.currentTrack();
        }
    }
    return out;
}

bool pick(ProjectHost& project, SelectionHost& selection, NavHost& screens, int bank, int pad) {
    int const p = bank * 16 + pad;
    Sequence const* s = project.project().findSequence(selection.currentSequenceId());
    if (!s || p < 0 || static_cast<std::size_t>(p) >= s->tracks.size() || p == selection.currentTrack())
        return false;
    // With a Main screen present, its own track index is moved and its arm hook fired, so that
    // screen follows the pick; otherwise the selection is armed directly.
    if (MainScreenA* m = mainScreenOf(screens)) {
        Sequence const* shown = m->nav.sequence();
        int const last = shown ? static_cast<int>(shown->tracks.size()) - 1 : 0;
        m->nav.trackIndex = std::max(0, std::min(p, last));
        m->nav.fireArmHook();
    } else {
        selection.armTrack(s->id, p);
    }
    return true;
}

// Paints from y = 28 down, leaving the strip above untouched.
void draw(juce::Graphics& g, int w, int h, std::string const& title, std::array<GridCell, 16> const& cells) {
    g.setColour(theme().base);
    g.fillRect(0, 28, w, h - 28);
    g.setColour(theme().text);
    g.setFont(kitFont(kFontValue));
    g.drawText(title, 8, 28, w - 16, 26, juce::Justification::centredLeft, false);
    drawCellGrid(g, w, 56, h - 4, cells);
}

}  // namespace orvl::trackpick
