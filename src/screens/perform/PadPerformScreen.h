#pragma once
// The Pad Perform screen: how the pads play in Pad Perform. The LAYOUT page
// holds the layout type, its chord, the bank behaviour (rows) and the root,
// scale and octave (knobs); the PLAY page the note order, roll velocity and
// aftertouch (rows) and the roll and randomness (knobs). The right half shows
// the current bank's pads, lighting the notes that sound. Made once; it edits
// the project's pad-perform settings directly.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pads/PadPerformMap.h"
#include "screens/Screen.h"

namespace orvl {

class PerformHost;

struct PadPerformNav {
    bool play = false;  // the PLAY page, else LAYOUT
    int row = 0;        // 0 to 2
};

class PadPerformScreenA final : public IScreen {
public:
    PadPerformScreenA(ScreenHost& host, PerformHost& perform);

    ScreenId id() const override { return ScreenId::padPerform; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override;
    void push() override;
    void softKey(int key, bool shift) override;
    void softKeyUp(int key) override;
    bool ownsPads() const override { return true; }
    bool encoderFollowsKnobs() const override { return true; }
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& low, int& high) const override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    bool animating() const override;
    // A PLAY key held when the screen was left is up by now.
    void shown() override;

    PadPerformNav nav;
    std::uint32_t lastPushMs = 0;  // 0: none

private:
    int currentPad() const;  // the armed drum program's current pad, else -1

    ScreenHost* host_;
    PerformHost* perform_;
    std::array<std::uint64_t, 2> seenMask_{~std::uint64_t{0}, ~std::uint64_t{0}};
    int seenPad_ = -2;
    std::string beforeBank_;
};

// The values the rows and knobs show.
std::string padPerformRowValue(PadPerformNav const& nav, PadPerformSettings const& s,
                               std::vector<PPProgression> const& progressions, int row);
std::string padPerformKnobValue(PadPerformNav const& nav, PadPerformSettings const& s, int knob);

void drawPadPerform(juce::Graphics& g, PadPerformNav const& nav, PadPerformSettings const& settings,
                    PPMap const& map, std::vector<PPProgression> const& progressions,
                    std::vector<int> const& sounding, int bank, int w, int h, bool editing,
                    std::string const& beforeBank);

}  // namespace orvl
