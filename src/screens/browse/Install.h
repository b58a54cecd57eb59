#pragma once
// The browse family's entries in the screen registry, and what it asks of
// its host beyond ScreenHost.

namespace orvl {

class GameCalls;
class MidiConfigCalls;
class ProjectWindowCalls;
class SampleAuditionCalls;
class ScreenRegistry;
class SettingsCalls;
class SystemPageCalls;

// Each null where the host has none: those windows then ask nothing of it.
struct BrowseCalls {
    SettingsCalls* settings = nullptr;
    SystemPageCalls* system = nullptr;
    MidiConfigCalls* midiConfig = nullptr;
    GameCalls* games = nullptr;
    ProjectWindowCalls* projectWindow = nullptr;
    SampleAuditionCalls* audition = nullptr;
};

// The file browsers, the save screens and the project window, the MIDI
// configuration page, the home folder pick, the settings pages and the games.
void installBrowseScreens(ScreenRegistry& registry, BrowseCalls const& calls = {});

}  // namespace orvl
