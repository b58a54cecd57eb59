// The Main screen's questions before a track or a sequence is deleted.

#include <utility>

#include "screens/sequence/MainScreen.h"
#include "screens/ScreenHost.h"
#include "screens/sequence/SeqSave.h"

namespace orvl {

namespace {

// The question's one text row; the App's overlay key for it is "l".
OverlayModel question(std::string title, std::string text) {
    OverlayModel m = makeConfirm(std::move(title), std::move(text), "DO IT");
    m.fields.front().key.assign(1, 'l');
    return m;
}

}  // namespace

void confirmDeleteTrack(ProjectHost& project, SelectionHost& selection, NavHost& screens) {
    ProjectHost::UiHold hold(project);
    Project const& p = project.project();
    Sequence const* s = p.findSequence(selection.currentSequenceId());
    int const current = selection.currentTrack();
    if (!s || current < 0 || static_cast<std::size_t>(current) >= s->tracks.size())
        return;
    Track const& track = s->tracks[static_cast<std::size_t>(current)];
    std::string const name = track.name;  // kept from the opening
    screens.openOverlay(question("DELETE TRACK", deleteTrackQuestion(p, track)),
                        [name, &project](OverlayModel const&) { project.deleteCurrentTrack(name); });
}

void confirmDeleteSequence(ProjectHost& project, SelectionHost& selection, NavHost& screens) {
    ProjectHost::UiHold hold(project);
    Project const& p = project.project();
    Sequence const* s = p.findSequence(selection.currentSequenceId());
    if (!s)
        return;
    std::string const name = s->name;
    screens.openOverlay(question("DELETE SEQUENCE", deleteSequenceQuestion(p, *s)),
                        [name, &project](OverlayModel const&) { project.deleteCurrentSequence(name); });
}

}  // namespace orvl
