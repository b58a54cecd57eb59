#pragma once
// The front panel's and the screens' state between handlers: what is picked
// (sequence, track, program, pad bank), the keys held, the Q-Link bank and
// values, record arming, the pads' and the screens' own state, the theme
// pick, the knobs' takeover and the tap tempo. Owned by the App, changed on
// the main thread under the UI lock; the pieces that work on it are handed it.

#include <array>
#include <cstdint>

#include "app/HeldPanelKeys.h"
#include "app/PadUiState.h"
#include "app/ScreenUiState.h"
#include "app/TapTempo.h"
#include "pads/KnobTakeover.h"
#include "ui/ThemePick.h"

namespace orvl {

struct UiState {
    bool shiftHeld = false;
    std::uint32_t currentSequenceId = 0;
    std::int32_t currentTrack = 0;
    std::uint32_t chosenProgramId = 0;
    bool recArmed = false;
    bool recArmKind = true;  // overdub; false: replace
    std::int32_t qlinkBank = 0;
    bool qlinkMode = false;
    std::array<std::int32_t, 80> qlinkValues{};
    std::array<std::uint64_t, 2> eraseMask{};
    std::uint32_t startSampleId = 0;

    bool editing = false;
    bool directEdit = false;
    HeldPanelKeys heldKeys;
    int padBank = 0;  // 0..7
    int noteRepeatRate = 1;  // 1..6
    ThemePick themePick;
    ScreenUiState screenUi;
    PadUiState padUi;
    KnobTakeover knobTakeover;  // knobs 0..2 and the slider
    TapTempo tapTempo;
};

}  // namespace orvl
