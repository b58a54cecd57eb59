#pragma once
// The UI settings the audio thread reads during a pass. Compared bytewise and
// sent only when it changed, so every byte no field uses stays zero.

#include <cstdint>
#include <cstring>

#include "settings/SettingsFiles.h"

namespace orvl {

struct EngineParams {
    EngineParams() { std::memset(static_cast<void*>(this), 0, sizeof *this); }
    EngineParams(EngineParams const&) = default;
    EngineParams& operator=(EngineParams const&) = default;

    bool operator==(EngineParams const& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }

    std::int32_t padBank;
    std::uint8_t fullLevel;
    std::uint8_t sixteenLevels;
    std::int32_t sixteenMode;
    std::int32_t sixteenSettings[3];
    std::uint32_t armedSequenceId;
    std::int32_t armedTrack;
    std::uint32_t chosenProgramId;
    std::uint8_t qlinkValues[80];  // 255 for none
    std::int32_t qlinkBank;
    std::uint8_t sliderRoute;      // 255 knob-FX mode, 17 the screen ignores the slider, else 0
    std::uint8_t noMainScreen;
    std::int32_t tcInterval;
    float tcStrength;
    float tcSwing;
    std::int32_t tcShift10;
    std::uint8_t repeatOn;
    std::uint8_t repeatTriplet;
    std::uint8_t repeatLatch;
    std::uint8_t repeatPadPerform;
    std::int32_t repeatInterval;
    float repeatSwing;
    std::int32_t repeatShift10;
    MidiConfig midi;
    std::uint8_t recordInput;  // the input source feedInput accepts
    std::uint8_t sampleRecArmed;
    std::uint8_t monitoring;
    std::uint32_t armedProgramId;
    std::uint64_t eraseMask[2];
    std::uint8_t recState;  // 0 not armed, 1 armed for overdub, 2 for replace

    bool erasing() const { return (eraseMask[0] | eraseMask[1]) != 0; }
    bool erases(unsigned note) const { return note < 128 && ((eraseMask[note >> 6] >> (note & 63)) & 1u); }
};

static_assert(std::is_trivially_copyable_v<EngineParams>);

}  // namespace orvl
