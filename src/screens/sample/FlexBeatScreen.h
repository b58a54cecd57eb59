#pragma once
// FLEX BEAT: the pads choose one of the 16 rhythmic patterns, knob 0 sets
// MODE (Loop or One-shot), knob 2 the MIX, soft key 2 switches TC, and soft
// key 1 flips between the whole mix and chosen tracks on a tap or, held,
// turns the pads into the tracks' Flex Beat switches. Main thread, under the
// UI lock.

#include <array>
#include <cstdint>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/sample/FlexBeatHost.h"
#include "ui/Page.h"
#include "screens/Screen.h"

namespace orvl {

class ProjectHost;
class ScreenHost;
class TransportHost;

namespace flex {
// The name the unit shows for a preset of the stock bank; other names as they are.
std::string displayName(std::string const& bankName);
}  // namespace flex

// One Flex Beat setting change (code kFlexPattern, kFlexMix or kFlexMode) into the
// recording sequence's own automation, while the sequencer records past any count-in.
void recordFlexAutomation(ProjectHost& host, TransportHost& transport, int code, float value, float previous);

class FlexBeatScreenA final : public IScreen {
public:
    static constexpr std::uint32_t kHoldMs = 500;
    static constexpr std::uint32_t kBaseColour = 0xFFA000FFu;

    FlexBeatScreenA(ScreenHost& host, FlexBeatHost& flex);

    ScreenId id() const override { return ScreenId::flexBeat; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    void softKeyUp(int key) override;
    void pad(int n) override;
    bool ownsPads() const override { return true; }
    // The playing pattern, the queued one blinking, the rest dim; or the track page's switches.
    bool padPicture(std::array<PadColor, 16>& out, int bank) const override;
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    bool bankStep(int delta) override;
    void draw(juce::Graphics& g, int w, int h, bool flag, bool shift) override;
    bool animating() const override;

    // The pad grid: the track page while it is shown, else the patterns.
    std::array<GridCell, 16> cells() const;
    // Soft key 1 is held with the target on tracks, and the hold changed
    // something or has lasted 500 ms.
    bool trackPageShown() const;
    // "Tracks" on the track page, else the playing pattern's name, or the note that there are none.
    std::string title() const;
    bool holding() const { return held_; }
    int trackBank() const { return bank_; }

private:
    bool tracksTarget() const;

    ScreenHost& host_;
    FlexBeatHost& flex_;
    bool held_ = false;
    bool changed_ = false;
    int bank_ = 0;
    mutable int drawnPlaying_ = -2;
    mutable int drawnQueued_ = -2;
};

}  // namespace orvl
