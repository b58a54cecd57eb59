#pragma once
// Everything the sequencer plays leaves it through an EventSink: note starts
// and ends, track and sequence automation, and the frame inside the current
// audio block at which the following events belong. Sinks run on the audio
// thread and must not allocate or block.

#include "model/Program.h"
#include "model/Sequence.h"

namespace orvl {

class EventSink {
public:
    virtual ~EventSink() = default;
    // `program` is the track's program, or null when the track names none that exists.
    virtual void noteOn(Track const& track, Program const* program, NoteEvent const& note) = 0;
    // `track` may be a transient object: do not keep a reference to it.
    virtual void noteOff(Track const& track, Program const* program, unsigned short note) = 0;
    virtual void automation(Track& /*track*/, AutoEvent const& /*event*/) {}
    // `chase` is set when the event is sent again because the play position jumped.
    virtual void seqAutomation(AutoEvent const& /*event*/, bool /*chase*/) {}
    virtual void setEventFrame(unsigned /*frame*/) {}
};

}  // namespace orvl
