#pragma once
// The UI side's state of the pads and the keys that work on them (mute,
// erase, 16 Levels, note repeat, SEQ and LOOP held, pad perform), part of
// the UI state (app/UiState.h) and changed under the UI lock.

#include <array>
#include <cstddef>
#include <cstdint>

#include "pads/PadPerformMap.h"
#include "pads/PadPerformSettings.h"
#include "ui/ScreenId.h"

namespace orvl {

struct PadUiState {
    std::uint8_t lastVelocity = 100;
    bool fullLevel = false;
    std::int32_t padsHeld = 0;
    std::uint64_t lastPadHitUs = 0;
    std::int32_t selectedPad = 0;  // the pad Q-Link pad targets follow
    std::int32_t muteMode = 0;
    bool muteHeld = false;
    std::uint32_t mutePressMs = 0;
    bool eraseHeld = false;
    std::array<std::int32_t, 16> erasePadNotes{-1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1};  // the UI state's eraseMask holds their bits
    bool sixteenLevels = false;
    std::int32_t sixteenType = 0;
    std::int32_t sixteenBank = 0;
    std::int32_t sixteenSource = 0;
    std::int32_t sixteenPadSetting = -1;
    std::int32_t sixteenStart = 0;
    std::uint32_t sixteenPressMs = 0;
    bool sixteenWasOn = false;
    bool noteRepeatOn = false;
    std::uint32_t noteRepeatPressMs = 0;
    bool noteRepeatShiftLatch = false;
    bool padPickedWhileHeld = false;
    bool ppPickKeyHeld = false;  // the second soft key is down (set by the soft-key handler)
    bool recQuantize = true;
    ScreenId padPerformReturn = ScreenId::main;
    bool seqHeldOnMain = false;
    std::uint32_t seqPressMs = 0;
    bool loopHeld = false;
    std::uint32_t loopPressMs = 0;
    std::uint32_t ppRandom = 2654435769u;
    // The pad-perform map of the settings and progressions it was built for.
    struct PPMapCache {
        bool built = false;
        PadPerformSettings key;
        std::size_t progressions = 0;
        PPMap map;
    };
    mutable PPMapCache ppCache;
};

}  // namespace orvl
