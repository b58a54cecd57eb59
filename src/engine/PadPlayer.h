#pragma once
// The engine side of the pads: a press or release becomes a pad hit, a
// note-repeat hold or a release; a hit plays the armed track's program and
// remembers how to end its note; note repeat fires the held pads on the grid;
// pad perform's notes sound at once or after their delay; MIDI notes play the
// pads. One object, owned by the engine side: it runs on the audio thread, or
// on the UI thread under the UI lock while no asynchronous engine runs.
// Nothing here allocates or takes a lock.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/EngineParams.h"
#include "engine/Sampler.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "platform/Clock.h"
#include "sequencer/Recorder.h"
#include "sequencer/RoutingSink.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SongPlayer.h"

namespace orvl {

// The slices pad `pad` of a drum program offers 16 Levels' slice mode: its
// first layer's own points, else its sample's, else the file's; 0 otherwise.
unsigned sliceCountOf(Project const& project, AudioPool::Map const& pool, Program const* program, int pad);
unsigned sliceCountOf(Project const& project, AudioPool const& pool, Program const* program, int pad);

class PadPlayer {
public:
    // The engine objects the pads play through, all outliving the player.
    struct Links {
        // The project the engine plays: its own copy once the asynchronous
        // engine runs, the UI's project before.
        bool const& asyncEngine;
        std::unique_ptr<Project> const& engineCopy;
        Project& uiProject;
        std::int32_t const& transportState;  // 0 stopped, 1 playing, 2 recording
        Sampler& sampler;
        Sequencer& sequencer;
        Recorder& recorder;
        RoutingSink& routing;
        SongPlayer const& songPlayer;
        EngineParams const& params;
        Clock const& clock;
        std::atomic<int> const& outputDelayFrames;
        std::array<std::atomic<std::uint8_t>, 16> const& pressure;
        double const& midiMessageTime;  // seconds, of the MIDI message being delivered
    };

    // What one pad hit started: the routing entry it filled (-1 none),
    // the note the recorder was given, and whether it was recorded.
    struct HitRef {
        std::int32_t slot = -1;
        std::uint16_t note = 0;
        bool recorded = false;
    };
    struct PPNote {
        std::int16_t note = 0;
        std::uint8_t velocity = 0;
    };
    // One pad's note-repeat slot.
    struct PadHold {
        bool held = false;
        std::int32_t bank = 0;
        std::uint8_t velocity = 100;
        HitRef hit;
        double releaseTick = -1.0;
        bool isPadPerform = false;
        std::int32_t noteCount = 0;
        std::array<PPNote, 16> notes{};
        bool ppSounding = false;
    };
    // How to end a pad note on the track that played it, even after the armed track changed.
    struct PadRoute {
        std::uint32_t trackId = 0;  // 0 free
        std::uint32_t programId = 0;
        std::uint16_t note = 0;
        std::int8_t kind = 0;  // 2 for a MIDI program, else the track's type
        std::int32_t midiCh = 1;
        std::int32_t midiPort = 0;
    };
    struct PPSounding {
        std::vector<int> notes;  // room for 32, never grown on the audio thread
        PadRoute route;          // note unused
    };
    struct PPPendingNote {
        std::int32_t pad = 0;
        std::int32_t note = 0;
        std::uint8_t velocity = 0;
        double framesLeft = 0;
    };
    struct PPEntry {
        std::int16_t note = 0;
        std::uint8_t velocity = 0;
        float delay = 0;  // ticks
    };
    // The sequencer's position before a block, for note repeat to follow it across the block.
    struct RepeatBefore {
        bool stopped = true;
        double tick = 0;
        std::uint32_t sequenceId = 0;
        bool song = false;
        double cycleEnd = 0;
        double bpm = 120;
    };

    explicit PadPlayer(Links const& links);
    PadPlayer(PadPlayer const&) = delete;
    PadPlayer& operator=(PadPlayer const&) = delete;

    // Presses and releases.
    void padSoundDown(int pad, unsigned char velocity, unsigned long timeUs);
    void padSoundUp(int pad, unsigned long timeUs);
    std::uint64_t padHit(int pad, int bank, unsigned char velocity, unsigned tick);
    NoteEvent triggerPad(int pad, unsigned char velocity);
    void triggerEvent(NoteEvent const& event);
    Program* padProgram(Track const& track);
    void releasePad(int slot);
    // Every pad note that still sounds ends.
    void releaseAll();
    void endPadHold(int pad);
    void resetPadHold(int pad);
    // The tick a hit at that surface time belongs to, corrected by the output delay.
    std::uint32_t hitTick(std::uint64_t hitTimeUs) const;
    Track* armedTrack();
    Program* armedProgram();

    // Note repeat: the position before the sequencer's block, then the block's repeats.
    RepeatBefore repeatBefore() const;
    void repeatBlock(RepeatBefore const& before, unsigned frames, unsigned rate);
    void nrSpan(double from, double to);

    // Pad perform.
    void runPendingNotes(unsigned frames);
    void ppNoteOn(int pad, int note, unsigned char velocity, double tick);
    void ppRelease(int pad, double tick);
    void ppReleaseNow(int pad);
    void ppCommand(int pad, std::array<PPEntry, 16> const& entries, int count, int target);
    // The drum pad a pad's notes retune (-1: they play their own note numbers).
    void setPPTarget(int pad, int target) { ppTarget_[static_cast<std::size_t>(pad & 15)] = target; }

    // MIDI input.
    void midiNote(int note, unsigned char velocity, bool on);
    void midiLastPadNote(int note, unsigned char velocity, bool on);
    void midiPadIn(unsigned char const* bytes, int count);

    std::array<PadHold, 16> const& padHolds() const { return holds_; }
    std::array<PadRoute, 128> const& padNoteRoutes() const { return routes_; }
    std::vector<PPPendingNote> const& pendingNotes() const { return pending_; }
    std::array<PPSounding, 16> const& ppSounding() const { return ppSounding_; }
    double noteRepeatClock() const { return nrClock_; }
    int lastPadHit() const { return lastPad_; }

private:
    bool recording() const;
    void recordNoteOn(NoteEvent const& event, unsigned tick);
    void recordNoteOff(unsigned short note, double tick);
    void fillRoute(int index, Track const& track, Program const* program, std::uint16_t note);
    static PadRoute routeOf(Track const& track, Program const* program, std::uint16_t note);
    static Track routeTrack(PadRoute const& route);
    void releaseVoices(std::uint32_t owner, int pad, int note);
    void pitchBend(unsigned char lsb, unsigned char msb);
    std::uint8_t padPressure(int pad) const { return pressure_[pad & 15].load(std::memory_order_relaxed); }
    Project& project() { return asyncEngine_ ? *engineCopy_ : uiProject_; }

    bool const& asyncEngine_;
    std::unique_ptr<Project> const& engineCopy_;
    Project& uiProject_;
    std::int32_t const& transportState_;
    Sampler& sampler_;
    Sequencer& sequencer_;
    Recorder& recorder_;
    RoutingSink& routing_;
    SongPlayer const& songPlayer_;
    EngineParams const& params_;
    Clock const& clock_;
    std::atomic<int> const& outputDelayFrames_;
    std::array<std::atomic<std::uint8_t>, 16> const& pressure_;
    double const& midiMessageTime_;

    std::array<HitRef, 16> lastHits_{};
    std::array<PadHold, 16> holds_{};
    std::array<PadRoute, 128> routes_{};
    std::array<PPSounding, 16> ppSounding_{};
    std::array<std::int32_t, 16> ppTarget_{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<PPPendingNote> pending_;
    double nrClock_ = 0;
    std::int32_t lastPad_ = 0;
    std::uint8_t midiChannel_ = 0;
    std::array<std::int16_t, 128> midiPadOf_{};
    std::array<std::int16_t, 128> midiLastPadOf_{};
    std::array<std::uint16_t, 128> midiRecordedNote_{};
    std::array<std::uint8_t, 128> midiChannelOf_{};
    std::array<std::uint32_t, 128> midiTrackOf_{};
    std::array<std::uint8_t, 128> lastPadCount_{};
};

}  // namespace orvl
