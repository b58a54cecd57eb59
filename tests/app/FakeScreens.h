#pragma once
// Small screens for the App's input, stack and frame tests: one that edits
// the project and records what reaches it, and one of touchable rows.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/App.h"
#include "screens/Screen.h"
#include "ui/Touch.h"

namespace orvl::test {

// Every call that reaches it is a line in `log`; a turn edits the tempo so
// that each undo step has something in it.
struct EditScreen : IScreen {
    explicit EditScreen(int screenId, std::vector<std::string>* calls = nullptr) : sid(ScreenId(screenId)), log(calls) {}
    ~EditScreen() override { add("gone " + std::to_string(sid)); }

    ScreenId id() const override { return sid; }
    void encoder(int steps) override {
        add("encoder " + std::to_string(steps));
        if (app) app->project().bpm += steps;
    }
    void shiftEncoder(int steps) override { add("cursor " + std::to_string(steps)); }
    void push() override { add("push"); }
    bool pushLong() override {
        add("pushLong");
        return true;
    }
    bool heldTurn(int steps) override {
        add("heldTurn " + std::to_string(steps));
        return takesHeldTurn;
    }
    void softKey(int key, bool shift) override {
        add("softKey " + std::to_string(key) + (shift ? " shift" : ""));
        if (app) app->project().bpm += 1;
    }
    void softKeyUp(int key) override { add("softKeyUp " + std::to_string(key)); }
    bool step(int steps) override {
        add("step " + std::to_string(steps));
        return true;
    }
    bool undoStep(bool redo) override {
        add(redo ? "undoStep redo" : "undoStep undo");
        return ownsUndo;
    }
    void flipNameCase() override { add("flipCase"); }
    void knob(KnobEvent const& e) override {
        add("knob " + std::to_string(e.knob) + " " + std::to_string(e.value) + (e.shift ? " shift" : ""));
    }
    bool knobRange(int, bool, int& low, int& high) const override {
        low = 0;
        high = 100;
        return ranged;
    }
    bool usesSlider() const override { return slider; }
    bool modal() const override { return isModal; }
    bool animating() const override { return isAnimating; }
    bool encoderFollowsKnobs() const override { return follows; }
    NameFieldSpec nameField() override { return name; }
    void setShift(bool down) override { shift = down; }
    void shown() override { add("shown " + std::to_string(sid)); }
    void padBank() override { add("padBank " + std::to_string(sid)); }
    void tick() override { ++ticks; }

    void add(std::string line) {
        if (log) log->push_back(std::move(line));
    }

    ScreenId sid;
    std::vector<std::string>* log;
    App* app = nullptr;
    bool takesHeldTurn = false, ownsUndo = false, ranged = false, slider = false, isModal = false,
         isAnimating = false, follows = false, shift = false;
    int ticks = 0;
    NameFieldSpec name;
};

// Rows of 20 pixels from the top, the focused one filled; the cursor moves
// one row per detent and never past `reach`.
struct RowsScreen : IScreen {
    explicit RowsScreen(int count, int lastReachable) : rows(count), reach(lastReachable) {}
    ScreenId id() const override { return ScreenId(12); }
    void encoder(int) override {}
    void shiftEncoder(int steps) override {
        ++turns;
        cursor = std::clamp(cursor + steps, 0, reach);
    }
    void push() override { ++pushes; }
    void draw(juce::Graphics& g, int w, int, bool, bool) override {
        for (int r = 0; r < rows; ++r) {
            g.setColour(r == cursor ? juce::Colours::white : juce::Colours::darkgrey);
            g.fillRect(0, r * 20, w, 18);
            touch::drawn().regions.push_back({0, r * 20, w, 18, r == cursor});
        }
    }
    int rows, reach, cursor = 0, turns = 0, pushes = 0;
};

// The sequence family's small windows open as EditScreens of their kinds.
inline void windowsAsEditScreens(App& app, std::vector<std::string>* log) {
    for (ScreenId id : {ScreenId::tempo, ScreenId::nextSequence, ScreenId::metronome, ScreenId::sequenceLoop})
        app.host().screens().set(id, [id, log](ScreenHost& host, OpenArgs const&) {
            host.pushScreen(std::make_unique<EditScreen>(id, log));
        });
}

}  // namespace orvl::test
