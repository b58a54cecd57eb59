#pragma once
// Where a track's MIDI goes: the rows of the track settings and MIDI program
// pages, their texts, the edits of the track settings rows, and the page's
// drawing with the colour palette.

#include <cstdint>
#include <functional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "model/Sequence.h"

namespace orvl {

struct MidiRouteNav {
    std::function<Track*()> track;
    std::function<std::string()> title;
    bool full = true;  // five rows; false: MIDI OUT and CHANNEL only
    int row = 0;
};

inline constexpr std::uint32_t kNoTrackColour = 0xFF000000u;
inline constexpr std::uint32_t kNoColourGrey = 0xA2A9ADu;
inline constexpr std::uint64_t kMaxTrackLength = 999ull * kTicksPerBar4;

// "2 bars 1 beat 48 ticks", "0 ticks"; four beats of 960 ticks a bar.
std::string trackLengthText(std::uint64_t length);
// Row 0..4 of the track; "-" without one.
std::string midiRouteValue(Track const* track, int row);
char const* midiRouteLabel(int row);

namespace trackedit {
// MIDI OUT one step right (d > 0) or left through Off, TRS, USB, TRS + USB.
std::int32_t stepPort(std::int32_t port, int d);
// The colour d swatches on; the first step from a colour off the palette lands on its nearest swatch.
std::uint32_t stepColour(std::uint32_t colour, int d);
// The own length after d quarters (or d bars with `bars`); false: the track follows the sequence again.
bool stepLength(Track const& track, int d, bool bars, std::uint64_t& length);
}  // namespace trackedit

// badge: a short framed text at the title's right ("" for none); icon -1 none, else a program type.
void drawMidiRoute(juce::Graphics& g, MidiRouteNav const& nav, int w, int h, bool editing, char const* badge, int icon);

}  // namespace orvl
