#pragma once
// The Main screen (SEQ): the current sequence with NOW, the current track and
// its program, the live panel and the three knob cells. The App builds it
// once and keeps it; its model is the MainNav the App reads every frame.

#include <cstdint>
#include <string>

#include "screens/sequence/MainNav.h"
#include "ui/Screen.h"

namespace orvl {

class MainScreenA : public IScreen {
public:
    static constexpr std::uint32_t kDoublePushMs = 400;

    MainScreenA(Project& project, App* owner) : nav(project), app(owner) {}

    ScreenId id() const override { return 0; }
    void encoder(int d) override;
    void shiftEncoder(int d) override;
    void push(App& app) override;
    bool pushLong(App& app) override;
    void softKey(int key, bool shift, App& app) override;
    void pad(int pad, App& app) override;
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    void padBank(App& app) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // The three soft-key labels for this focus and SHIFT state ("" where the key does nothing).
    std::array<std::string, 3> softKeyLabels(bool shift) const;

    MainNav nav;
    std::uint32_t lastPushMs = 0;
    int lastPushFocus = -1;
    bool pushPending = false;
    App* app;

private:
    void stepProgram(int d);
};

}  // namespace orvl
