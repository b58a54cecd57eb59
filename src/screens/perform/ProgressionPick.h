#pragma once
// The progression picker: a list of the progressions where every turn plays
// the highlighted one at once (it becomes the settings' choice); CANCEL puts
// the previous choice back, SELECT or the encoder's push keeps the new one.
// The turns open no undo step of their own: they join the step of the push
// that opened the picker, so a kept choice is one step however slowly it was
// turned.

#include <string>
#include <vector>

#include "pads/Progression.h"
#include "screens/Screen.h"

namespace orvl {

class NavHost;
class PerformHost;
class ProjectHost;

class ProgressionPickScreenA final : public IScreen {
public:
    ProgressionPickScreenA(ProjectHost& project, NavHost& screens, PerformHost& perform, int sel);
    ~ProgressionPickScreenA() override;

    ScreenId id() const override { return ScreenId::progressionPick; }
    void encoder(int d) override;
    void shiftEncoder(int d) override { encoder(d); }
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    std::string previous;
    std::string current;  // the name last written; empty until a turn
    int sel = 0;
    bool committed = false;

private:
    ProjectHost& project_;
    NavHost& screens_;
    PerformHost* perform_;
};

// The first row shown of n under a frame whose rows start at `top`: the
// highlight near the middle, no scrolling past the end.
int progressionPickFirst(int n, int sel, int top);

void drawProgressionPick(juce::Graphics& g, std::vector<PPProgression> const& list, int sel, int w, int h);

}  // namespace orvl
