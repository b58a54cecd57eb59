#pragma once
// The menus on whole programs and on one pad of a program: what each window
// holds and what its DO IT does to the project. The family's openers
// (screens/program/Install.h) open them, with what only the App knows coming
// through ProgramCalls: the program the screens show, the flattening job.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/Project.h"
#include "screens/ActionsScreen.h"
#include "ui/Overlay.h"
#include "ui/Page.h"

namespace orvl {

class NavHost;
class ProjectHost;

// What the PROGRAM window's DO IT compares with: the programs in list order
// and the list place of the program shown when the window opened.
struct ProgramPick {
    std::vector<std::uint32_t> ids;
    std::uint32_t current = 0;
    int currentIndex = -1;  // -1: the shown program is not in the list
};

// The PROGRAM window: the "prog" list ("%02d name", " (track)" on the armed
// track's program) and, on a drum program, Semi, Fine and Voices while the
// list stays on it. `pick` receives what DO IT needs.
OverlayModel programPickModel(Project const& project, std::uint32_t current, Track const* armed, ProgramPick& pick);
// The three values of the window, clamped, into the program.
void applyProgramValues(OverlayModel const& model, Program& program);

// PROGRAM ACTIONS: one action, Duplicate.
OverlayModel programActionsModel();

// PAD ACTIONS: Copy Pad, Clear Pad, Flatten Pad (with Tail Length and Include Effects).
OverlayModel padActionsModel();
// The pick over the 128 pads: every pad pickable, none marked, taps toggle, `source` fixed.
std::shared_ptr<PadGroups> padActionsPicks(int source);
std::string padActionsHint(OverlayModel const& model, int source);
// The grid of the current bank: names, which pads have a sample, the source white, marks in their colours.
std::array<GridCell, 16> padActionsCells(Project const& project, std::uint32_t programId, PadGroups const& picks,
                                         int bank);

// Runs the flattening of pads of a program: (program id, pads, tail seconds, render effects).
using FlattenPads = std::function<void(std::uint32_t, std::vector<int> const&, double, bool)>;
// PAD ACTIONS' DO IT on pad `source` of the program.
void runPadAction(OverlayModel const& model, ProjectHost& project, NavHost& nav, std::uint32_t programId,
                  int source, PadGroups const& picks, FlattenPads const& flatten);

// The DELETE PROGRAM question: "Delete <name>? <n> tracks use it. They will have no program."
std::string deleteProgramText(Project const& project, Program const& program);
OverlayModel deleteProgramModel(Project const& project, Program const& program);

}  // namespace orvl
