#pragma once
// The mixer's picture: the strips of the shown page with their route, sends,
// insert slots, pan, meters and fader, the soft keys, the knob band of a
// focused effect and the scroll bar; and the texts of a strip's controls.
// Everything is read from the project at draw time. UI thread.

#include <cstdint>
#include <functional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "engine/EngineStatus.h"
#include "screens/mixer/MixerNav.h"

namespace orvl {

// Linear amplitudes; 1.0 is full scale.
struct StripLevels {
    float left = 0.0f, leftPeak = 0.0f, right = 0.0f, rightPeak = 0.0f;
};

using StripLevelsFn = std::function<StripLevels(MixerNav::Strip const&)>;

// A strip's meters in an engine status; zeros for a meter the status does not carry. A pad's are
// those of the metered program only (its voices on the left, after its own bus on the right).
StripLevels stripLevelsOf(EngineStatus const& st, Project const& project, MixerNav::Strip const& s,
                          std::uint32_t programId);

namespace mixdraw {

// The label and value text of a strip's control row, as its field and notes show them.
void stopText(MixerNav const& nav, MixerNav::Strip const& strip, MixerNav::Row row, std::string& label,
              std::string& value);
// The name under a strip.
std::string shortName(MixerNav const& nav, int kind, int index);

}  // namespace mixdraw

void drawMixer(juce::Graphics& g, MixerNav const& nav, int w, int h, bool editing, bool shift,
               StripLevelsFn const& levels, std::string const& note);

}  // namespace orvl
