#pragma once
// Whether the sequencer stands still, plays or records, and the one
// operation the record commands share. Engine side: the audio thread, or the
// UI thread under the UI lock before the asynchronous engine starts.

#include <cstdint>

#include "model/Project.h"
#include "sequencer/Recorder.h"
#include "sequencer/Sequencer.h"

namespace orvl {

struct Transport {
    static constexpr double kMinBpm = 20.0;
    static constexpr double kMaxBpm = 999.0;

    Transport(Project* p, Sequencer* s, Recorder* r) : project(p), sequencer(s), recorder(r) {}

    // Starts recording, or punches in while playing (never a count-in then).
    void record(bool replace, bool withCountIn);
    // Starts the sequencer: a stopped, non-looping sequence at or past its end starts again at 0.
    void startSequencer();
    // Plays from the position, after a count-in when the metronome gives one to PLAY.
    void play();
    // Recording ends; the sequencer plays on.
    void punchOut();
    // The position every closing of a recording uses: rounded down to 10 ticks.
    unsigned stopTick() const;
    // The take being recorded into a sequence ends at the stop tick.
    void closeTake();
    // Stops: the take closes, the sequencer stops at the stop tick, its notes end through `sink`.
    void stop(EventSink& sink);

    Project* project;
    Sequencer* sequencer;
    Recorder* recorder;
    std::int32_t state = 0;  // 0 stopped, 1 playing, 2 recording
    std::uint64_t framesRun = 0;
    std::int32_t armedTrack = 0;
    bool countInPending = false;
};

}  // namespace orvl
