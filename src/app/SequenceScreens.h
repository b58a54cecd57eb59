/*
 * Three IScreen types that take panel input through the interface's virtual calls and keep little
 * state of their own. The track page holds its place in nav and the loop page in focus, while the
 * pad window ignores the encoders and steps and claims the pads instead.
 */
#pragma once
// Three small screens over the sequence: the current track's settings, the
// pad window that picks the next sequence, and the loop bars.

#include "screens/sequence/MidiRoute.h"
#include "ui/Screen.h"

namespace orvl {

class TrackEditScreenA final : public IScreen {
public:
    explicit TrackEditScreenA(App& app);

    ScreenId id() const override { return 41; }
    void encoder(int d) override;
    void shiftEncoder(int d) override;
    void step(int steps, App& app) override;
    void softKey(int key, bool shift, App& app) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    MidiRouteNav nav;

private:
    void turn(int d, bool bigSteps);
};

class NextSequenceScreenA final : public IScreen {
public:
    explicit NextSequenceScreenA(IScreen* under) : below(under) {}

    ScreenId id() const override { return 33; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void step(int, App&) override {}
    bool ownsPads() const override { return true; }
    void pad(int pad, App& app) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // Not owned: this class never deletes it, so it must stay alive for as long as it is used
    // here.
    IScreen* below;
};

class SequenceLoopScreenA final : public IScreen {
public:
    explicit SequenceLoopScreenA(App& owner) : app(owner) {}

    ScreenId id() const override { return 53; }
    void encoder(int d) override;
    // Any turn ends on 0 or 1, however large: from 0, d = 3 gives 1; from 1, d = -1 gives 0, and d
    // = 0 keeps the focus.
    void shiftEncoder(int d) override { focus = focus + d > 0 ? 1 : 0; }
    void softKey(int key, bool shift, App& app) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // A reference, so the App must outlive the screen; inside softKey the parameter of the same
    // name hides it.
    App& app;
    int focus = 0;
};

}  // namespace orvl
