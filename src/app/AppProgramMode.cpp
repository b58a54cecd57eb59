// Program mode as the App builds and reads it, and what the program family
// asks of the App.

#include "app/AppProgramMode.h"

#include "app/App.h"
#include "app/AppLocks.h"
#include "screens/ScreenHost.h"
#include "screens/program/Install.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

void AppProgramMode::editLayerSample() { openProgramLayerInSampleEdit(l_.host); }
void AppProgramMode::showNote(std::string const& text, std::uint32_t ms) { app_.showNote(text, ms); }
storage::PadColorSettings& AppProgramMode::padColors() { return l_.prefs.padColors; }
bool AppProgramMode::savePadColors() { return l_.settings.savePadColors(); }
// An id of 0 means no choice of its own: the program screens then follow the armed track.
void AppProgramMode::chooseProgram(std::uint32_t id) { l_.ui.chosenProgramId = id; }
// Hands out a reference into the UI state, so writing to the result changes the bank itself.
std::int32_t& AppProgramMode::qlinkBank() { return l_.ui.qlinkBank; }

// Callers must check for null, as the base screen may be another one.
ProgramModeScreenA* App::programScreen() const {
    return stack.baseAs<ProgramModeScreenA>(ScreenId::programEdit);
}

// Sequence and track come from the Main screen's own position, not from the UI state's current
// ids. Without a Main screen, or with a track index outside the sequence, nothing is assigned.
void AppProgramMode::assignToCurrentTrack(std::uint32_t id) {
    App::Lock edit(l_.locks);
    MainScreenA const* main = app_.mainScreen();
    if (!main)
        return;
    Sequence* s = l_.host.project().sequenceAt(main->nav.seqIndex);
    if (!s || main->nav.trackIndex < 0 || static_cast<std::size_t>(main->nav.trackIndex) >= s->tracks.size())
        return;
    s->tracks[static_cast<std::size_t>(main->nav.trackIndex)].program = id;
}

}  // namespace orvl
