/*
 * Lets the user route the notes of the track that plays the current program. The nav's track
 * callback searches for that track each time it is called, so an edit lands on whichever track
 * fits at that moment. A turn with shift picks the row, and a plain turn then changes the port or
 * the channel of the track found.
 */
#include "screens/program/MidiProgramScreen.h"

#include <algorithm>

#include "screens/program/PluginProgramScreen.h"
#include "ui/Bands.h"

namespace orvl {

Track* midiProgramTrack(ProjectHost& project, SelectionHost& selection) {
    Sequence* s = project.project().findSequence(selection.currentSequenceId());
    int const index = selection.currentTrack();
    if (!s || index < 0 || static_cast<std::size_t>(index) >= s->tracks.size())
        return nullptr;
    std::uint32_t const program = selection.currentProgramId();
    // An id of 0 must stop here, or the search below could return a track whose own program is 0.
    if (program == 0)
        return nullptr;
    Track& current = s->tracks[static_cast<std::size_t>(index)];
    if (current.program == program)
        return &current;
    for (Track& t : s->tracks)
        if (t.program == program)
            return &t;
    return nullptr;
}

MidiProgramScreenA::MidiProgramScreenA(ScreenHost& host) : host_(host) {
    nav.full = false;
    nav.track = [&host] { return midiProgramTrack(host, host); };
    nav.title = [&host] {
        Program const* p = host.project().findProgram(host.currentProgramId());
        return p ? p->name : std::string();
    };
}

void MidiProgramScreenA::shiftEncoder(int steps) { nav.row = std::clamp(nav.row + steps, 0, 1); }

void MidiProgramScreenA::encoder(int steps) {
    Track* t = nav.track();
    if (!t || steps == 0)
        return;
    if (nav.row == 0) {
        t->midiPort = trackedit::stepPort(t->midiPort, steps);  // one step per turn, whatever its size
    } else {
        // The channel stops at its ends: from 15, a turn of 3 gives 16.
        t->midiCh = std::clamp(t->midiCh + steps, 1, 16);
        // Any turn here ends the all-channels setting, even one that leaves the number at its
        // limit.
        t->midiAll = false;
    }
    host_.markEdited();
}

void MidiProgramScreenA::softKey(int key, bool shift) {
    if (shift) {
        if (key == 1)
            openProgramPick(host_);
        return;
    }
    if (key == 0)
        host_.backToPreviousMode();
}

void MidiProgramScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    drawMidiRoute(g, nav, w, h, editing, "", static_cast<int>(ProgramType::Midi));
    if (shift)
        drawSoftKeyLabels(g, w, "", "PROGRAM", "");
    else
        drawSoftKeyLabels(g, w, "BACK", "", "");
}

}  // namespace orvl
