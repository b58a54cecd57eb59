#pragma once
// The modal "SD Card Access" screen: shows how the card lending goes and
// offers EXIT, which takes the card back; once idle again the screen pops
// itself. However it goes, its destruction removes the busy marker, undoes
// what is still lent and gives the host's SD-card device switch false.

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "screens/browse/SdAccess.h"
#include "screens/Screen.h"

namespace juce {
class Graphics;
}

namespace orvl {

class ScreenHost;

// The host's switch of the card between the unit and the computer: true when
// it is lent, false when its screen goes; an empty one does nothing.
using SdDeviceSwitch = std::function<void(bool lent)>;

// The two lines the screen shows for the lending's state (the second may be empty).
std::pair<std::string, std::string> sdAccessLines(usb_msc::SdAccess const& access);

void drawSdAccessScreen(juce::Graphics& g, std::string const& first, std::string const& second, int w, int h);

class SdAccessScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::sdAccess;

    // The switch is read when the screen goes: it must outlive the screen.
    SdAccessScreenA(NavHost& nav, SdDeviceSwitch const& deviceSwitch, std::string mountPoint)
        : nav_(nav), deviceSwitch_(deviceSwitch), access(std::move(mountPoint)) {}
    ~SdAccessScreenA() override;

    ScreenId id() const override { return kId; }
    bool modal() const override { return true; }
    bool animating() const override { return true; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool step(int) override { return true; }
    void softKey(int index, bool shift) override;
    void tick() override;
    void draw(juce::Graphics& g, int w, int h, bool, bool) override;

private:
    NavHost& nav_;
    SdDeviceSwitch const& deviceSwitch_;

public:
    usb_msc::SdAccess access;
};

// The project window's SD Card Access: refused while an auto-save runs, else
// the card is lent and the screen pushed.
void openSdCardAccess(ScreenHost& host, SdDeviceSwitch const& deviceSwitch);

}  // namespace orvl
