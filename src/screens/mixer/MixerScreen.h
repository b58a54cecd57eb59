#pragma once
// The mixer screen: the encoder, its push, the soft keys, the pads, the
// Q-Link knobs, the slider and the step keys become edits of the project's
// mixer through MixerNav; it opens an insert slot's window, the effect
// browser, the main compressor page and the name entry of returns and buses.
// One object for the life of the App. UI thread, inside the UI lock.

#include <cstdint>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "screens/mixer/FxSlotNav.h"
#include "screens/mixer/MixerDraw.h"
#include "screens/mixer/MixerNav.h"
#include "screens/Screen.h"

namespace orvl {

class MixerScreenA final : public IScreen {
public:
    static constexpr std::uint32_t kDoublePushMs = 400;
    static constexpr std::uint32_t kNoteMs = 1500;

    explicit MixerScreenA(ScreenHost& host);
    MixerScreenA(MixerScreenA const&) = delete;
    MixerScreenA& operator=(MixerScreenA const&) = delete;

    ScreenId id() const override { return ScreenId::mixer; }
    void encoder(int turn) override;
    void shiftEncoder(int turn) override;
    void push() override;
    bool pushLong() override;
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    bool padEdits() const override { return false; }
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    bool usesSlider() const override { return true; }
    bool step(int steps) override;
    void setShift(bool on) override { nav.shift = on; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void tick() override;
    bool animating() const override;

    // What the App's opener asks: a page, or the main output's compressor row.
    void show(MixPage page, bool mainComp);

    ScreenHost& host;
    MixerNav nav;
    FxSlotNav fxPick;
    FxSlotNav fxPickRet;
    std::uint32_t lastPush = 0;
    bool reopenEdit = false;
    std::string note;
    std::uint8_t notePage = 0;
    std::uint32_t noteUntil = 0;
    bool metersLive = false;
    std::string drawnNote;

    // The strip's meters for the armed program.
    StripLevels levels(MixerNav::Strip const& s) const;

private:
    void refresh() const;
    bool fxRow() const;  // an FX row focused on a page with strips
    void showNote(std::string text);
    void noteStop();
    void openFx();
    void rename();
    void openBrowser(int turn);
    bool anyStripLive() const;
    bool liveNote() const;
};

// Registers the opener of the mixer's pages (ScreenId::mixer): a page in the
// value, the main compressor row with the flag.
void addMixerScreen(ScreenRegistry& registry);

}  // namespace orvl
