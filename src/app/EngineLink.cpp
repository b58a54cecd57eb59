/*
 * Carries commands and MIDI bytes toward the audio side through fixed rings, and logs engine
 * events lost on the way back. A command the ring refuses goes to the back of a deque on the
 * pushing side, and each push first moves that deque's front into the ring. While anything stays
 * there, later commands queue behind it at once, without retries or sleeps.
 */
#include "app/EngineLink.h"

#include <chrono>
#include <thread>

#include "platform/Log.h"

namespace orvl {

void EngineLink::feedOverflow() {
    while (!overflow_.empty() && commands.push(overflow_.front()))
        overflow_.pop_front();
    if (overflow_.empty())
        pushFailed_ = false;
}

bool EngineLink::pushCmd(Cmd const& cmd) {
    // What waits in the overflow goes first, so commands keep their order.
    feedOverflow();
    if (!overflow_.empty()) {
        if (overflow_.size() >= kOverflowMax) {
            ++overflowDropped_;
            return false;
        }
        overflow_.push_back(cmd);
        return true;
    }
    // At most 501 tries with 500 one-millisecond sleeps between them, so the calling thread can
    // block here.
    for (int attempt = 1; attempt <= kPushAttempts; ++attempt) {
        if (commands.push(cmd)) {
            pushFailed_ = false;
            return true;
        }
        if (pushFailed_)
            break;
        if (attempt == kPushAttempts) {
            logLine("BUG: the audio stopped taking commands: dropped");
            pushFailed_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Kept rather than dropped: a lost release would leave a note hanging.
    overflow_.push_back(cmd);
    return true;
}

bool EngineLink::pushMidiIn(std::uint8_t portMask, std::uint8_t const* bytes, int count, std::uint64_t timeUs) {
    // A chunk of 150 bytes becomes packets of 64, 64 and 22. When the ring fills midway, the
    // packets already published stay there.
    for (int at = 0; at < count; at += MidiPacket::kBytes) {
        MidiPacket* p = midiIn.claim();
        if (!p) {
            midiIn.countDrop();
            return false;
        }
        int const n = std::min(MidiPacket::kBytes, count - at);
        p->timeUs = timeUs;
        p->portMask = portMask;
        p->count = static_cast<std::uint8_t>(n);
        std::copy(bytes + at, bytes + at + n, p->bytes);
        midiIn.publish();
    }
    return true;
}

void EngineLink::reportDroppedEvents() {
    std::uint32_t const dropped = events.dropped();
    // The ring's count is cumulative, so only the growth since the last report is logged.
    if (dropped != eventsReported_) {
        logLine("BUG: %u engine events dropped (the UI stalled)", dropped - eventsReported_);
        eventsReported_ = dropped;
    }
}

}  // namespace orvl
