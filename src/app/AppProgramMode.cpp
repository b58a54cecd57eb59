// Program mode as the App builds, opens and reads it.

#include <algorithm>
#include <memory>

#include "app/App.h"
#include "app/AppLocks.h"
#include "screens/ScreenHost.h"
#include "screens/program/PluginProgramScreen.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

ProgramModeScreenA* App::programScreen() const {
    auto const it = screenMap.find(ScreenId::programEdit);
    return it == screenMap.end() ? nullptr : dynamic_cast<ProgramModeScreenA*>(it->second.get());
}

void App::buildProgramScreens() {
    ProgramModeLinks links;
    links.layerDoublePress = [this] { layerDoublePress(); };
    links.openSamplePick = [this](int layer, std::uint32_t pushMs) { openLayerSamplePick(layer, pushMs); };
    links.openProgramTools = [this] { openProgramTools(); };
    links.openProgramPick = [this] { openProgramPick(); };
    links.openKeygroupAutoSet = [this] { openKeygroupAutoSet(); };
    links.showNote = [this](std::string const& text, std::uint32_t ms) { showNote(text, ms); };
    links.padColors = [this]() -> storage::PadColorSettings& { return padColors; };
    links.savePadColors = [this] { return savePadColors(); };
    screenMap[ScreenId::programEdit] = std::make_unique<ProgramModeScreenA>(host(), std::move(links));
    // The Main screen's double push on PROGRAM, with a tab 0 to 11 in `value` (any other: none).
    host().screens().set(ScreenId::programEdit, [this](ScreenHost&, OpenArgs const& args) {
        switch (args.purpose) {
        case OpenArgs::Purpose::actions:
            openProgramActions();
            return;
        case OpenArgs::Purpose::remove:
            confirmDeleteProgram();
            return;
        case OpenArgs::Purpose::pick:
            openProgramPick();
            return;
        case OpenArgs::Purpose::show:
            break;
        }
        openProgramMode(args.value >= 0 && args.value <= 11 ? std::optional<PTab>(static_cast<PTab>(args.value))
                                                            : std::nullopt);
    });
    // The Main screen's ADD PGM, with `flag` set to give the new program to the current track.
    host().screens().set(ScreenId::addProgram, [this](ScreenHost&, OpenArgs const& args) { openAddProgram(args.flag); });
}

void App::openProgramMode(std::optional<PTab> tab) {
    Lock edit(locks_);
    closeOverlay();
    while (!screenStack.empty())
        popScreen();
    editing = false;
    if (Program const* p = project_.findProgram(currentProgramId())) {
        if (p->type == ProgramType::Plugin) {
            goTo(ScreenId::pluginProgram);
            return;
        }
        if (p->type == ProgramType::Midi) {
            goTo(ScreenId::midiProgram);
            return;
        }
    }
    goTo(ScreenId::programEdit);
    ProgramModeScreenA* screen = programScreen();
    if (!screen)
        return;
    screen->sync();
    if (!screen->nav.keygroupProgram() && selectedPad >= 0 && selectedPad < Program::kPads)
        screen->focusPad(selectedPad);
    if (tab)
        screen->nav.setTab(*tab);
}

void App::assignProgramToCurrentTrack(std::uint32_t id) {
    Lock edit(locks_);
    MainScreenA const* main = mainScreen();
    if (!main)
        return;
    Sequence* s = project_.sequenceAt(main->nav.seqIndex);
    if (!s || main->nav.trackIndex < 0 || static_cast<std::size_t>(main->nav.trackIndex) >= s->tracks.size())
        return;
    s->tracks[static_cast<std::size_t>(main->nav.trackIndex)].program = id;
}

}  // namespace orvl
