// The program family's windows as the Main screen, the program screens and
// the mode keys open them, over the screen host and the family's calls.

#include "screens/program/Install.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <string>
#include <utility>
#include <vector>

#include "files/QLinkJson.h"
#include "files/SafeWrite.h"
#include "plugins/FxCatalog.h"
#include "screens/ActionsScreen.h"
#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/program/AddProgram.h"
#include "screens/program/AutoSet.h"
#include "screens/program/MidiProgramScreen.h"
#include "screens/program/PluginProgramScreen.h"
#include "screens/program/ProgramMenus.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/program/QLinkScreens.h"
#include "screens/program/SamplePick.h"
#include "sequencer/DuplicateProgram.h"
#include "settings/Storage.h"
#include "ui/Dialog.h"

namespace orvl {

namespace {

// Skips null entries and entries without an id; an empty result tells AddProgramScreenA::add() to
// leave the program's instrument alone.
std::string firstListedInstrument() {
    FxCatalog const& catalog = FxCatalog::get();
    for (auto const& p : catalog.instruments)
        if (p && !p->id.empty())
            return p->id;
    return {};
}

}  // namespace

// The links hold host and calls by reference, so both must outlive the screen. The host is passed
// twice to openKeygroupAutoSet because it serves there both as the project's holder and as the
// navigator.
std::unique_ptr<ProgramModeScreenA> makeProgramModeScreen(ScreenHost& host, ProgramCalls& calls) {
    ProgramModeLinks links;
    links.layerDoublePress = [&calls] { calls.editLayerSample(); };
    links.openSamplePick = [&host](int layer, std::uint32_t pushMs) { openLayerSamplePick(host, layer, pushMs); };
    links.openProgramTools = [&host, &calls] { openProgramTools(host, calls); };
    links.openProgramPick = [&host, &calls] { openProgramChoice(host, calls); };
    links.openKeygroupAutoSet = [&host] { openKeygroupAutoSet(host, host); };
    links.showNote = [&calls](std::string const& text, std::uint32_t ms) { calls.showNote(text, ms); };
    links.padColors = [&calls]() -> storage::PadColorSettings& { return calls.padColors(); };
    links.savePadColors = [&calls] { return calls.savePadColors(); };
    return std::make_unique<ProgramModeScreenA>(host, std::move(links));
}

// Gives null when the base screen of that id is no ProgramModeScreenA, so callers test the result
// before using it.
ProgramModeScreenA* programScreen(NavHost& host) {
    return dynamic_cast<ProgramModeScreenA*>(host.baseScreen(ScreenId::programEdit));
}

// Clears away overlay and pushed screens, then chooses the base screen by the type of the current
// program. Plugin and MIDI programs go to their own screens and ignore the tab; a drum or keygroup
// program, or none found, goes to Program mode.
void openProgramMode(ScreenHost& host, std::optional<PTab> tab) {
    ScreenHost::EditHold edit(host);
    host.closeOverlay();
    // Pushed screens come off one at a time until the base screen is on top, so the goTo below
    // starts with nothing stacked over it.
    while (host.topScreen() != host.currentBaseScreen())
        host.popScreen();
    host.setEditing(false);
    if (Program const* p = host.project().findProgram(host.currentProgramId())) {
        if (p->type == ProgramType::Plugin) {
            host.goTo(ScreenId::pluginProgram);
            return;
        }
        if (p->type == ProgramType::Midi) {
            host.goTo(ScreenId::midiProgram);
            return;
        }
    }
    host.goTo(ScreenId::programEdit);
    ProgramModeScreenA* screen = programScreen(host);
    if (!screen)
        return;
    // Comes before the lines below because they read and change nav.
    screen->sync();
    int const pad = host.selectedPad();
    // A keygroup program keeps its focus, since there the focus counts keygroups and not pads; a
    // selected pad outside 0 to kPads - 1 is ignored too.
    if (!screen->nav.keygroupProgram() && pad >= 0 && pad < Program::kPads)
        screen->focusPad(pad);
    // Without a tab the screen stays on the one it had.
    if (tab)
        screen->nav.setTab(*tab);
}

void openAddProgram(ProjectHost& project, PanelHost& panel, NavHost& nav, ProgramCalls& calls, bool assign) {
    ProjectHost::EditHold edit(project);
    AddProgramLinks links;
    links.assign = [&calls](std::uint32_t id) { calls.assignToCurrentTrack(id); };
    links.firstInstrument = firstListedInstrument;
    // The proposed name is free at this moment only; add() tests it again when DO IT is pressed.
    nav.pushScreen(std::make_unique<AddProgramScreenA>(project, panel, nav, firstFreeProgramName(project.project()),
                                                       assign, std::move(links)));
    panel.setEditing(false);
    nameCaps() = false;  // the screen starts in small letters; the character row shows them so
}

void openProgramChoice(ScreenHost& host, ProgramCalls& calls) {
    ScreenHost::EditHold edit(host);
    Project& project = host.project();
    if (project.programs.empty())
        return;
    ProgramPick pick;
    // Fills pick along with the model. The action below keeps its own copy, so a row still leads
    // to the program it was shown for even if the project's list has changed since.
    OverlayModel m = programPickModel(project, host.currentProgramId(), host.armedTrack(), pick);
    host.openOverlay(std::move(m), [pick, &calls, &h = host](OverlayModel const& model) {
        ScreenHost::EditHold hold(h);
        int const k = model.listIndex("prog");
        // Leaving the list on the current program is no new choice: a drum program takes over the
        // overlay's other values, other types change nothing, and the screen stays as it is.
        if (k == pick.currentIndex) {
            Program* p = h.project().findProgram(pick.current);
            if (p && p->type == ProgramType::Drum)
                applyProgramValues(model, *p);
            return;
        }
        if (k < 0 || k >= static_cast<int>(pick.ids.size()))
            return;
        std::uint32_t id = pick.ids[static_cast<std::size_t>(k)];
        // The program may have gone while the overlay was open, so its id is looked up again
        // before it is chosen.
        if (!h.project().findProgram(id))
            return;
        // Read before the switch, so that going from one program to another in Program mode keeps
        // the same tab. From any other base screen it stays empty.
        std::optional<PTab> tab;
        if (IScreen const* base = h.currentBaseScreen(); base && base->id() == ScreenId::programEdit)
            if (ProgramModeScreenA const* screen = programScreen(h))
                tab = screen->nav.tab;
        if (Track const* armed = h.armedTrack(); armed && armed->program == id)
            id = 0;  // the program screens follow the track again
        calls.chooseProgram(id);
        openProgramMode(h, tab);
    });
}

// Works on the armed track's program and keeps its id, not the pointer, because the action runs
// later.
void openProgramActions(ScreenHost& host) {
    ScreenHost::EditHold edit(host);
    Program const* program = host.armedProgram();
    if (!program)
        return;
    std::uint32_t const id = program->id;
    host.pushScreen(std::make_unique<ActionsScreenA>(host, programActionsModel(), [id, &h = host](OverlayModel const& m) {
        ScreenHost::UiHold hold(h);
        if (m.listIndex("act") != 0)
            return;
        // Only a copy that was really made marks the project as edited and shows the notice; a
        // null result passes silently.
        if (Program const* copy = seqedit::duplicateProgram(h.project(), id)) {
            h.markEdited();
            h.notify("Program duplicated", copy->name);
        }
    }));
}

// Opens the pad actions for the program shown in Program mode, which need not be the armed
// track's. Anything but a drum program gets a message instead.
void openProgramTools(ScreenHost& host, ProgramCalls& calls) {
    ScreenHost::EditHold edit(host);
    ProgramModeScreenA* screen = programScreen(host);
    if (!screen)
        return;
    Program const* program = host.project().findProgram(screen->nav.programId);
    if (!program)
        return;
    if (program->type != ProgramType::Drum) {
        host.showMessage("PAD ACTIONS", "Pad Actions work on a drum program's pads.");
        return;
    }
    std::uint32_t const id = program->id;
    // The pad in focus at opening, held within the pad range; it seeds the picks and the hint. The
    // action itself takes the focus as it is when it runs.
    int const source = std::clamp(screen->nav.focus, 0, Program::kPads - 1);
    // Shared by the action, the screen's padGroups and the cell drawing, so pads picked on the
    // screen are the ones the action works on. The shared pointer keeps them alive for as long as
    // one of these holds it.
    std::shared_ptr<PadGroups> picks = padActionsPicks(source);
    FlattenPads flatten = [&calls](std::uint32_t program, std::vector<int> const& pads, double tail, bool effects) {
        calls.flattenPads(program, pads, tail, effects);
    };
    auto actions = std::make_unique<ActionsScreenA>(
        host, padActionsModel(), [id, picks, flatten, &h = host](OverlayModel const& m) {
            // Looked up again when the action runs, as a pointer kept from the opening could be
            // stale; without the screen nothing is done.
            ProgramModeScreenA const* edit = programScreen(h);
            if (!edit)
                return;
            runPadAction(m, h, h, id, edit->nav.focus, *picks, flatten);
        });
    actions->hint = [source](OverlayModel const& m) { return padActionsHint(m, source); };
    // The pads take part only while the first action in the list is chosen.
    actions->padsActive = [](OverlayModel const& m) { return m.listIndex("act") == 0; };
    actions->padGroups = picks;
    actions->padCells = [&host, id, picks] { return padActionsCells(host.project(), id, *picks, host.padBank()); };
    host.pushScreen(std::move(actions));
}

void confirmDeleteProgram(ProjectHost& project, SelectionHost& selection, NavHost& nav) {
    ProjectHost::EditHold edit(project);
    Program const* program = selection.armedProgram();
    if (!program)
        return;
    // Id and name are copied because the overlay's action runs later, when the Program pointer may
    // no longer be valid.
    std::uint32_t const id = program->id;
    std::string const name = program->name;
    nav.openOverlay(deleteProgramModel(project.project(), *program),
                    [id, name, &project](OverlayModel const&) { project.deleteProgram(id, name); });
}

// Offers the groups found in the sample names and, on DO IT, replaces the keygroups of the program
// shown in Program mode. The checks on screen and program type sit in the action, since both could
// differ by then from what they were at opening.
void openKeygroupAutoSet(ProjectHost& project, NavHost& nav) {
    ProjectHost::EditHold edit(project);
    std::vector<AutoSetGroup> groups = autoSetGroups(project.project());
    if (groups.empty()) {
        nav.showMessage("AUTOSET", "No samples named after notes (like \"Piano C3\" or \"Piano 48\").");
        return;
    }
    OverlayModel m;
    m.title = "AUTOSET";
    std::vector<std::string> names;
    // The number counts notes, not samples: samples at 48, 60 and 60 show as "Piano (2)". The
    // labels are built before groups is moved into the action, and row k stays group k.
    for (AutoSetGroup const& g : groups)
        names.push_back(g.name + " (" + std::to_string(g.entries.size()) + ")");
    m.fields.push_back(listRow("group", "Samples", std::move(names), 0));
    m.softKeys = {"CANCEL", "", "DO IT"};
    m.setFocusFirst();
    // The action keeps the groups as they were shown.
    nav.openOverlay(std::move(m), [groups = std::move(groups), &project, &nav](OverlayModel const& model) {
        ProjectHost::EditHold hold(project);
        int const k = model.listIndex("group");
        if (k < 0 || k >= static_cast<int>(groups.size()))
            return;
        auto* screen = dynamic_cast<ProgramModeScreenA*>(nav.topScreen());
        if (!screen)
            return;
        // Has to come before programId is read from nav.
        screen->sync();
        std::vector<Keygroup> keygroups = autoSetKeygroups(groups[static_cast<std::size_t>(k)]);
        Program* program = project.project().findProgram(screen->nav.programId);
        if (!program || program->type != ProgramType::Keygroup || keygroups.empty())
            return;
        // The whole list is replaced, so the program's earlier keygroups are dropped and not
        // merged.
        program->keygroups = SharedList<Keygroup>(std::move(keygroups));
        // The new list may be shorter than the old one, so an old focus could point past its end;
        // the first keygroup exists, as an empty result was turned away above.
        screen->nav.focus = 0;
        screen->nav.row = 0;
        if (screen->nav.allPads)
            screen->nav.selection.set();
    });
}

void openLayerSamplePick(ScreenHost& host, int layer, std::uint32_t pushMs) {
    ScreenHost::EditHold edit(host);
    // The layer travels as the value of the OpenArgs, next to the time of the push.
    host.open(kOpenSamplePick, pushMs, {.value = layer});
}

void openQLinks(ScreenHost& host, ProgramCalls& calls, int slot) {
    ScreenHost::UiHold hold(host);
    host.closeOverlay();
    IScreen* const top = host.topScreen();
    // A Q-Link page already pushed over the base screen is reused, so asking again does not stack
    // a second one. A slot moves its highlight, at most to 7; a negative slot leaves it where it
    // was.
    if (auto* page = dynamic_cast<QLinkScreenA*>(top); page && top != host.currentBaseScreen()) {
        if (slot >= 0)
            page->sel = std::min(slot, 7);
        return;
    }
    QLinkPageLinks links;
    // The page gets the address of the bank that calls owns, so bank changes made there last
    // beyond the page, and calls must outlive it.
    links.bank = &calls.qlinkBank();
    links.storeDefault = [&host] { return storeQLinkDefault(host); };
    // A new page has no earlier highlight to keep, so a negative slot starts at the first box.
    host.pushScreen(std::make_unique<QLinkScreenA>(host, std::move(links), std::max(slot, 0)));
}

// Writes the project's Q-Links and their banks-on state as JSON to the settings folder and returns
// whether the write succeeded.
bool storeQLinkDefault(ProjectHost& host) {
    ScreenHost::UiHold hold(host);
    std::string const folder = storage::settingsDir();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);  // a failure shows in the write
    Project const& project = host.project();
    std::string const text = qlinkDefaultToJsonText(project.qlinks, project.qlinkBanksOn);
    return writeFileSafely(folder + "/qlinks-default.json", text.data(), text.size());
}

// The openers keep calls by reference, so it must live as long as the registry can call them. The
// host arrives with each call and fills several roles at once, which is why it is passed two or
// three times.
void installProgramScreens(ScreenRegistry& registry, ProgramCalls& calls) {
    registry.set(ScreenId::programEdit, [&calls](ScreenHost& host, OpenArgs const& args) {
        switch (args.purpose) {
        case OpenArgs::Purpose::actions:
            openProgramActions(host);
            return;
        case OpenArgs::Purpose::remove:
            confirmDeleteProgram(host, host, host);
            return;
        case OpenArgs::Purpose::pick:
            openProgramChoice(host, calls);
            return;
        case OpenArgs::Purpose::show:
            // Falls through to opening Program mode, the one purpose that uses args.value.
            break;
        }
        // Values 0 to 11 name a tab, so 3 opens the PTab numbered 3; anything else, such as -1,
        // keeps the screen's tab. The limits must follow PTab if its tabs change.
        openProgramMode(host, args.value >= 0 && args.value <= 11 ? std::optional<PTab>(static_cast<PTab>(args.value))
                                                                  : std::nullopt);
    });
    registry.set(ScreenId::addProgram, [&calls](ScreenHost& host, OpenArgs const& args) {
        openAddProgram(host, host, host, calls, args.flag);
    });
    // PAD FX and SHIFT + KNOB FX ask with -1 (the page as it was, or its first box).
    registry.set(ScreenId::qlinks,
                 [&calls](ScreenHost& host, OpenArgs const& args) { openQLinks(host, calls, args.value); });
    registry.setUndoName(ScreenId::qlinks, "Q-Links");
    registry.setUndoName(ScreenId::qlinkSlot, "Q-Link");
    registry.setUndoName(ScreenId::qlinkPick, "Q-Link Target");
    // No screen has the spare kind; undo steps under it are a program's edits.
    registry.setUndoName(ScreenId::programSpare, "Edit Program");
    // The base screens: Program mode and the program screens of plug-in and MIDI programs.
    registry.setBase(ScreenId::programEdit, [&calls](ScreenHost& host) { return makeProgramModeScreen(host, calls); },
                     {.group = ModeGroup::program, .undoName = "Edit Program"});
    // openProgramMode goes to this screen and the MIDI one by id, so both need a factory here just
    // as Program mode does.
    registry.setBase(ScreenId::pluginProgram, [](ScreenHost& host) { return std::make_unique<PluginProgramScreenA>(host); },
                     {.group = ModeGroup::program, .undoName = "Edit Program"});
    registry.setBase(ScreenId::midiProgram, [](ScreenHost& host) { return std::make_unique<MidiProgramScreenA>(host); },
                     {.group = ModeGroup::program, .undoName = "Edit Track"});
}

}  // namespace orvl
