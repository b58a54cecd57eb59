#pragma once
// Turns live playing into notes of the armed track. A hit opens a note at the
// tick where it was heard; its release closes it, and only then is it
// corrected (timing correction with swing, strength and shift), placed in the
// loop or the track's own length, measured across loop wraps and handed on.
//
// Engine side only (the audio thread, or the UI thread under the UI lock
// before the asynchronous engine starts). With a noteSink set nothing here
// allocates: the open list's room is reserved once and never grown.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/Project.h"

namespace orvl {

class Recorder {
public:
    struct Open {
        std::uint16_t n = 0;
        std::uint8_t v = 0;
        std::uint32_t t = 0;  // a multiple of 10
        std::int16_t sl = -1;
        float tu = -1000.0f;
        float co = -1.0f;
        float at = -1.0f;
        float de = -1.0f;
        double runTick = 0;  // the start on the sequencer's run scale
    };

    static constexpr std::size_t kOpenCapacity = 128;

    explicit Recorder(Project* project = nullptr);

    void noteOn(unsigned short note, unsigned char velocity, unsigned tick, short slice, float tune, float cutoff);
    // Takes n, v, sl, tu, co, at and de of the note; its own tick, length, probability and ratchet are not used.
    void noteOn(NoteEvent const& note, unsigned tick);
    // Closes the newest open note with that number.
    void noteOff(unsigned short note, unsigned tick);
    // Turns one open note into a NoteEvent and delivers it; does not remove it from `open`.
    void finalize(Open const& open, unsigned endTick);
    // Closes every open note at one tick, oldest first.
    void flush(unsigned tick);

    // Both hooks: set only while stopped or under the render lock (the audio thread calls them).
    std::function<void(unsigned sequenceId, int trackIndex, NoteEvent const& note)> noteSink;
    std::function<double(unsigned const& tick)> runTickHook;
    Project* project;
    std::uint32_t sequenceId = 0;  // 0 = not recording
    std::int32_t trackIndex = 0;
    std::uint32_t grid = 0;  // time-correct grid in ticks, 0 = off
    float strength = 1.0f;
    float swing = 0.0f;
    std::int32_t shiftTiming = 0;
    std::vector<Open> open;

private:
    // A note-on dropped because the open list was full. Its release must not
    // close an older note with the same number, so it is remembered until then.
    struct Dropped {
        std::uint16_t n = 0;
        std::uint32_t newer = 0;  // open notes with this number opened after the drop
    };

    void openNote(Open const& note);
    bool swallowDroppedOff(unsigned short note);
    void forgetStaleDrops();

    std::array<Dropped, kOpenCapacity> dropped_{};
    std::size_t droppedCount_ = 0;
    std::size_t knownOpen_ = 0;
    std::uint32_t droppedSequence_ = 0;
};

}  // namespace orvl
