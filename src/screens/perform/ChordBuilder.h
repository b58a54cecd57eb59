#pragma once
// The Chord Builder: the custom chord of the Chromatic Chords layout made on
// the pads (pad k: k semitones above the root, a hit toggles it and sounds
// the chord) and knobs (chord type, inversion); every change goes straight
// into the project's custom chord.

#include <cstdint>
#include <string>

#include "screens/Screen.h"
#include <optional>
#include "screens/ScreenRegistry.h"

namespace orvl {

class NavHost;
class PerformHost;
class ProjectHost;

struct ChordBuilderNav {
    std::int32_t root = 60;     // MIDI note, 0 to 112
    std::uint16_t mask = 0x91;  // bit 0 always set
    std::int32_t inversion = 0; // 0 to notes - 1

    // "Root", "1st", "2nd", "3rd", then "4th", "5th" ...
    static std::string inversionName(int inversion);
};

class ChordBuilderScreenA final : public IScreen {
public:
    ChordBuilderScreenA(ProjectHost& project, NavHost& screens, PerformHost& perform, ChordBuilderNav nav);

    ScreenId id() const override { return ScreenId::chordBuilder; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    std::string undoName() const override { return "Pad Perform"; }
    void softKey(int key, bool shift) override;
    void pad(int pad) override;
    void padUp(int pad) override;
    bool ownsPads() const override { return true; }
    bool padLeds(std::array<PadColor, 16>& out, int bank) const override;
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    ChordBuilderNav nav;
    std::int32_t knobRef = -1;  // where the shape knob was first touched on a custom shape

private:
    void store();

    ProjectHost& project_;
    NavHost& screens_;
    PerformHost* perform_;
};

void drawChordBuilder(juce::Graphics& g, ChordBuilderNav const& nav, int w, int h);

inline constexpr OpenKey<std::optional<ChordBuilderNav>> kOpenChordBuilder{ScreenId::chordBuilder};

}  // namespace orvl
