#pragma once
// What the pad-perform screens need beyond the screen host: the pad map, the
// progressions, the notes the pad-perform pads hold, chord auditions and the
// pad picked while PLAY is held. The App implements it once.
//
// Main thread; callers hold the UI lock (the screens' handlers run under it,
// their drawing takes it).

#include <vector>

#include "pads/PadPerformMap.h"
#include "pads/Progression.h"

namespace orvl {

class PerformHost {
public:
    virtual ~PerformHost() = default;

    virtual PPMap const& padMap() = 0;
    virtual std::vector<PPProgression> const& progressions() const = 0;
    virtual std::vector<int> sounding() const = 0;  // ascending
    // Sounds the notes with pad `slot`'s chord slot; the release ends them.
    virtual void auditionChord(int slot, std::vector<int> const& notes) = 0;
    virtual void auditionChordUp(int slot) = 0;
    // The second soft key is down: a pad press picks the drum program's pad.
    virtual void setPickKeyHeld(bool held) = 0;
    // A pad was picked while that key was down.
    virtual bool padPicked() const = 0;
    virtual void setPadPicked(bool picked) = 0;
    // Saves a progression to the card (asking before it replaces one) and
    // reads the list again; failures are shown as messages.
    virtual void writeProgression(PPProgression const& progression) = 0;
};

}  // namespace orvl
