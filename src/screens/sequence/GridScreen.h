#pragma once
// Grid Edit: the App's current track as a pad-by-step grid. Pads place and
// remove notes on the visible page (held time sets the length), the encoder
// moves the cursor or the row, the held encoder nudges, the knobs set note
// values, SHIFT + ERASE copies a note for pasting, soft key 1 held picks the
// row or a track.

#include <array>
#include <cstdint>

#include "screens/sequence/GridNav.h"
#include "ui/Page.h"
#include "screens/Screen.h"

namespace orvl {

class ScreenHost;

// What Grid Edit uses of the Main screen: its time-correct choice and swing,
// and its track pick page.
class GridEditMain {
public:
    virtual ~GridEditMain() = default;
    virtual int timeCorrect() const = 0;  // 0 OFF, 1..8 the grids
    virtual void setTimeCorrect(int value) = 0;
    virtual void cycleSwing(int direction) = 0;
    // Picks track 16 x bank + pad of the current sequence; false when nothing was picked.
    virtual bool pickTrack(int bank, int pad) = 0;
    virtual std::array<GridCell, 16> trackCells(int bank) const = 0;
};

class GridScreenA final : public IScreen {
public:
    explicit GridScreenA(ScreenHost& host);

    ScreenId id() const override { return ScreenId::gridEdit; }
    void encoder(int steps) override { turn(steps); }
    void shiftEncoder(int steps) override { turn(steps); }
    void push() override;
    bool heldTurn(int steps) override;
    std::string heldLabel() const override;
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    void padUp(int pad) override;
    void softKeyUp(int key) override;
    bool ownsPads() const override { return true; }
    // The page's steps of the row, the playing one and the copy mark; the pick
    // page while soft key 1 is held past a tap.
    bool padPicture(std::array<PadColor, 16>& out, int bank) const override;
    void knob(KnobEvent const& event) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    void padBank() override;
    bool bankStep(int steps) override;
    void erase(bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    void tick() override;
    bool animating() const override;

    std::array<GridCell, 16> pickCells() const;
    // The target note's offset from its step in tens of ticks.
    int nudgeTens(NoteEvent const& note) const;

    ScreenHost& host;
    GridNav nav;
    bool pickTracks = false;
    bool pickHeld = false;
    bool pickUsed = false;
    int pickBank = 0;
    bool follow = false;
    std::array<std::uint32_t, 16> padDownMs{};
    std::array<int, 16> padNote{};
    // Joined by the App once the Main screen exists; without it the grid is
    // 1/16 and the track page picks nothing (swing is the project's either way).
    GridEditMain* main = nullptr;

private:
    void turn(int n);
    void setRow(int r);
    double maxLength() const;
};

}  // namespace orvl
