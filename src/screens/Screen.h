#pragma once
// The interface every screen implements. The App drives and draws screens
// only through it, on the main thread under its UI lock. Every operation but
// id, encoder and shiftEncoder has a harmless default. A screen sees the App
// only through the hosts it is given when it is made (screens/ScreenHost.h).

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "pads/PadColor.h"
#include "ui/ScreenId.h"

namespace juce {
class Graphics;
}

namespace orvl {

class FilesHost;
class NavHost;
class PanelHost;
class ProjectHost;
class ScreenHost;
class SelectionHost;
class SettingsHost;
class TransportHost;

struct NameFieldSpec {
    std::string title;
    std::string text;
    std::int32_t maxLength = 0;          // below 1 counts as 1
    std::string const* charset = nullptr;  // not owned; null: no name field
    std::function<void(std::string const&)> onDone;
};

class IScreen {
public:
    struct KnobEvent {
        std::int32_t knob = 0;  // 0..2 the Q-Link knobs, 3 the slider
        std::int32_t delta = 0;
        std::int32_t value = 0;  // 0..127
        bool shift = false;
    };

    virtual ~IScreen() = default;

    virtual ScreenId id() const = 0;
    virtual void encoder(int steps) = 0;
    virtual void shiftEncoder(int steps) = 0;
    // A screen keeps the hosts it uses from its construction.
    virtual void push() {}
    virtual bool pushLong() { return false; }
    virtual bool heldTurn(int) { return false; }
    virtual std::string heldLabel() const { return {}; }
    virtual std::string undoName() const { return {}; }
    virtual bool undoStep(bool) { return false; }
    virtual void flipNameCase() {}
    virtual void eraseName(bool) {}
    virtual NameFieldSpec nameField() { return {}; }
    virtual void softKey(int, bool) {}
    virtual void pad(int) {}
    virtual bool padEdits() const { return true; }
    virtual void padUp(int) {}
    virtual void softKeyUp(int) {}
    virtual bool ownsPads() const { return false; }
    virtual bool modal() const { return false; }
    virtual bool keepsOnUndo() const { return false; }
    virtual std::string leaveQuestion() const { return {}; }
    // The pads lit by the screen itself, over every pad mode.
    virtual bool padLeds(std::array<PadColor, 16>&, int) const { return false; }
    // The screen's picture on the pads (bank 0..7), asked when no pad mode
    // (the mutes, Pad Perform, 16 Levels, Program mode's pads) lights them.
    virtual bool padPicture(std::array<PadColor, 16>&, int) const { return false; }
    virtual bool encoderFollowsKnobs() const { return false; }
    virtual void knob(KnobEvent const&) {}
    virtual bool knobRange(int, bool, int&, int&) const { return false; }
    virtual bool usesSlider() const { return false; }
    virtual void padBank() {}
    virtual bool bankStep(int) { return false; }
    virtual void erase(bool) {}
    // STEP; false: the screen has no use of its own for it, and it turns the
    // encoder one detent a step.
    virtual bool step(int) { return false; }
    virtual void setShift(bool) {}
    virtual void draw(juce::Graphics&, int, int, bool, bool) {}
    virtual void tick() {}
    virtual bool animating() const { return false; }
    virtual void shown() {}
    virtual int stepLights() const { return 0; }
};

}  // namespace orvl
