#pragma once
// The main loop: one pass waits up to 20 ms for input, feeds the front panel
// to the App, hands edits to the audio side, services the audio device,
// drives the lights and renders a frame when one is due and no page flip is
// pending.

#include <cstdint>
#include <string>
#include <vector>

#include "app/KeyScript.h"
#include "platform/Mcu.h"

namespace juce {
class Image;
}

namespace orvl {

class AppPanel;
struct SdLending;

class App;
class Audio;
class Display;
class Keyboard;
class PanelInput;
class PanelLights;
class RemoteServer;
struct PanelSnapshot;

// Paints the App's frame into the image and shows it on the display.
void paintAndPresent(App& app, Display& display, juce::Image& image);

class MainLoop {
public:
    MainLoop(App& app, Audio& audio, Display& display, juce::Image& image, McuReader& reader, PanelInput& panel)
        : app_(app), audio_(audio), display_(display), image_(image), reader_(reader), panel_(panel) {
        batch_.reserve(McuReader::kQueueLimit);
    }

    // Passes until the stop signals clear keepRunning.
    void run();
    void pass();
    // Paints the App's frame into the image and shows it.
    void renderFrame();

    PanelLights* lights = nullptr;  // null when the panel's output did not open
    Keyboard* keyboard = nullptr;
    int powerFd = -1;
    SdLending* lending = nullptr;  // the SD card's return schedule
    AppPanel* panelApp = nullptr;  // the held buttons' state and actions
    bool redraw = true;
    std::uint64_t frameCount = 0;

    // The remote server's side (RemoteJobs.cpp): null without a server.
    RemoteServer* remote = nullptr;
    KeyScript keys;                   // the knob positions of remote key texts
    std::uint64_t streamedFrame = 0;  // frameCount of the frame last handed to the stream
    bool reloadAsked = false;         // a remote reload ended the loop: exit status 75
    std::string tracing = "/sys/kernel/debug/tracing/";  // under the root prefix when one is set
    // Answers every queued job (this pass's lights as shown).
    void answerJobs(PanelSnapshot const& shown);
    // Hands the frame to the stream when a client waits for a new one.
    void streamFrame();

private:
    App& app_;
    Audio& audio_;
    Display& display_;
    juce::Image& image_;
    McuReader& reader_;
    PanelInput& panel_;
    std::vector<McuEvent> batch_;
    std::uint32_t lastUnloadMs_ = 0;
    std::uint32_t nextUsbScanMs_ = 0;
    std::uint64_t dropsReported_ = 0;
    std::uint64_t lastPublishUs_ = 0;
};

}  // namespace orvl
