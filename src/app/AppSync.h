#pragma once
// The App's engine-side state for MIDI clock and time code in and out, and
// the UI-side state of step recording. Plain records; the App's functions in
// AppSync.cpp and AppStep.cpp work on them.

#include <cstdint>
#include <vector>

#include "sequencer/MidiSync.h"
#include "sequencer/StepRecordSettings.h"
#include "screens/sequence/MainLink.h"

namespace orvl {

struct MidiSyncState {
    static constexpr std::size_t kBlockMessages = 512;

    MidiSyncState() { syncBytes.reserve(kBlockMessages); }

    std::vector<TimedBytes> syncBytes;  // the block's messages; emptied at the start of each block
    MtcOut mtcOut;
    double clockPhase = 0;              // clock-out position in clocks at the start of the next block
    double nextClock = 0;               // index of the next clock to send
    bool clockOutStarted = false;       // Start or Continue went out
    bool syncRunning = false;           // sync output ran in the previous block
    bool mtcInSeen = false;
    double lastMtcTime = 0;             // seconds
    ClockFollow clockIn;                // its `running` is the clock follower's running flag
    MtcReader mtcIn;
    double playedTicks = 0;             // ticks played since the followed start
};

// A step-recorded note whose panel pad is still down.
struct HeldStep {
    bool active = false;
    std::uint32_t tick = 0;
    std::uint16_t note = 0;
    std::uint64_t pressMs = 0;
};

}  // namespace orvl
