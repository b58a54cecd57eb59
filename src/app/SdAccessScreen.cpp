/*
 * Shows how a card lending goes and lets EXIT ask for its end. softKey only requests the stop;
 * tick polls the state and pops the screen once it is idle, and the destructor then does the
 * cleaning up. draw takes its lines from the state anew at each paint, so no text is kept between
 * frames.
 */
#include "app/SdAccessScreen.h"

#include <cstdio>

#include <juce_graphics/juce_graphics.h>

#include "app/App.h"
#include "platform/SysRoot.h"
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
        // Idle and takingBack both land here, so the text stays until tick pops the screen.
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
    // With h = 240 the lines start at 120 and 142; each is 20 high, which leaves 2 pixels between
    // them.
    line(first, h / 2);
    if (!second.empty())
        line(second, h / 2 + 22);
}

SdAccessScreenA::~SdAccessScreenA() {
    std::remove(sys::path(usb_msc::kBusyMarker).c_str());
    // The lending ends before the callback gets false, since false schedules the USB devices'
    // return and they should not come back while the card is still lent.
    access.finish();
    if (app_.sdDeviceSwitchFn)
        app_.sdDeviceSwitchFn(false);
}

void SdAccessScreenA::softKey(int index, bool, ScreenHost&) {
    // Read once, so both tests below judge the same state even if it changes meanwhile.
    int const s = access.state.load();
    if (index == 0 && s != usb_msc::SdAccess::idle && s != usb_msc::SdAccess::takingBack)
        access.stop();
}

void SdAccessScreenA::tick(ScreenHost& host) {
    if (access.state.load() == usb_msc::SdAccess::idle)
        host.popScreen();
}

void SdAccessScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    auto const [first, second] = sdAccessLines(access);
    drawSdAccessScreen(g, first, second, w, h);
}

}  // namespace orvl
