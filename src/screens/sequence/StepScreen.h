#pragma once
// Step Edit: the event list of the App's current track, walked with the
// encoder, notes picked up, moved and nudged, values set with the knobs,
// events inserted, copied, pasted and erased, following the play position.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "screens/sequence/StepEditNav.h"
#include "ui/Overlay.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenHost;

// What Step Edit uses of the Main screen: its time-correct choice, swing and
// step cursor, its step move and its track pick.
class StepEditMain {
public:
    virtual ~StepEditMain() = default;
    virtual int timeCorrect() const = 0;  // 0 OFF, 1..8 the grids
    virtual void setTimeCorrect(int value) = 0;
    virtual void cycleSwing(int direction) = 0;
    virtual std::uint32_t cursorTick() const = 0;
    // Puts the step cursor on a tick with its step count and fires the step hook (the App locates there).
    virtual void setCursor(std::uint32_t tick, std::uint32_t stepCount) = 0;
    virtual void stepNow(int direction) = 0;
    // Makes track position t of the current sequence the armed track.
    virtual void pickTrack(int t) = 0;
};

class StepScreenA final : public IScreen {
public:
    explicit StepScreenA(ScreenHost& host);

    ScreenId id() const override { return ScreenId::stepEdit; }
    void encoder(int steps) override { turn(steps); }
    void shiftEncoder(int steps) override { turn(steps); }
    void push() override;
    bool heldTurn(int steps) override;
    std::string heldLabel() const override;
    bool undoStep(bool forward) override;
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    void softKeyUp(int key) override;
    bool ownsPads() const override { return trackPickHeld || trackPickLatched || nav.held; }
    void knob(KnobEvent const& event) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    void padBank() override;
    bool bankStep(int steps) override;
    void erase(bool shift) override;
    bool step(int steps) override;
    void setShift(bool down) override { shift = down; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void tick() override;
    bool animating() const override { return trackPickHeld; }
    void shown() override { wasPlaying = false; }

    // Copies the Main screen's time-correct grid into the model.
    static void syncGrid(StepEditNav& nav, StepEditMain const& main);
    // The soft-key 1 page shows: latched, or held and used or held for 500 ms; never under SHIFT.
    bool pickPageShown(std::uint32_t nowMs, bool shiftDown) const;

    // The three menus and what their OK does.
    void openInsert();
    void openAddAutomation();
    void openOptions();
    void insertNote();
    void insertTempoChange();
    void addAutomation(OverlayModel const& m);
    OverlayModel insertModel() const;
    OverlayModel addAutomationModel() const;
    OverlayModel optionsModel() const;
    void applyOptions(OverlayModel const& m);

    StepEditNav nav;
    ScreenHost& host;
    bool trackPickHeld = false;
    bool trackPickUsed = false;
    bool trackPickLatched = false;
    int trackPickBank = 0;
    bool locateRequest = false;
    bool wasPlaying = false;
    std::uint64_t followedTick = ~std::uint64_t{0};
    bool shift = false;

    // Joined by the App: the Main screen, the App's current pad, and its Flex Beat
    // preset names. Without them the grid keeps its value, nothing follows, INSERT
    // Note uses pad 0 of the App's pad bank and Flex Beat rows show numbers.
    StepEditMain* main = nullptr;
    std::function<int()> currentPad;
    std::function<std::string(int)> flexPresetName;
    // Paints the 16-pad track pick page of a bank over the list (the Main screen's track picker).
    std::function<void(juce::Graphics&, int w, int h, int bank)> drawPickPage;
    std::uint32_t pickDownMs = 0;  // when soft key 1 went down

private:
    void turn(int d);
    void refreshPositions();
    std::uint32_t wrapTick(std::uint64_t tick) const;
    std::uint32_t maxLength() const;
    void moveHeld(std::int64_t by);
    void setEditingFlag();
    void locate();
    void apply(std::uint32_t m);
    void select(std::uint32_t m);
    void putCursor(std::uint32_t t);
};

}  // namespace orvl
