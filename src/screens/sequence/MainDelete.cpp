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

void confirmDeleteTrack(ScreenHost& host) {
    ScreenHost::UiHold hold(host);
    Project const& project = host.project();
    Sequence const* s = project.findSequence(host.currentSequenceId());
    int const current = host.currentTrack();
    if (!s || current < 0 || static_cast<std::size_t>(current) >= s->tracks.size())
        return;
    Track const& track = s->tracks[static_cast<std::size_t>(current)];
    std::string const name = track.name;  // kept from the opening
    host.openOverlay(question("DELETE TRACK", deleteTrackQuestion(project, track)),
                     [name](OverlayModel const&, ScreenHost& h) { h.deleteCurrentTrack(name); });
}

void confirmDeleteSequence(ScreenHost& host) {
    ScreenHost::UiHold hold(host);
    Project const& project = host.project();
    Sequence const* s = project.findSequence(host.currentSequenceId());
    if (!s)
        return;
    std::string const name = s->name;
    host.openOverlay(question("DELETE SEQUENCE", deleteSequenceQuestion(project, *s)),
                     [name](OverlayModel const&, ScreenHost& h) { h.deleteCurrentSequence(name); });
}

}  // namespace orvl
