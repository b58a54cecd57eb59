#pragma once
// Turns sequenced notes into MIDI note messages: MIDI tracks and MIDI
// programs on the track's own channel and port, other programs by the Pad
// MIDI Out setting. Audio thread; keeps no state that changes while playing.

#include "platform/MidiOut.h"
#include "sequencer/EventSink.h"

namespace orvl {

class MidiSink final : public EventSink {
public:
    enum Mode : int { kNever = 0, kAlways = 1, kDrumPadsWithoutSample = 2 };

    void noteOn(Track const& track, Program const* program, NoteEvent const& note) override;
    void noteOff(Track const& track, Program const* program, unsigned short note) override;

    int mode = kNever;  // the Pad MIDI Out setting
    int channel = 1;    // 1 to 16, for pad notes
    int port = 1;       // port selection for pad notes: 1 the MIDI OUT jack, 2 USB
    MidiOut* out = nullptr;  // not owned

private:
    void send(Track const& track, Program const* program, unsigned note, unsigned char status, unsigned char data2);
};

// A track's output selection: negative none, 0 the MIDI OUT jack, else the value.
inline int midiPortSelection(int trackPort) { return trackPort < 0 ? 0 : (trackPort == 0 ? 1 : trackPort); }

}  // namespace orvl
