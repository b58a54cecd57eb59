#pragma once
// The MIDI configuration page: the App's MidiConfig as a list of rows, the
// time-code rows shown only while time code is in use. Every turn while
// editing hands the whole record to the App, which applies and writes it.
// Main thread.

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "settings/SettingsFiles.h"
#include "screens/Screen.h"

namespace orvl {

// What the page asks of the App, given when the family installs.
class MidiConfigCalls {
public:
    virtual ~MidiConfigCalls() = default;
    virtual MidiConfig midiConfig() = 0;
    virtual void setMidiConfig(MidiConfig const& config) = 0;  // stores, applies and writes
};

struct MidiConfigNav {
    static constexpr int kRows = 7;  // rows shown at once

    int row = 0;    // the focused row id
    int first = 0;  // the first shown list position
    int part = 0;   // of the start time while it is edited: 0 hours ... 3 frames

    // The focused row when it is shown; a hidden time-code row falls back to
    // "MIDI Sync Out", anything else to the first row.
    int effectiveRow(MidiConfig const& config) const;
    // The effective row's place in the shown list (0 when it is missing).
    int position(MidiConfig const& config) const;
    // A turn while not editing: the focus moves within the shown rows.
    void move(MidiConfig const& config, int delta);
    // A turn while editing: the record with the effective row (or the start
    // time's part) changed by delta.
    MidiConfig changed(MidiConfig config, int delta) const;
    // The focus on the effective row of the config, then scrolled to it.
    void refocus(MidiConfig const& config);
    void scroll(MidiConfig const& config);
};

void drawMidiConfig(juce::Graphics& g, MidiConfigNav const& nav, MidiConfig const& config, int w, int h,
                    bool editing);

class MidiConfigScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::midiConfig;

    // Without calls the page shows the default record and a turn changes nothing.
    MidiConfigScreenA(NavHost& nav, PanelHost& panel, MidiConfigCalls* calls = nullptr)
        : nav_(nav), panel_(panel), calls_(calls) {}

    ScreenId id() const override { return kId; }
    bool keepsOnUndo() const override { return true; }
    void shiftEncoder(int steps) override;
    void encoder(int steps) override;
    void push() override;
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    MidiConfigNav nav;

private:
    MidiConfig config() const;
    NavHost& nav_;
    PanelHost& panel_;
    MidiConfigCalls* calls_;
};

// The registry's entry for the page: pushed with its nav at the top, editing off.
void addMidiConfigScreen(ScreenRegistry& registry, MidiConfigCalls* calls);

}  // namespace orvl
