/*
 * Takes input that a test can read back: encoder turns add up in counters, so 3 then -3 reads 0,
 * while shift and the editing flag keep their last value. The answers it gives the App come from
 * fields the test sets beforehand.
 */
#pragma once
// A screen that records what the App asks of it and draws one marked box.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

#include "screens/Screen.h"
#include "ui/Touch.h"

namespace orvl::test {

struct ProbeScreen : IScreen {
    explicit ProbeScreen(int screenId = ScreenId::main, std::vector<std::string>* log = nullptr)
        : sid(ScreenId(screenId)), calls(log) {}
    // The log belongs to the caller and must outlive the screen, since the destructor still writes
    // to it; null turns logging off.
    ~ProbeScreen() override {
        if (calls) calls->push_back("destroyed " + std::to_string(sid));
    }
    ScreenId id() const override { return sid; }
    void encoder(int steps) override { valueSteps += steps; }
    void shiftEncoder(int steps) override { cursorSteps += steps; }
    std::string undoName() const override { return name; }
    std::string leaveQuestion() const override { return question; }
    std::string heldLabel() const override { return held; }
    bool usesSlider() const override { return slider; }
    void setShift(bool down) override { shift = down; }
    void draw(juce::Graphics& g, int, int, bool, bool editing) override {
        drawnEditing = editing;
        ++draws;
        g.setColour(juce::Colours::red);
        g.fillRect(10, 40, 5, 5);
        // Each draw appends a region over the painted box; nothing here clears earlier ones.
        touch::drawn().regions.push_back({10, 40, 5, 5, false});
    }

    ScreenId sid;
    std::vector<std::string>* calls;
    int valueSteps = 0, cursorSteps = 0, draws = 0;
    bool shift = false, drawnEditing = false, slider = false;
    std::string name, question, held;
};

}  // namespace orvl::test
