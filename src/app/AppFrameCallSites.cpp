// What the front panel and the frame call in parts that are built elsewhere
// (the Q-Link knobs). Each does the least that is
// true until its part lands and replaces it.

#include "app/App.h"

namespace orvl {

// The position is kept so the band and MIDI CC targets can read it; moving the target comes with the knobs.
void App::qlinkMove(int slot, int, int value) {
    if (slot >= 0 && slot < kQLinkSlots) qlinkValues[static_cast<std::size_t>(slot)] = value;
}

void App::sliderNote(int) {}


}  // namespace orvl
