/*
 * Declares two screens that work on values held elsewhere, through the host interfaces they are
 * given. The tempo screen's own state is how coarse a turn is and when it closes; the metronome
 * screen's is the selected row. The free functions let the metronome page be drawn from a settings
 * value and a row, without a screen object.
 */
#pragma once
// The tempo window (large digits, whole or hundredth steps) and the
// metronome's five-row settings page, both pushed over the current screen.

#include <string>

#include "settings/PlaySettings.h"
#include "screens/Screen.h"

namespace orvl {

// Holds references to its hosts, so they must outlive it.
class TempoScreenA final : public IScreen {
public:
    TempoScreenA(TransportHost& transport, NavHost& screens, PanelHost& panel, bool closeWhenReleased)
        : closeOnRelease(closeWhenReleased), transport_(transport), screens_(screens), panel_(panel) {}

    ScreenId id() const override { return ScreenId::tempo; }
    void encoder(int d) override { change(d); }
    void shiftEncoder(int d) override { change(d); }
    // A push swaps between whole and hundredth steps; both encoder handlers then use the chosen
    // size.
    void push() override { fine = !fine; }
    bool undoStep(bool) override { return true; }
    void softKey(int key, bool shift) override;
    void softKeyUp(int key) override;
    bool keepsOnUndo() const override { return true; }
    bool step(int steps) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // The tempo after d detents: two decimals kept (cut), 20..999.
    static double stepped(double bpm, int d, bool fine);

    bool fine = false;
    // When set, letting go of soft key 0 closes the window, so it can be shown for as long as the
    // key is held.
    bool closeOnRelease = false;

private:
    void change(int d);

    TransportHost& transport_;
    NavHost& screens_;
    PanelHost& panel_;
};

class MetroScreenA final : public IScreen {
public:
    MetroScreenA(SettingsHost& settings, NavHost& screens, PanelHost& panel)
        : settings_(settings), screens_(screens), panel_(panel) {}

    ScreenId id() const override { return ScreenId::metronome; }
    void encoder(int d) override;
    void shiftEncoder(int d) override;
    void softKey(int key, bool shift) override;
    bool keepsOnUndo() const override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // Selected line, 0 to 4, moved by the shifted encoder.
    int row = 0;

private:
    SettingsHost& settings_;
    NavHost& screens_;
    PanelHost& panel_;
};

char const* metroRowLabel(int row);
std::string metroRowText(MetroSettings const& settings, int row);
void drawMetro(juce::Graphics& g, MetroSettings const& settings, int row, int w, int h, bool editing);

}  // namespace orvl
