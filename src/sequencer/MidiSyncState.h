#pragma once
// MIDI clock and time code around the transport: following an outside clock
// or time code on the way in, the block's clock or time code on the way out.
// Engine side: the audio thread, or the UI thread under the UI lock while no
// audio thread runs. Allocates nothing.

#include <cstdint>
#include <vector>

#include "platform/Clock.h"
#include "sequencer/MidiSync.h"
#include "sequencer/Transport.h"
#include "settings/SettingsFiles.h"

namespace orvl {

class MidiSyncState {
public:
    static constexpr std::size_t kBlockMessages = 512;

    // What it reads and drives of its owner, which keeps the values current.
    struct Links {
        Transport& transport;               // with its sequencer and recorder
        MidiConfig const& midi;             // the engine's copy of the MIDI settings
        std::uint8_t const& recState;       // 0 not armed, 1 armed for overdub, 2 for replace
        std::uint64_t const& blockTimeUs;   // when the block being made is heard
        double const& midiMessageTime;      // seconds, of the MIDI message being delivered
        Clock const& clock;
        void (*stop)(void* owner);          // the owner's Stop of the transport (a song ends too)
        void* owner;
    };

    explicit MidiSyncState(Links links) : in_(links) { syncBytes.reserve(kBlockMessages); }
    MidiSyncState(MidiSyncState const&) = delete;
    MidiSyncState& operator=(MidiSyncState const&) = delete;

    // Once per block before the sequencer: follows the clock, stops when time
    // code ceases, and leaves the block's clock or time code in syncBytes.
    void block(unsigned frames, unsigned sampleRate);
    // A time code position in: locates, corrects the tempo factor, or starts the transport.
    void mtcTime(double seconds, bool running);
    // The clock and time-code messages of the MIDI input; false for any other message.
    bool in(unsigned char const* bytes, int count);
    // An outside Start: plays, or records when recording is armed.
    void start();
    // A position folded into the current sequence's loop, never below 0.
    double inLoop(double tick) const;
    // An outside clock or time code drives the transport (or a clock Start waits for its first clock).
    bool follows() const { return clockIn.running || clockIn.startPending || mtcInSeen; }
    // The clock and time code output end; true when a Stop is due (Start or Continue went out).
    bool endOutput();
    // The follower starts afresh at its own tempo.
    void resetFollow();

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

private:
    double now() const { return static_cast<double>(in_.clock.nowMicros()) / 1e6; }
    void stopTransport() { in_.stop(in_.owner); }

    Links in_;
};

}  // namespace orvl
