#pragma once
// The modal "SD Card Access" screen: shows how the card lending goes and
// offers EXIT, which takes the card back; once idle again the screen pops
// itself. However it goes, its destruction removes the busy marker, undoes
// what is still lent and gives the App's SD-card device callback false.

#include <memory>
#include <string>
#include <utility>

#include "app/SdAccess.h"
#include "ui/Screen.h"

namespace juce {
class Graphics;
}

namespace orvl {

class App;

// The two lines the screen shows for the lending's state (the second may be empty).
std::pair<std::string, std::string> sdAccessLines(usb_msc::SdAccess const& access);

void drawSdAccessScreen(juce::Graphics& g, std::string const& first, std::string const& second, int w, int h);

class SdAccessScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::sdAccess;

    SdAccessScreenA(App& app, std::string mountPoint) : app_(app), access(std::move(mountPoint)) {}
    ~SdAccessScreenA() override;

    ScreenId id() const override { return kId; }
    bool modal() const override { return true; }
    bool animating() const override { return true; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void step(int, ScreenHost&) override {}
    void softKey(int index, bool shift, ScreenHost& host) override;
    void tick(ScreenHost& host) override;
    void draw(juce::Graphics& g, int w, int h, bool, bool) override;

private:
    App& app_;

public:
    usb_msc::SdAccess access;
};

}  // namespace orvl
