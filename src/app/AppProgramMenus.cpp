// The App's windows on whole programs and on a pad of one: ADD PROGRAM,
// PROGRAM (which program the program screens show, and its Semi, Fine and
// Voices), PROGRAM ACTIONS, PAD ACTIONS and the DELETE PROGRAM question.
// What the windows hold and do is screens/program's; this side supplies the
// App's own state: the chosen program, the program edit screen, the jobs.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/AppLocks.h"
#include "plugins/FxCatalog.h"
#include "screens/ActionsScreen.h"
#include "screens/ScreenHost.h"
#include "screens/program/AddProgram.h"
#include "screens/program/ProgramMenus.h"
#include "screens/program/ProgramModeScreen.h"
#include "sequencer/DuplicateProgram.h"
#include "ui/Dialog.h"

namespace orvl {

namespace {

// Skips null entries and entries without an id, and returns an empty string when nothing remains.
std::string firstListedInstrument() {
    FxCatalog const& catalog = FxCatalog::get();
    for (auto const& p : catalog.instruments)
        if (p && !p->id.empty())
            return p->id;
    return {};
}

}  // namespace

// The links run later, when the screen calls them, so they reach the App through this rather than
// through anything local. The new name is worked out here from the project as it stands at
// opening.
void App::openAddProgram(bool assign) {
    Lock edit(locks_);
    AddProgramLinks links;
    links.assign = [this](std::uint32_t id) { assignProgramToCurrentTrack(id); };
    links.firstInstrument = firstListedInstrument;
    pushScreen(std::make_unique<AddProgramScreenA>(firstFreeProgramName(project_), assign, std::move(links)));
    editing = false;
    nameCaps() = false;  // the screen starts in small letters; the character row shows them so
}

// The callback gets its own copy of pick, so the chosen row is matched against the ids as they
// were listed when the window opened, even if the project has changed since.
void App::openProgramPick() {
    Lock edit(locks_);
    if (project_.programs.empty())
        return;
    ProgramPick pick;
    OverlayModel m = programPickModel(project_, currentProgramId(), armedTrack(), pick);
    openOverlay(std::move(m), [pick](OverlayModel const& model, App& app) {
        Lock hold(app.locks_);
        int const k = model.listIndex("prog");
        // Staying on the row that was current means the window was used for its values: they are
        // written to the program if it still exists and is a drum program, and no screen is
        // opened.
        if (k == pick.currentIndex) {
            Program* p = app.project_.findProgram(pick.current);
            if (p && p->type == ProgramType::Drum)
                applyProgramValues(model, *p);
            return;
        }
        if (k < 0 || k >= static_cast<int>(pick.ids.size()))
            return;
        std::uint32_t id = pick.ids[static_cast<std::size_t>(k)];
        // The listed program may be gone by the time the window is answered, so its id is looked
        // up again before it is stored.
        if (!app.project_.findProgram(id))
            return;
        // The tab is carried over only when the program edit screen is already the base screen;
        // otherwise tab stays empty and openProgramMode gets no tab to keep.
        std::optional<PTab> tab;
        if (app.baseScreen && app.baseScreen->id() == ScreenId::programEdit)
            if (ProgramModeScreenA const* screen = app.programScreen())
                tab = screen->nav.tab;
        if (Track const* armed = app.armedTrack(); armed && armed->program == id)
            id = 0;  // the program screens follow the track again
        app.chosenProgramId = id;
        app.openProgramMode(tab);
    });
}

void App::openProgramActions() {
    Lock edit(locks_);
    Program const* program = armedProgram();
    if (!program)
        return;
    // The id is kept instead of the pointer, since the action runs after this method has given up
    // its lock and the programs may have moved or gone by then.
    std::uint32_t const id = program->id;
    pushScreen(std::make_unique<ActionsScreenA>(programActionsModel(), [id](OverlayModel const& m, ScreenHost& h) {
        ScreenHost::UiHold hold(h);
        if (m.listIndex("act") != 0)
            return;
        // A null result means nothing was copied, so the project is neither marked as edited nor
        // is a notice shown.
        if (Program const* copy = seqedit::duplicateProgram(h.project(), id)) {
            h.markEdited();
            h.notify("Program duplicated", copy->name);
        }
    }));
}

// Works on the program the edit screen shows, which need not be the armed track's. The focused pad
// at opening becomes the source for the first picks and the hint.
void App::openProgramTools() {
    Lock edit(locks_);
    ProgramModeScreenA* screen = programScreen();
    if (!screen)
        return;
    Program const* program = project_.findProgram(screen->nav.programId);
    if (!program)
        return;
    if (program->type != ProgramType::Drum) {
        showMessage("PAD ACTIONS", "Pad Actions work on a drum program's pads.");
        return;
    }
    std::uint32_t const id = program->id;
    // The focus is forced into 0 to kPads - 1, so a focus of -1 gives pad 0.
    int const source = std::clamp(screen->nav.focus, 0, Program::kPads - 1);
    // One PadGroups object is shared by the screen, the action and the cell painter, so pads
    // picked on the screen are the ones the action works on. Copying it instead would split them.
    std::shared_ptr<PadGroups> picks = padActionsPicks(source);
    FlattenPads flatten = [this](std::uint32_t program, std::vector<int> const& pads, double tail, bool effects) {
        flattenPads(program, pads, tail, effects);
    };
    auto actions = std::make_unique<ActionsScreenA>(
        padActionsModel(), [this, id, picks, flatten](OverlayModel const& m, ScreenHost& h) {
            // The edit screen is looked up again because it may have closed. The focus is read as
            // it is now, but the program stays the one from opening.
            ProgramModeScreenA const* edit = programScreen();
            if (!edit)
                return;
            runPadAction(m, h, id, edit->nav.focus, *picks, flatten);
        });
    actions->hint = [source](OverlayModel const& m) { return padActionsHint(m, source); };
    // Pads can be picked only while the first action, row 0, is selected.
    actions->padsActive = [](OverlayModel const& m) { return m.listIndex("act") == 0; };
    actions->padGroups = picks;
    actions->padCells = [this, id, picks] { return padActionsCells(project_, id, *picks, padBank); };
    pushScreen(std::move(actions));
}

void App::confirmDeleteProgram() {
    Lock edit(locks_);
    Program const* program = armedProgram();
    if (!program)
        return;
    // Id and name are copied because the answer comes after the lock is released; the overload
    // that takes them does the deleting.
    std::uint32_t const id = program->id;
    std::string const name = program->name;
    openOverlay(deleteProgramModel(project_, *program),
                [id, name](OverlayModel const&, App& app) { app.confirmDeleteProgram(id, name); });
}

}  // namespace orvl
