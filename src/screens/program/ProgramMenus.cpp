/*
 * Builds the overlay windows for commands on a whole program or on one pad, and carries out the
 * PAD ACTIONS choice and the PROGRAM window's values. The model functions fill an OverlayModel
 * with keyed fields, and applyProgramValues() and runPadAction() read those fields back by key, so
 * a key or a list order has to agree at both ends. Copy targets travel separately in a PadGroups,
 * which padActionsPicks() sets up, padActionsCells() draws and runPadAction() reads. Programs are
 * looked up by id when needed.
 */
#include "screens/program/ProgramMenus.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "screens/PadParams.h"
#include "screens/ScreenHost.h"

namespace orvl {

namespace {

using namespace actions_detail;

juce::Colour colourOf(PadColor c) { return juce::Colour(c.red, c.green, c.blue); }

// Looks at the first layer alone, and its sample must still exist in the project: a pad whose
// first layer names a deleted sample counts as empty.
bool hasSample(Project const& project, Program const* program, int pad) {
    if (!program || pad < 0 || pad >= Program::kPads)
        return false;
    Pad const& p = program->pads[static_cast<std::size_t>(pad)];
    return !p.layers.empty() && project.findSample(p.layers.front().sample) != nullptr;
}

}  // namespace

// --- PROGRAM ------------------------------------------------------------------------------------------------

OverlayModel programPickModel(Project const& project, std::uint32_t current, Track const* armed, ProgramPick& pick) {
    // Cleared first because the ids are appended below; entries of an earlier opening would shift
    // every list place.
    pick = ProgramPick{};
    pick.current = current;
    OverlayModel m;
    m.title = "PROGRAM";
    std::vector<std::string> options;
    for (std::size_t i = 0; i < project.programs.size(); ++i) {
        Program const& p = project.programs[i];
        char number[16];
        std::snprintf(number, sizeof number, "%02d ", static_cast<int>(i + 1));
        std::string option = number + p.name;
        if (armed && armed->program == p.id)
            option += " (track)";
        options.push_back(std::move(option));
        // Grows in step with the options, so a place in the "prog" list is also the place of that
        // program's id.
        pick.ids.push_back(p.id);
        if (p.id == current)
            pick.currentIndex = static_cast<int>(i);
    }
    m.fields.push_back(listRow("prog", "Edit", std::move(options), pick.currentIndex));

    Program const* shown = project.findProgram(current);
    // The value rows belong to the shown program, so they need it to be a drum program and to have
    // a place in the list.
    if (shown && shown->type == ProgramType::Drum && pick.currentIndex != -1) {
        int const here = pick.currentIndex;
        // Captures the place by value because the test runs after this function has returned.
        // Moving the list to another program hides the rows, whose values are not that program's.
        auto const onShown = [here](OverlayModel const& model) { return model.listIndex("prog") == here; };
        OverlayField tune = intField("tune", "Semi", shown->tune, -36, 36, {});
        tune.shownWhen = onShown;
        OverlayField fine = intField("fine", "Fine", shown->fine, -99, 99, {});
        fine.shownWhen = onShown;
        // The list place is the stored value itself: 0 is Poly, 1 is Mono and 2 to 32 are voice
        // counts, which lets applyProgramValues() store the index unchanged.
        std::vector<std::string> counts{"Poly", "Mono"};
        for (int n = 2; n <= 32; ++n)
            counts.push_back(std::to_string(n));
        OverlayField voices = listField("voices", "Voices", std::move(counts), std::clamp(shown->voices, 0, 32), {});
        voices.shownWhen = onShown;
        m.fields.push_back(std::move(tune));
        m.fields.push_back(std::move(fine));
        m.fields.push_back(std::move(voices));
    }
    m.softKeys = {"CANCEL", "", "DO IT"};
    m.setFocusFirst();
    return m;
}

// Fields are matched by key and shownWhen is not consulted, so hidden rows are written too. Tune
// and fine come from the field's value, voices from its list index.
void applyProgramValues(OverlayModel const& model, Program& program) {
    for (OverlayField const& f : model.fields) {
        if (f.key == "tune")
            program.tune = std::clamp(f.value, -36, 36);
        else if (f.key == "fine")
            program.fine = std::clamp(f.value, -99, 99);
        else if (f.key == "voices")
            program.voices = std::clamp(f.index, 0, 32);
    }
}

// --- PROGRAM ACTIONS ------------------------------------------------------------------------------------------

OverlayModel programActionsModel() {
    OverlayModel m;
    m.title = "PROGRAM ACTIONS";
    m.fields.push_back(listField("act", "Action", {"Duplicate"}, 0, {}));
    m.setFocusFirst();
    return m;
}

// --- PAD ACTIONS --------------------------------------------------------------------------------------------

OverlayModel padActionsModel() {
    OverlayModel m;
    m.title = "PAD ACTIONS";
    m.fields.push_back(listField("act", "Action", {"Copy Pad", "Clear Pad", "Flatten Pad"}, 0, {}));
    // The 2 is the place of Flatten Pad in the action list above. The length is in milliseconds;
    // runPadAction() turns it into seconds.
    OverlayField tail = intField("tail", "Tail Length", 0, 0, 10000, {2});
    tail.step = 100;
    tail.suffix = " ms";
    m.fields.push_back(std::move(tail));
    m.fields.push_back(listField("fx", "Include Effects", {"Off", "On"}, 0, {2}));
    m.setFocusFirst();
    return m;
}

std::shared_ptr<PadGroups> padActionsPicks(int source) {
    auto picks = std::make_shared<PadGroups>();
    picks->usable.fill(true);
    picks->single = true;
    // A source outside the program's pads locks nothing.
    if (source >= 0 && source < Program::kPads)
        picks->locked[static_cast<std::size_t>(source)] = true;
    return picks;
}

std::string padActionsHint(OverlayModel const& model, int source) {
    if (model.listIndex("act") == 0)
        return "Tap the pads to copy " + padName(source) + " to.";
    return "Pad: " + padName(source);
}

std::array<GridCell, 16> padActionsCells(Project const& project, std::uint32_t programId, PadGroups const& picks,
                                         int bank) {
    std::array<GridCell, 16> cells;
    Program const* program = project.findProgram(programId);
    for (int c = 0; c < 16; ++c) {
        // Eight banks of 16 cells cover the 128 pads: cell 3 of bank 2 is pad 3 + 16 * 2 = 35.
        int const n = c + 16 * std::clamp(bank, 0, 7);
        auto const i = static_cast<std::size_t>(n);
        GridCell& cell = cells[static_cast<std::size_t>(c)];
        cell.label = padName(n);
        cell.filled = hasSample(project, program, n);  // a pad with a sound is drawn occupied
        // Tested before the marks, so the source pad stays white whatever its group says.
        if (picks.locked[i]) {
            cell.lit = true;
            cell.colour = juce::Colour(255, 255, 255);
        } else if (picks.group[i] >= 0) {
            cell.lit = true;
            cell.colour = colourOf(PadGroups::colour(picks.group[i]));
        } else {
            cell.colour = juce::Colour(48, 48, 48);
        }
    }
    return cells;
}

void runPadAction(OverlayModel const& model, ProjectHost& project, NavHost& nav, std::uint32_t programId,
                  int source, PadGroups const& picks, FlattenPads const& flatten) {
    // Lives to the end of the function, so it spans the lookup, the edits and the call to flatten.
    ProjectHost::UiHold hold(project);
    Program* program = project.project().findProgram(programId);
    if (!program || source < 0 || source >= Program::kPads)
        return;
    auto const from = static_cast<std::size_t>(source);
    // The case numbers are places in padActionsModel()'s action list. Reordering that list means
    // changing them here, in padActionsHint() and in the {2} of the flatten rows.
    switch (model.listIndex("act")) {
    case 1:
        // Replaces the whole pad, its settings as well as its layers, with a default one.
        program->pads[from] = Pad{};
        project.markEdited();
        nav.notify("Pad cleared", padName(source));
        break;
    case 2: {
        // 1500 ms becomes 1.5 seconds.
        double const tail = model.intValue("tail") / 1000.0;
        bool const effects = model.listIndex("fx") == 1;
        // Calling an empty std::function would throw.
        if (flatten)
            flatten(programId, {source}, tail, effects);
        break;
    }
    case 0: {
        std::vector<int> targets;
        for (int n = 0; n < Program::kPads; ++n)
            if (picks.group[static_cast<std::size_t>(n)] != -1)
                targets.push_back(n);
        // Leaves before anything is written, so the project is not marked as edited.
        if (targets.empty()) {
            nav.showMessage("COPY PAD", "No pads picked to copy to.");
            return;
        }
        // A copy by value, so that no write in the loop can change what the later targets receive.
        Pad const copy = program->pads[from];
        for (int n : targets)
            program->pads[static_cast<std::size_t>(n)] = copy;
        project.markEdited();
        nav.notify("Pad copied", padName(source) + " to " + padRangeText(targets));
        break;
    }
    default:
        break;
    }
}

// --- DELETE PROGRAM -------------------------------------------------------------------------------------------

std::string deleteProgramText(Project const& project, Program const& program) {
    int n = 0;
    // Counts tracks across all sequences, so a program used by one track in each of three
    // sequences gives 3.
    for (Sequence const& s : project.sequences)
        for (Track const& t : s.tracks)
            if (t.program == program.id)
                ++n;
    std::string text = "Delete " + program.name + "? ";
    if (n == 1)
        return text + "1 track uses it. It will have no program.";
    return text + std::to_string(n) + " tracks use it. They will have no program.";
}

OverlayModel deleteProgramModel(Project const& project, Program const& program) {
    OverlayModel m = makeConfirm("DELETE PROGRAM", deleteProgramText(project, program), "DO IT");
    m.fields.front().key.assign(1, 'l');
    return m;
}

}  // namespace orvl
