// The Main screen's questions before a track or a sequence is deleted.

#include <utility>

#include "app/App.h"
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

void App::confirmDeleteTrack() {
    ReadLock hold(locks_);
    Sequence const* s = project_.findSequence(currentSequenceId);
    if (!s || currentTrack < 0 || static_cast<std::size_t>(currentTrack) >= s->tracks.size())
        return;
    Track const& track = s->tracks[static_cast<std::size_t>(currentTrack)];
    std::string const name = track.name;  // kept from the opening
    openOverlay(question("DELETE TRACK", deleteTrackQuestion(project_, track)),
                [name](OverlayModel const&, App& app) { app.confirmDeleteTrack(name); });
}

void App::confirmDeleteSequence() {
    ReadLock hold(locks_);
    Sequence const* s = project_.findSequence(currentSequenceId);
    if (!s)
        return;
    std::string const name = s->name;
    openOverlay(question("DELETE SEQUENCE", deleteSequenceQuestion(project_, *s)),
                [name](OverlayModel const&, App& app) { app.confirmDeleteSequence(name); });
}

}  // namespace orvl
