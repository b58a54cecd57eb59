/*
 * Two IScreen types for the tempo and the metronome, with free functions for the metronome page's
 * text and drawing. In the tempo window both encoder paths lead to change and a push flips fine.
 * The metronome page keeps just the picked row.
 */
#pragma once
// The tempo window (large digits, whole or hundredth steps) and the
// metronome's five-row settings page, both pushed over the current screen.

#include <string>

#include "settings/PlaySettings.h"
#include "ui/Screen.h"

namespace orvl {

class TempoScreenA final : public IScreen {
public:
    TempoScreenA(App& owner, bool closeWhenReleased) : app(owner), closeOnRelease(closeWhenReleased) {}

    ScreenId id() const override { return 15; }
    void encoder(int d) override { change(d); }
    // Turning with SHIFT does the same as a plain turn; the step size hangs on fine, not on SHIFT.
    void shiftEncoder(int d) override { change(d); }
    void push(App&) override { fine = !fine; }
    // Answers true for either argument and changes nothing here.
    bool undoStep(bool) override { return true; }
    void softKey(int key, bool shift, App& app) override;
    void softKeyUp(int key, App& app) override;
    bool keepsOnUndo() const override { return true; }
    void step(int steps, App& app) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // The tempo after d detents: two decimals kept (cut), 20..999.
    static double stepped(double bpm, int d, bool fine);

    // Must outlive the screen; the handlers with a parameter of the same name see that one
    // instead.
    App& app;
    bool fine = false;
    bool closeOnRelease = false;

private:
    void change(int d);
};

class MetroScreenA final : public IScreen {
public:
    explicit MetroScreenA(App& owner) : app(owner) {}

    ScreenId id() const override { return 36; }
    void encoder(int d) override;
    void shiftEncoder(int d) override;
    void softKey(int key, bool shift, App& app) override;
    bool keepsOnUndo() const override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    App& app;
    // Lives in the screen, so a newly made page starts at row 0 again.
    int row = 0;
};

// These take the settings and row as arguments, so they need no MetroScreenA to work on.
char const* metroRowLabel(int row);
std::string metroRowText(MetroSettings const& settings, int row);
void drawMetro(juce::Graphics& g, MetroSettings const& settings, int row, int w, int h, bool editing);

}  // namespace orvl
