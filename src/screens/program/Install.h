#pragma once
// The program family: its entries in the screen registry, its base screen,
// the windows it opens, and what it asks of its host beyond ScreenHost.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "screens/program/ProgramModeNav.h"
#include "settings/SettingsFiles.h"

namespace orvl {

class ProgramModeScreenA;
class NavHost;
class PanelHost;
class ProjectHost;
class ScreenHost;
class SelectionHost;
class ScreenRegistry;

class ProgramCalls {
public:
    virtual ~ProgramCalls() = default;
    // A double push on a layer of the program edit screen: its sample in the sample editor.
    virtual void editLayerSample() = 0;
    // The one-line note under the title.
    virtual void showNote(std::string const& text, std::uint32_t ms) = 0;
    // The Pad Colors setting and the stored default pad colours; the write is false when it failed.
    virtual storage::PadColorSettings& padColors() = 0;
    virtual bool savePadColors() = 0;
    // The program the program screens show while one of them is the base screen (0: the armed track's).
    virtual void chooseProgram(std::uint32_t id) = 0;
    // The Main screen's current track plays the program.
    virtual void assignToCurrentTrack(std::uint32_t id) = 0;
    // Renders the listed pads of a drum program into samples of their own (PAD ACTIONS' Flatten).
    virtual void flattenPads(std::uint32_t programId, std::vector<int> const& pads, double tailSeconds,
                             bool renderEffects) = 0;
    // The current Q-Link bank, 0..9, which the Q-Link page shows and switches.
    virtual std::int32_t& qlinkBank() = 0;
};

// The program edit screen (ScreenId::programEdit), made by the host among its base screens.
std::unique_ptr<ProgramModeScreenA> makeProgramModeScreen(ScreenHost& host, ProgramCalls& calls);
// The host's program edit screen, or null.
ProgramModeScreenA* programScreen(NavHost& host);

// Program mode on the current program: the plug-in or MIDI program screen
// for those programs, else the program edit screen at the tab.
void openProgramMode(ScreenHost& host, std::optional<PTab> tab = std::nullopt);
// ADD PROGRAM; with assign the new program goes to the current track.
void openAddProgram(ProjectHost& project, PanelHost& panel, NavHost& nav, ProgramCalls& calls, bool assign);
// PROGRAM: which program the program screens show, and its Semi, Fine and Voices.
void openProgramChoice(ScreenHost& host, ProgramCalls& calls);
// PROGRAM ACTIONS and the DELETE PROGRAM question on the armed track's program.
void openProgramActions(ScreenHost& host);
void confirmDeleteProgram(ProjectHost& project, SelectionHost& selection, NavHost& nav);
// PAD ACTIONS on the program edit screen's focused pad.
void openProgramTools(ScreenHost& host, ProgramCalls& calls);
// The keygroup AutoSet window.
void openKeygroupAutoSet(ProjectHost& project, NavHost& nav);
// The sample pick for a layer of the focused pad, with the time of the push that opened it (0: a new layer).
void openLayerSamplePick(ScreenHost& host, int layer, std::uint32_t pushMs);
// The Q-Link page with box `slot` (0..7; negative: the first) on the current
// bank; with the page already on top only a slot of 0 or more moves its box.
void openQLinks(ScreenHost& host, ProgramCalls& calls, int slot);
// Writes the project's assignments and banks-on mask as the default for new
// projects; true when the file now holds them.
bool storeQLinkDefault(ProjectHost& host);

// The program edit screen's entries (show, actions, remove, pick; a tab 0
// to 11 in `value`), ADD PROGRAM's (`flag`: give it to the current track)
// and the Q-Link page's (a box in `value`, -1 the page as it was), and the
// base screens: Program mode and the plug-in and MIDI program screens.
void installProgramScreens(ScreenRegistry& registry, ProgramCalls& calls);

}  // namespace orvl
