/*
 * Lends the SD card to a computer behind a modal screen. openSdCardAccess raises the device
 * switch, writes the busy marker, starts the SdAccess worker and only then hands the screen to the
 * host. After that the screen polls the worker's atomic state: draw turns it into two lines of
 * text, EXIT asks for the taking back, and tick pops the screen at idle.
 */
#include "screens/browse/SdAccessScreen.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include <juce_graphics/juce_graphics.h>

#include "platform/SysRoot.h"
#include "screens/ScreenHost.h"
#include "settings/Storage.h"
#include "ui/Bands.h"
#include "ui/Fonts.h"
#include "ui/TextFit.h"
#include "ui/Theme.h"

namespace orvl {

std::pair<std::string, std::string> sdAccessLines(usb_msc::SdAccess const& access) {
    switch (access.state.load()) {
        case usb_msc::SdAccess::preparing:
            return {"Preparing USB interface...", ""};
        case usb_msc::SdAccess::lent:
            return {"Do not exit until safely ejected", "from the computer"};
        case usb_msc::SdAccess::failed:
            return {access.messageNow(), "Press EXIT"};
        // Taking back and idle share this text, since idle lasts only until the next tick pops the
        // screen.
        default:
            return {"Exiting...", ""};
    }
}

void drawSdAccessScreen(juce::Graphics& g, std::string const& first, std::string const& second, int w, int h) {
    g.fillAll(theme().base);
    drawSoftKeyLabels(g, w, "EXIT", "", "");
    g.setColour(theme().text);
    g.setFont(juce::Font(kFontValue));
    g.drawText("SD Card Access", 0, 40, w, 28, juce::Justification::centred, true);
    auto line = [&](std::string const& text, int y) {
        juce::String const s = juce::String::fromUTF8(text.c_str());
        fitTextLog(g, s, w - 20, 1);
        g.drawFittedText(s, 10, y, w - 20, 20, juce::Justification::centred, 1, 1.0f);
    };
    line(first, h / 2);
    if (!second.empty())
        line(second, h / 2 + 22);
}

SdAccessScreenA::~SdAccessScreenA() {
    std::remove(sys::path(usb_msc::kBusyMarker).c_str());
    // Finishing explicitly, before the members are destroyed, has the lending undone by the time
    // the switch below gets false.
    access.finish();
    if (deviceSwitch_)
        deviceSwitch_(false);
}

void SdAccessScreenA::softKey(int index, bool) {
    int const s = access.state.load();
    // A failed lending leaves through stop as well; a press while the card is already being taken
    // back is ignored.
    if (index == 0 && s != usb_msc::SdAccess::idle && s != usb_msc::SdAccess::takingBack)
        access.stop();
}

void SdAccessScreenA::tick() {
    if (access.state.load() == usb_msc::SdAccess::idle)
        nav_.popScreen();
}

void SdAccessScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    auto const [first, second] = sdAccessLines(access);
    drawSdAccessScreen(g, first, second, w, h);
}

void openSdCardAccess(ScreenHost& host, SdDeviceSwitch const& deviceSwitch) {
    ScreenHost::EditHold edit(host);
    if (host.autoSaveRunning()) {
        host.showMessage("SD CARD ACCESS", "An auto save is being written. Try again in a moment.");
        return;
    }
    // Made before the switch and the marker are set, because its destructor is what undoes both.
    auto screen = std::make_unique<SdAccessScreenA>(host, deviceSwitch, storage::externalRoot());
    if (deviceSwitch)
        deviceSwitch(true);  // the screen gives false when it goes
    host.stopFile();         // the voices of no pad and a streaming preview
    std::string const marker = sys::path(usb_msc::kBusyMarker);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(marker).parent_path(), ec);
    if (std::FILE* f = std::fopen(marker.c_str(), "w"))
        std::fclose(f);
    // The stock system's watchers see the marker before the card goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Started before the push: the state must have left idle by the first tick, or the screen
    // would pop at once.
    screen->access.start();
    host.pushScreen(std::move(screen));
    host.setEditing(false);
}

}  // namespace orvl
