#pragma once
// What the Flex Beat screen sees of the instrument besides its screen host:
// the preset bank, the three settings and the patterns the audio side plays.
// The App implements it once (app/AppFlexBeat.h); a screen test uses a fake.

#include <array>

#include "engine/FlexBeat.h"

namespace orvl {

class FlexBeatHost {
public:
    using Bank = std::array<flex::Preset, flex::Processor::kPatterns>;

    virtual ~FlexBeatHost() = default;

    // Loads the preset bank when there is none yet (the screen opens either way).
    virtual void loadBank() = 0;
    // Null until a bank was loaded.
    virtual Bank const* bank() const = 0;
    virtual bool timeCorrect() const = 0;
    virtual bool loop() const = 0;  // false: One-shot
    virtual float amount() const = 0;
    // What the audio side plays and has queued (-1: nothing queued).
    virtual int playing() const = 0;
    virtual int queued() const = 0;
    // The one way the settings change (the App clamps and records them).
    virtual void setSettings(bool tc, bool loop, float amount) = 0;
    // The pattern the audio side is to switch to.
    virtual void requestPattern(int pattern) = 0;
    // One change into the recording sequence's automation (recordFlexAutomation).
    virtual void recordAutomation(int code, float value, float previous) = 0;
};

}  // namespace orvl
