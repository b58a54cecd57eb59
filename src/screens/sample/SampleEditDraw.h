#pragma once
// The sample editor's picture: soft keys, the name with its key and tempo,
// the loop-mode icon, the waveform of the view with the trim or chop marks,
// the play position and the knob band. Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "model/AudioPool.h"
#include "model/Project.h"
#include "screens/sample/SampleEditNav.h"

namespace orvl {

// `play` is the sample's play position in frames, negative while it is not playing.
void drawSampleEdit(juce::Graphics& g, SampleEditNav const& nav, Project const& project, int w, int h, bool shift,
                    bool detecting, bool openedFromPad, double play);

namespace sedraw {

// One min/max strip of frames [first, last); channel -1 mixes all channels.
void waveform(juce::Graphics& g, SampleAudio const& audio, std::uint64_t first, std::uint64_t last, int x, int y,
              int w, int h, int channel);

// The millisecond counter that turns the detection mark; pictures that must not move set their own.
std::function<std::uint32_t()>& spinClock();

// The chop type as the knob band shows it: "6 EQUAL" for a count without a name of its own.
std::string chopTypeLabel(Project const& project, std::uint32_t sampleId);

}  // namespace sedraw
}  // namespace orvl
