#pragma once
// The plug-in program screen: the current program's instrument and its
// preset, and the instrument's parameters on the knobs and slider; and the
// openers of the effect window on a program's instrument. A base screen kept
// for the App's life; it keeps no pointer into the project and finds the
// program again at every use. UI thread.

#include <cstdint>
#include <functional>
#include <vector>

#include "screens/ScreenHost.h"
#include "screens/mixer/FxSlotNav.h"
#include "screens/Screen.h"

namespace orvl {

// The instrument slot of the current program when it is a plug-in program, else none.
std::function<std::vector<FxSlot*>()> instrumentSlots(ProjectHost& project, SelectionHost& selection);

// The effect window on the current program's instrument, titled with the program's name.
void openInstrumentEdit(ScreenHost& host);

struct ProgramModeNav;

// The effect window on effect slot `fx` (0 to 3) of what the program edit
// model edits: the program's own slot on its effects, else that slot of
// every pad it reaches. Pads hit on the window move the model's focus (or
// pick pads while ALL PADS is on). Nothing opens without the model's program.
// The model must outlive the window (the program edit screen's does).
void openPadFx(ScreenHost& host, ProgramModeNav& nav, int fx);

// The PROGRAM window of the program screens (which program they show), as
// the App opens it; false when nothing answers.
bool openProgramPick(ScreenHost& host);

class PluginProgramScreenA final : public IScreen {
public:
    static constexpr std::uint32_t kDoublePushMs = 400;
    enum Row : int { kInstrument = 0, kPreset = 1 };

    explicit PluginProgramScreenA(ScreenHost& host);

    ScreenId id() const override { return ScreenId::pluginProgram; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override;
    void push() override;
    bool pushLong() override;
    void softKey(int key, bool shift) override;
    void knob(KnobEvent const& e) override { nav.knob(e.knob, e.value, e.shift); }
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override { return nav.knobRange(knob, shift, lo, hi); }
    bool usesSlider() const override;
    void tick() override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // The slot names a plug-in, and the catalogue lists it.
    bool namesPlugin() const;
    bool listed() const { return nav.plugin() != nullptr; }

    FxSlotNav nav;
    std::uint32_t lastPush = 0;  // 0: no push waits for its second
    int row = kInstrument;
    std::uint32_t programId = 0;

private:
    ScreenHost& host_;
};

}  // namespace orvl
