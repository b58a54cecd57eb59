#pragma once
// The App's state between frames around the screens: the pad bank kept over
// the sample editor, the power key's question, a locate the Main screen waits for, the notice
// and note on display and what the last paint showed.

#include <cstdint>

#include "ui/ScreenId.h"

namespace orvl {

struct ScreenUiState {
    std::int32_t savedPadBank = -1;
    bool powerOffPending = false;
    // A save or render failed (or needed the user) since the question was
    // asked: a waiting shutdown is called off, and the next SHUT DOWN only clears it.
    bool powerOffCancel = false;
    std::int32_t pendingLocate = -1;  // the tick the Main screen asked for
    std::int32_t locateWaitFrames = 0;
    std::uint64_t frameCount = 0;
    std::uint64_t sampleBytes = 0;  // of the pool, summed every twelfth frame
    bool repaintWanted = false;  // left by a paint or a key script
    bool noticeHidden = false;
    std::uint32_t noteDeadlineMs = 0;
    bool leaveConfirmed = false;
    // Paint's records for the redraw decision, rewritten every frame.
    struct PaintShown {
        bool charRow = false, themeName = false, notice = false, note = false;
    };
    PaintShown paintShown;
};

}  // namespace orvl
