#pragma once
// What the UI thread and the audio thread hand each other besides the locks:
// commands one way (with the UI side's overflow for when the audio side
// stalls), engine events, the status and the automation journal the other,
// the pad hits and MIDI-input packets of the reader threads, and the pool maps
// a publish retired. The audio side's paths here allocate nothing and take no lock.

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/EngineEvent.h"
#include "platform/InplaceCmd.h"
#include "engine/EngineStatus.h"
#include "model/AudioPool.h"
#include "platform/SpscRing.h"
#include "platform/TripleBuffer.h"

namespace orvl {

class Engine;

struct MidiPacket {
    static constexpr int kBytes = 64;
    std::uint64_t timeUs = 0;
    std::uint8_t portMask = 0;
    std::uint8_t count = 0;
    std::uint8_t bytes[kBytes] = {};
};

struct PadHit {
    std::uint8_t pad = 0;
    std::uint8_t velocity = 0;
    bool down = false;
    std::uint64_t timeUs = 0;
};

// A retired pool map, freed once the audio side has finished a pass after the swap.
struct RetiredPool {
    std::unique_ptr<AudioPool::Map> map;
    std::uint64_t voiceStarts = 0;
    std::uint64_t pass = 0;
};

class EngineLink {
public:
    using Cmd = InplaceCmd<Engine, 256>;
    static constexpr std::uint32_t kCmdSlots = 1024;
    static constexpr int kPushAttempts = 501;
    static constexpr std::size_t kOverflowMax = 65536;
    static constexpr std::uint32_t kEventSlots = 16384;
    static constexpr std::uint32_t kJournalSlots = 256;
    static constexpr std::uint32_t kMidiInSlots = 512;
    static constexpr std::uint32_t kPadHitSlots = 256;

    // UI side. A full ring is retried for about half a second (once, until a
    // push gets through again); then, and while anything waits in the
    // overflow, the command queues there. False: the overflow was full too.
    bool pushCmd(Cmd const& cmd);
    // UI side: what waits in the overflow into the ring, as far as it fits.
    void feedOverflow();
    // MIDI-input thread: a chunk of bytes in packets; false when the ring filled up.
    bool pushMidiIn(std::uint8_t portMask, std::uint8_t const* bytes, int count, std::uint64_t timeUs);

    // Audio side.
    void postEvent(EngineEvent const& event) {
        if (!events.push(event))
            events.countDrop();
    }
    // Audio side: automation the engine applied to its copy, numbered from 1; the number.
    std::uint64_t journal(JournalRecord record) {
        std::uint32_t const n = journalCount_.load(std::memory_order_relaxed) + 1;
        record.serial = n;
        journal_[n % kJournalSlots] = record;
        journalCount_.store(n, std::memory_order_release);
        return n;
    }
    // UI side, with the audio side held off: f on each journal record the UI has not
    // applied yet and the ring still holds, oldest first.
    template <class F>
    void forUnapplied(F&& f) const {
        std::uint32_t const count = journalCount_.load(std::memory_order_acquire);
        std::uint64_t const first = appliedSerial_ + 1;
        std::uint64_t const oldest = count > kJournalSlots ? count - kJournalSlots + 1 : 1;
        for (std::uint64_t n = first < oldest ? oldest : first; n <= count; ++n)
            if (JournalRecord const& j = journal_[n % kJournalSlots]; j.serial == n)
                f(j);
    }
    void applied(std::uint64_t serial) { appliedSerial_ = std::max(appliedSerial_, serial); }
    // UI side: a BUG line when the event ring dropped events since the last report.
    void reportDroppedEvents();
    // UI side: the events and journal of a project being replaced are dropped with it.
    void dropReports() {
        events.discard();
        appliedSerial_ = journalCount_.load(std::memory_order_acquire);
    }

    // UI side, under the engine mutex: the engine's previous map, kept until it is unused.
    void retire(std::unique_ptr<AudioPool::Map> map, std::uint64_t voiceStarts) {
        retired_.push_back({std::move(map), voiceStarts, passCounter.load(std::memory_order_relaxed)});
    }
    // The maps the audio side has finished a pass without; with a status, also
    // only those no voice still sounding could read.
    void freeRetired() {
        std::uint64_t const passes = passCounter.load(std::memory_order_acquire);
        std::erase_if(retired_, [passes](RetiredPool const& r) { return passes > r.pass; });
    }
    void freeRetired(EngineStatus const& st) {
        std::erase_if(retired_, [&st](RetiredPool const& r) {
            return r.pass < st.pass && r.voiceStarts < st.oldestVoiceStart;
        });
    }
    void clearRetired() { retired_.clear(); }

    std::uint32_t droppedEvents() const { return events.dropped(); }
    std::uint64_t appliedSerial() const { return appliedSerial_; }
    std::uint64_t passCount() const { return passCounter.load(std::memory_order_acquire); }
    std::size_t overflowSize() const { return overflow_.size(); }
    std::size_t retiredPoolCount() const { return retired_.size(); }
    std::uint32_t journalCount() const { return journalCount_.load(std::memory_order_acquire); }

    SpscRing<Cmd, kCmdSlots> commands;
    SpscRing<EngineEvent, kEventSlots> events;
    SpscRing<MidiPacket, kMidiInSlots> midiIn;
    SpscRing<PadHit, kPadHitSlots> padHits;
    TripleBuffer<EngineStatus> status;
    std::atomic<std::uint64_t> passCounter{0};  // the audio side's finished periods

private:
    std::deque<Cmd> overflow_;  // UI side: what did not fit while the audio side stalled
    std::uint64_t overflowDropped_ = 0;
    bool pushFailed_ = false;
    std::uint32_t eventsReported_ = 0;
    std::array<JournalRecord, kJournalSlots> journal_{};
    std::atomic<std::uint32_t> journalCount_{0};
    std::uint64_t appliedSerial_ = 0;
    std::vector<RetiredPool> retired_;
};

}  // namespace orvl
