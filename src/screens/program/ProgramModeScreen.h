#pragma once
// Program mode: the screen on which the pads (or keygroups) of the current
// program, their layers, envelopes, filter, routing, effects and warp, and
// the program's own settings and pad colours are edited, one tab at a time.
// One object for the whole run, a base screen of the App; it follows the
// current program. A tempo detection of a sample runs on a thread of its
// own and lands on the next tick after it finished. UI thread, under the UI
// lock, except the detection thread.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "screens/mixer/FxSlotNav.h"
#include "screens/program/ProgramModeNav.h"
#include "settings/SettingsFiles.h"
#include "screens/Screen.h"
#include "screens/ScreenJob.h"

namespace orvl {

// What the screen asks beyond its screen host. makeProgramModeScreen
// (screens/program/Install.h) fills them; an empty link does nothing.
struct ProgramModeLinks {
    // A double push on a layer: its sample in the sample editor.
    std::function<void()> layerDoublePress;
    // The sample pick for a layer, with the time of the push that opened it (0: the layer is new).
    std::function<void(int layer, std::uint32_t pushMs)> openSamplePick;
    std::function<void()> openProgramTools;
    std::function<void()> openProgramPick;
    std::function<void()> openKeygroupAutoSet;
    // The one-line note under the title.
    std::function<void(std::string const& text, std::uint32_t ms)> showNote;
    // The Pad Colors setting and the stored default pad colours.
    std::function<storage::PadColorSettings&()> padColors;
    // Writes the stored default pad colours; false when the file could not be written.
    std::function<bool()> savePadColors;
};

class ProgramModeScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::programEdit;
    static constexpr std::uint32_t kDoublePushMs = 400;

    ProgramModeScreenA(ScreenHost& host, ProgramModeLinks links);
    ~ProgramModeScreenA() override;
    ProgramModeScreenA(ProgramModeScreenA const&) = delete;
    ProgramModeScreenA& operator=(ProgramModeScreenA const&) = delete;

    ProgramModeNav nav;
    FxSlotNav fxPick;  // the effect slot the FX tab shows and drives

    ScreenId id() const override { return kId; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override;
    void push() override;
    bool pushLong() override;
    void softKey(int key, bool shift) override;
    void pad(int index) override;
    bool padEdits() const override;
    void knob(KnobEvent const& event) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    bool usesSlider() const override;
    void padBank() override;
    void erase(bool shift) override;
    bool step(int steps) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void tick() override;
    bool animating() const override { return detecting_ != 0; }

    // Follows the current program; other screens call it after they changed the program.
    void sync();
    // Shows a pending warp notice and starts a pending tempo detection.
    void afterEdit();
    // Whether pad colours may not be edited (the Pad Colors setting is not
    // Program); says so, briefly when quiet. A program without colours of its
    // own gets them first when they may be edited.
    bool colorsLocked(bool quiet) const;
    // The question that stores the program's colours as the default for new programs.
    void setDefaultColors();

    // Puts the focus on a pad or keygroup, keeping the focused layer.
    void focusPad(int index);

    ProgramModeLinks& links() { return links_; }

private:
    bool fxWithProgram() const;
    int layerTune() const;
    void logTune(int before, char const* how) const;
    void storeColour(std::uint32_t rgb);
    void stepSwatch(int n, bool rows);

    ScreenHost& host_;
    ProgramModeLinks links_;
    std::uint32_t fxPushMs_ = 0;
    bool reenter_ = false;  // the effect browser was opened from FX: edit again when back on top
    std::uint32_t samplesPushMs_ = 0;
    int samplesPushLayer_ = -1;
    ScreenJob detect_;             // joined by the destructor: the thread writes detected_
    std::uint32_t detecting_ = 0;  // the sample being detected, 0 none
    double detected_ = 0.0;        // written by the thread before it finishes
};

// The edited program's pads while the program edit screen, its layer sample
// pick or a pad effect window is on top: the COLORS tab's preview, the
// picked pads, the focused pad lit, its mute targets red and its simultaneous
// pads green, the rest as the program lights them. False otherwise.
bool programModePads(ScreenHost& host, std::array<PadColor, 16>& out);

}  // namespace orvl
