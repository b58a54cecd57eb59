/*
 * Passes the sequencer's calls on to the next sink unchanged, except a note-on of the chosen track
 * that the engine parameters mark for erasing, which is posted to the link as an event instead.
 */
#include "app/EraseSink.h"

#include "app/EngineLink.h"
#include "engine/EngineParams.h"
#include "sequencer/RoutingSink.h"

namespace orvl {

void EraseSink::noteOn(Track const& track, Program const* program, NoteEvent const& note) {
    if (track.id == trackId && params_->erases(note.n)) {
        EngineEvent e;
        e.kind = EngineEvent::kErased;
        e.trackId = track.id;
        e.t = note.t;
        e.n = note.n;
        link_->postEvent(e);
        return;
    }
    next_->noteOn(track, program, note);
}
// Passed on even while its key is being erased, so a note that began sounding earlier still ends.
void EraseSink::noteOff(Track const& track, Program const* program, unsigned short note) {
    next_->noteOff(track, program, note);
}
void EraseSink::automation(Track& track, AutoEvent const& event) { next_->automation(track, event); }
void EraseSink::seqAutomation(AutoEvent const& event, bool chase) { next_->seqAutomation(event, chase); }
void EraseSink::setEventFrame(unsigned frame) { next_->setEventFrame(frame); }

}  // namespace orvl
