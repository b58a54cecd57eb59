/*
 * Forwards each call to the sinks one after another, so an earlier sink has finished before a
 * later one starts. With an empty list nothing happens; the list must hold no null pointers.
 */
#include "sequencer/RoutingSink.h"

namespace orvl {

void RoutingSink::noteOn(Track const& track, Program const* program, NoteEvent const& note) {
    for (EventSink* s : sinks)
        s->noteOn(track, program, note);
}

void RoutingSink::noteOff(Track const& track, Program const* program, unsigned short note) {
    for (EventSink* s : sinks)
        s->noteOff(track, program, note);
}

// The track is not const, so later sinks see what earlier ones changed.
void RoutingSink::automation(Track& track, AutoEvent const& event) {
    for (EventSink* s : sinks)
        s->automation(track, event);
}

void RoutingSink::seqAutomation(AutoEvent const& event, bool chase) {
    for (EventSink* s : sinks)
        s->seqAutomation(event, chase);
}

void RoutingSink::setEventFrame(unsigned frame) {
    for (EventSink* s : sinks)
        s->setEventFrame(frame);
}

}  // namespace orvl
