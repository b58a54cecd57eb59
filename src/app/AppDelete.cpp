// Deleting the current track, a program or the current sequence: the engine
// is quieted first, references are repaired, and a default track or
// sequence takes the place of the last one. UI thread, under the UI lock.

#include <algorithm>

#include "app/AppFiles.h"
#include "app/AppTransport.h"
#include "screens/ScreenHost.h"
#include "model/ProjectEdits.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

bool AppFiles::deleteCurrentTrack() {
    Lock hold(l_.locks);
    Sequence* s = l_.project.findSequence(l_.ui.currentSequenceId);
    if (!s || l_.ui.currentTrack < 0 || static_cast<std::size_t>(l_.ui.currentTrack) >= s->tracks.size())
        return false;
    std::uint32_t const sequenceId = s->id;
    std::uint32_t const trackId = s->tracks[static_cast<std::size_t>(l_.ui.currentTrack)].id;
    int const position = l_.ui.currentTrack;
    l_.calls.releaseTrack(trackId);
    removeTrack(l_.project, sequenceId, position);
    if (MainScreenA* main = l_.calls.mainScreen()) {
        main->nav.select(l_.project.sequenceIndex(sequenceId), position);  // clamped to the tracks; the hook arms it
        return true;
    }
    int const last = static_cast<int>(l_.project.findSequence(sequenceId)->tracks.size()) - 1;
    l_.play.armTrack(sequenceId, std::clamp(position, 0, last));
    return true;
}

void AppFiles::deleteProgram(std::uint32_t id) {
    Lock hold(l_.locks);
    if (!l_.project.findProgram(id))
        return;
    l_.calls.releaseAll();
    removeProgram(l_.project, id);
    if (l_.ui.chosenProgramId == id)
        l_.ui.chosenProgramId = 0;
}

bool AppFiles::deleteCurrentSequence() {
    Lock hold(l_.locks);
    Sequence const* found = l_.project.findSequence(l_.ui.currentSequenceId);
    if (!found)
        return false;
    Sequence const old = *found;  // its shape before the stop below
    std::uint32_t const id = old.id;
    EngineStatus const st = l_.calls.status();
    if (st.currentSequenceId == id && st.state != 0) {
        l_.play.transportStop();
        l_.play.transportStop();
    }
    // Without the audio thread the engine plays this project itself: its
    // pointers into the sequences go with the erase.
    EngineIds const ids = l_.calls.engineIdsBeforeEdit();
    SequenceRemoval const removal = removeSequence(l_.project, old);
    l_.calls.repointAfterEdit(ids);

    // The following sequence takes S's place, the previous one when S was last.
    if (MainScreenA* main = l_.calls.mainScreen())
        main->nav.select(static_cast<int>(removal.position), 0);
    else
        l_.play.armTrack(l_.project.sequences.front().id, 0);

    if (st.songActive)
        for (RemovedSongSteps const& rec : removal.steps) {
            if (rec.song != st.songIndex)
                continue;
            l_.calls.followRemovedSongSteps(rec);
        }
    return true;
}

void AppFiles::confirmDeleteTrack(std::string const& name) {
    if (deleteCurrentTrack())
        l_.screens.notify("Track deleted", name, 1500);
}

void AppFiles::confirmDeleteProgram(std::uint32_t id, std::string const& name) {
    // Only a program that was there is reported as deleted.
    bool const there = l_.project.findProgram(id) != nullptr;
    deleteProgram(id);
    if (there)
        l_.screens.notify("Program deleted", name, 1500);
}

void AppFiles::confirmDeleteSequence(std::string const& name) {
    if (deleteCurrentSequence())
        l_.screens.notify("Sequence deleted", name, 1500);
}

}  // namespace orvl
