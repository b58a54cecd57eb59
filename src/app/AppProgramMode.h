#pragma once
// Program mode as the App runs it: what the program family asks of the App,
// the current track's program and the pads flattened into samples. It is
// handed the UI state, the settings, the locks and the screens' host; the App
// still serves the notes, the disk jobs and the Main screen. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "screens/program/Install.h"

namespace orvl {

class App;
class AppSettings;
class ScreenHost;
struct AppLocks;
struct StartSettings;
struct UiState;

class AppProgramMode final : public ProgramCalls {
public:
    struct Links {
        UiState& ui;
        StartSettings& prefs;
        AppSettings& settings;
        AppLocks& locks;
        ScreenHost& host;
    };
    AppProgramMode(Links const& links, App& app) : l_(links), app_(app) {}

    void editLayerSample() override;
    void showNote(std::string const& text, std::uint32_t ms) override;
    storage::PadColorSettings& padColors() override;
    bool savePadColors() override;
    void chooseProgram(std::uint32_t id) override;
    // The Main screen's current track plays the program.
    void assignToCurrentTrack(std::uint32_t id) override;
    // Renders the pads of a drum program that have layers, each into a new
    // sample, on a disk job, then replaces each by a plain pad playing it
    // (AppFlatten.cpp). Refused with a message for other programs, for Note
    // On and Toggle pads and when no listed pad has a layer.
    void flattenPads(std::uint32_t programId, std::vector<int> const& pads, double tailSeconds,
                     bool renderEffects) override;
    std::int32_t& qlinkBank() override;

private:
    Links l_;
    App& app_;
};

}  // namespace orvl
