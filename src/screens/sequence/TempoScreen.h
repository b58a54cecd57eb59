#pragma once
// The tempo window (large digits, whole or hundredth steps) and the
// metronome's five-row settings page, both pushed over the current screen.

#include <string>

#include "settings/PlaySettings.h"
#include "screens/Screen.h"

namespace orvl {

class TempoScreenA final : public IScreen {
public:
    TempoScreenA(ScreenHost& owner, bool closeWhenReleased) : host(owner), closeOnRelease(closeWhenReleased) {}

    ScreenId id() const override { return ScreenId::tempo; }
    void encoder(int d) override { change(d); }
    void shiftEncoder(int d) override { change(d); }
    void push(ScreenHost&) override { fine = !fine; }
    bool undoStep(bool) override { return true; }
    void softKey(int key, bool shift, ScreenHost& host) override;
    void softKeyUp(int key) override;
    bool keepsOnUndo() const override { return true; }
    void step(int steps, ScreenHost& host) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // The tempo after d detents: two decimals kept (cut), 20..999.
    static double stepped(double bpm, int d, bool fine);

    ScreenHost& host;
    bool fine = false;
    bool closeOnRelease = false;

private:
    void change(int d);
};

class MetroScreenA final : public IScreen {
public:
    explicit MetroScreenA(ScreenHost& owner) : host(owner) {}

    ScreenId id() const override { return ScreenId::metronome; }
    void encoder(int d) override;
    void shiftEncoder(int d) override;
    void softKey(int key, bool shift, ScreenHost& host) override;
    bool keepsOnUndo() const override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    ScreenHost& host;
    int row = 0;
};

char const* metroRowLabel(int row);
std::string metroRowText(MetroSettings const& settings, int row);
void drawMetro(juce::Graphics& g, MetroSettings const& settings, int row, int w, int h, bool editing);

}  // namespace orvl
