/*
 * Moves between stopped, playing and recording by changing state, the sequencer and the recorder
 * together. A take is open while the recorder's sequenceId is non-zero: record sets it, and
 * closeTake, called by stop and punchOut, flushes and zeroes it. A count-in is requested before
 * startSequencer sets playing.
 */
#include "sequencer/Transport.h"

#include "sequencer/TimeBase.h"

namespace orvl {

unsigned Transport::stopTick() const {
    double const t = sequencer->tick;
    // Written as a negation so that a NaN position also gives 0.
    if (!(t > 0))
        return 0;
    // Saturates first, because casting a double beyond the unsigned range is undefined. 1237.8
    // becomes 1237, then 1230.
    unsigned const whole = t >= 4294967295.0 ? 4294967295u : static_cast<unsigned>(t);
    return whole / 10 * 10;
}

void Transport::closeTake() {
    if (recorder->sequenceId == 0)
        return;
    recorder->flush(stopTick());
    recorder->sequenceId = 0;
}

void Transport::stop(EventSink& sink) {
    // Flushes before stopAt is called, so the take ends at the position the sequencer had on
    // entry.
    closeTake();
    sequencer->stopAt(stopTick(), sink);
    state = 0;
}

void Transport::startSequencer() {
    Sequencer& s = *sequencer;
    // A punch-in finds playing already set and so requests no new chase.
    if (!s.playing)
        s.needsChase = s.checkStart = true;
    if (s.current && !s.songNext && !s.current->loop && s.tick >= barStart(*s.current, s.current->bars))
        s.tick = s.runTick = 0;
    s.playing = true;
}

void Transport::play() {
    Sequencer& s = *sequencer;
    MetroSettings const& m = s.metro;
    if (m.countIn == 2 && m.countBars > 0) {
        s.beginCountIn(m.countBars);
        s.countInClicks = true;
        countInPending = true;
    }
    state = 1;
    s.transportKind = 1;
    startSequencer();
}

void Transport::punchOut() {
    if (state != 2)
        return;
    closeTake();
    sequencer->replaceTrackId = 0;
    state = 1;
    sequencer->transportKind = 1;
}

void Transport::record(bool replace, bool withCountIn) {
    if (state == 2)
        return;
    Sequencer& s = *sequencer;
    MetroSettings const& metro = s.metro;
    if (withCountIn && state == 0 && (metro.countIn == 1 || metro.countIn == 2) && metro.countBars > 0) {
        s.beginCountIn(metro.countBars);
        s.countInClicks = true;
        countInPending = true;
    }
    state = 2;
    s.transportKind = 2;
    if (s.current && s.current->id != 0) {
        recorder->sequenceId = s.current->id;
        recorder->trackIndex = armedTrack;
    }
    s.replaceTrackId = 0;
    if (replace && s.current && armedTrack >= 0 && static_cast<std::size_t>(armedTrack) < s.current->tracks.size())
        s.replaceTrackId = s.current->tracks[static_cast<std::size_t>(armedTrack)].id;
    startSequencer();
}

}  // namespace orvl
