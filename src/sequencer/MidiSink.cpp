/*
 * Puts note-ons and note-offs on a MIDI output: both entry points go through one routine that
 * picks channel, port and note number from the track, the program and the mode, then hands over a
 * single message. Nothing is remembered between calls, so a note-off is routed by the settings in
 * force when it arrives.
 */
#include "sequencer/MidiSink.h"

namespace orvl {

namespace {

bool padHasSample(Pad const& pad) {
    for (Layer const& layer : pad.layers)
        if (layer.sample != 0)
            return true;
    return false;
}

}  // namespace

void MidiSink::noteOn(Track const& track, Program const* program, NoteEvent const& note) {
    send(track, program, note.n, 0x90, static_cast<unsigned char>(note.v & 0x7F));
}

void MidiSink::noteOff(Track const& track, Program const* program, unsigned short note) {
    // A real note-off, never a note-on with velocity 0.
    send(track, program, note, 0x80, 0);
}

void MidiSink::send(Track const& track, Program const* program, unsigned note, unsigned char status,
                    unsigned char data2) {
    if (!out)
        return;
    int ch;
    int ports;
    unsigned data1;
    if (track.type == 2 || (program && program->type == ProgramType::Midi)) {
        // MIDI tracks always send, whatever the Pad MIDI Out setting.
        ch = track.midiCh;
        ports = midiPortSelection(track.midiPort);
        data1 = note & 0x7F;
    } else {
        if (!program || mode == kNever)
            return;
        if (playsNotes(program)) {  // a MIDI program sent above
            if (mode == kDrumPadsWithoutSample)
                return;
            data1 = note & 0x7F;
        } else {
            // The note serves as an index here, so anything above 127 leaves before pads or
            // padNotes is read.
            if (note > 127)
                return;
            if (mode == kDrumPadsWithoutSample &&
                (program->type != ProgramType::Drum || padHasSample(program->pads[note])))
                return;
            data1 = program->padNotes[note] & 0x7F;
        }
        ch = channel;
        ports = port;
    }
    MidiMessage m;
    // Channels count from 1, the status byte from 0: a note-on for channel 10 becomes 0x90 | 9 =
    // 0x99.
    m.status = static_cast<unsigned char>(status | ((ch - 1) & 0x0F));
    m.data1 = static_cast<unsigned char>(data1);
    m.data2 = data2;
    out->send(ports, m);
}

}  // namespace orvl
