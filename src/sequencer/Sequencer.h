#pragma once
// Plays the current sequence of a project (or a chain of song steps) into an
// event sink, one audio block at a time: tempo, count-in, metronome clicks,
// loop wrap, the queued next sequence, and within each tick range the
// automation, notes, ratchets and note-offs of every track.
//
// process() and everything it calls run on the audio thread: nothing there
// allocates, locks or blocks. The pending note-offs and ratchet hits live in
// lists whose room is reserved by the constructor and never grown.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/Project.h"
#include "sequencer/EventSink.h"
#include "settings/PlaySettings.h"
#include "sequencer/SequencerIndex.h"

namespace orvl {

class Sequencer {
public:
    using Index = SequencerIndex;
    using Slot = SequencerIndex::Slot;

    struct ProgramCacheEntry {
        std::uint32_t id = 0;
        std::uint64_t position = 0;
    };

    // A sounding note waiting for its note-off. It carries what a note-off
    // needs, so the note ends even when its track or program has gone.
    struct Pending {
        double offTick = 0;
        Sequence const* sequence = nullptr;
        std::uint64_t trackIndex = 0;
        std::uint32_t trackId = 0;
        std::uint32_t programId = 0;
        std::uint16_t note = 0;
        std::uint8_t kind = 0;  // 2 for a MIDI program, else the track's type
        std::int32_t midiPort = 0;
        std::int32_t midiCh = 1;
    };

    // A ratchet hit still to play.
    struct Repeat {
        double tick = 0;
        Sequence const* sequence = nullptr;
        std::uint64_t trackIndex = 0;
        std::uint32_t trackId = 0;
        std::uint32_t programId = 0;
        NoteEvent note;  // the hit: its own length, probability 100, no ratchet
    };

    static constexpr std::size_t kPendingCapacity = 1024;
    static constexpr std::size_t kRepeatCapacity = 256;
    static constexpr int kProgramCacheSize = 64;
    static constexpr std::uint32_t kInitialSeed = 0x9E3779B9u;

    explicit Sequencer(Project& project);
    Sequencer(Sequencer const&) = delete;
    Sequencer& operator=(Sequencer const&) = delete;

    // One audio block.
    void process(unsigned frames, unsigned sampleRate, EventSink& sink);
    // Arms a count-in of that many bars of the current sequence's own signature and starts playing.
    void beginCountIn(int bars);
    // Moves the play position; a negative run puts the run position at the new tick.
    void locate(double tick, double run);
    void setSequence(unsigned id);

    // The frame of the current block at which a tick lies.
    unsigned frameOf(double tick) const;
    // The tempo a block would use (before MIDI clock sync).
    double currentBpm() const;
    // Sounds the playback clicks of [from, to).
    void clickRange(double from, double to);

    // Emission inside [from, to) of the current sequence.
    void emitRange(double from, double to, EventSink& sink);
    void emitTrack(Track const& track, std::size_t trackIndex, Program const* program, std::vector<Slot> const* slots,
                   EventSink& sink, double from, double to, double offset);
    // Sends the note-offs and ratchet hits of one track (all tracks when null) due up to `upTo`.
    void playDue(Track const* track, double upTo, EventSink& sink);
    void schedule(Pending const& pending, EventSink& sink);
    void sendOff(Pending const& pending, EventSink& sink);
    // Ends the still-sounding instances of a note on a track (unless its pad is in Note Off mode).
    void endOverlap(Track const& track, Program const* program, unsigned short note, double at, EventSink& sink);
    void playRepeat(Repeat const& hit, EventSink& sink);
    // Ends every sounding note now and drops the ratchet hits.
    void flushPending(EventSink& sink);
    // Stops the transport at a tick: every sounding note ends, no count-in or punch-in
    // stays armed, and the play position and run position stand at `at`.
    void stopAt(double at, EventSink& sink);
    // The position jumped back by `shift` in the same sequence: only own-length tracks ring on.
    void flushWrapped(EventSink& sink, double shift);
    // Sends the automation state at a tick again after a jump.
    void chase(double tick, EventSink& sink, bool ownTracks);
    Program* progOf(unsigned id);

    // Set only while stopped or under the render lock: process() calls it on the audio thread.
    std::function<void(Track const& track, double from, double to)> replaceHook;
    Index index;
    Project const* indexProject = nullptr;
    std::array<ProgramCacheEntry, kProgramCacheSize> programCache{};
    Project* project;
    EventSink* defaultSink = nullptr;
    Sequence* current = nullptr;
    Sequence* next = nullptr;
    double tick = 0;
    bool playing = false;
    bool needsChase = true;
    bool checkStart = false;
    std::int32_t startFrame = -1;
    std::vector<Pending> pending;
    std::vector<Repeat> repeats;
    MetroSettings metro;
    std::int32_t transportKind = 0;  // 0 stopped, 1 playing, 2 recording
    bool countInClicks = false;
    // Set only while stopped or under the render lock: process() calls it on the audio thread.
    std::function<void(bool accent)> clickHook;
    double countInLeft = 0;
    double countInPos = 0;
    std::uint32_t rng = kInitialSeed;
    double ticksPerFrame = 0;
    double blockStartTick = 0;
    double frameOffset = 0;
    double emitEnd = -1;
    double emitStart = 0;
    std::uint32_t blockFrames = 0;
    std::uint32_t eventFrame = 0;
    // Set only while stopped or under the render lock: process() calls it on the audio thread.
    std::function<Sequence*()> songNext;
    double songTempo = 0;
    double syncTempo = 0;
    double tempoFactor = 1.0;
    double runTick = 0;
    TrackMuteType muteType = 0;
    std::uint32_t replaceTrackId = 0;

private:
    static constexpr std::size_t kDueSlots = 256;

    bool clicksAllowed() const;
    void click(double at, bool accent);
    void countInBlock(double blockTicks);
    void playLoopOrEnd(double blockTicks, EventSink& sink);
    void playSong(double blockTicks, EventSink& sink);
    void dropOrFlush();
    std::vector<std::vector<Slot>> const* currentSlots() const;
    void playNote(Track const& track, std::size_t trackIndex, Program const* program, NoteEvent const& note, double at,
                  EventSink& sink);
    bool keepsAcrossWrap(Sequence const* sequence, std::uint64_t trackIndex, std::uint32_t trackId) const;
    void chaseList(Track* track, SharedList<AutoEvent> const& list, double before, EventSink& sink);
    void noteDue(std::uint32_t trackId, double at);
    void resetDue();
    void recomputeDue();

    // For the tracks whose id falls in a slot (id & 255): a tick at or before
    // every pending note-off and ratchet hit of theirs. A track whose bound
    // lies past the position has nothing due and skips the scan of the lists.
    std::array<double, kDueSlots> dueBound_;
};

// The loop-start tick when the loop is on and not empty, else 0 (also for null).
double playStartTick(Sequence const* sequence);
// The loop's length under the same condition, else the sequence's length; 0 for null.
double playLengthTicks(Sequence const* sequence);
// A track whose notes repeat every `len` ticks instead of following the sequence.
inline bool hasOwnLength(Track const& track) { return !track.lenFollows && track.len > 0; }

}  // namespace orvl
