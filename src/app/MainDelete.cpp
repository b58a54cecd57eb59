// The Main screen's questions before a track or a sequence is deleted.

#include "app/App.h"
#include "screens/sequence/SeqSave.h"

namespace orvl {

namespace {

OverlayModel question(char const* title, std::string text) {
    OverlayModel m;
    m.title = title;
    OverlayField row;
    row.key = "l";
    row.kind = OverlayField::Kind::info;
    row.text = std::move(text);
    m.fields.push_back(std::move(row));
    m.softKeys = {"CANCEL", "", "DO IT"};
    m.setFocusFirst();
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
