// The App's side of MIDI sync: the block's clock or time code out to its MIDI
// device, and the Stop a change of the MIDI configuration sends. Engine side.

#include "app/App.h"

namespace orvl {

void App::syncBlock(unsigned frames, unsigned sampleRate) {
    sync_.block(frames, sampleRate);
    if (!midiOutRef_.hasDevice())
        return;
    int const ports = engineParams_.midi.port == 1 ? 2 : 1;
    double const rate = sampleRate ? sampleRate : 1;
    for (TimedBytes const& b : sync_.syncBytes)
        midiOutRef_.sendRawAt(ports, b.bytes, b.length,
                              static_cast<unsigned long>(blockTime_ + static_cast<std::uint64_t>(
                                                                          b.offset * 1000000.0 / rate)));
}

void App::resetMidiSync(bool stopClock, bool resetSync, int previousPorts) {
    if (stopClock && sync_.endOutput()) {
        std::uint8_t const stop = 0xFC;
        midiOutRef_.sendRawAt(previousPorts, &stop, 1, static_cast<unsigned long>(midiDue(this)));
    }
    if (resetSync)
        sync_.resetFollow();
}

}  // namespace orvl
