#pragma once
// Three small screens over the sequence: the current track's settings, the
// pad window that picks the next sequence, and the loop bars; and the
// openers of the sequence family's small windows.

#include "screens/sequence/MidiRoute.h"
#include "screens/Screen.h"

namespace orvl {

class NavHost;
class ProjectHost;
class ScreenHost;
class ScreenRegistry;
class SelectionHost;

class TrackEditScreenA final : public IScreen {
public:
    explicit TrackEditScreenA(ScreenHost& host);

    ScreenId id() const override { return ScreenId::trackEdit; }
    void encoder(int d) override;
    void shiftEncoder(int d) override;
    bool step(int steps) override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    MidiRouteNav nav;

private:
    void turn(int d, bool bigSteps);

    ScreenHost* host_;
};

class NextSequenceScreenA final : public IScreen {
public:
    explicit NextSequenceScreenA(IScreen* under, ScreenHost* owner = nullptr) : below(under), host(owner) {}

    ScreenId id() const override { return ScreenId::nextSequence; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool step(int) override { return true; }
    bool ownsPads() const override { return true; }
    void pad(int pad) override;
    // The playing sequence blue, the queued one blinking green, the others green.
    bool padLeds(std::array<PadColor, 16>& out, int bank) const override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    IScreen* below;
    ScreenHost* host;  // null: the pads are left to the rules below and pick nothing
};

class SequenceLoopScreenA final : public IScreen {
public:
    SequenceLoopScreenA(ProjectHost& project, SelectionHost& selection, NavHost& screens)
        : project_(project), selection_(selection), screens_(screens) {}

    ScreenId id() const override { return ScreenId::sequenceLoop; }
    void encoder(int d) override;
    void shiftEncoder(int d) override { focus = focus + d > 0 ? 1 : 0; }
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    int focus = 0;

private:
    ProjectHost& project_;
    SelectionHost& selection_;
    NavHost& screens_;
};

// The tempo window (closing on soft key 0's release with OpenArgs::flag),
// the next sequence, metronome and sequence loop windows, each pushed over
// the current screen.
void addSequenceWindows(ScreenRegistry& registry);

}  // namespace orvl
