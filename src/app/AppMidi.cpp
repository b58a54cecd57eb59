// The App's side of the MIDI ports: reads from the input devices, the output
// device behind midiOut() and the engine's copy of the MIDI settings.

#include <algorithm>
#include <cstring>

#include "app/App.h"
#include "platform/MidiDevices.h"

namespace orvl {

MidiInSink App::midiInSink() {
    auto const fn = [](void* app, int ports, std::uint8_t const* bytes, int length, unsigned long timeUs) {
        static_cast<App*>(app)->midiInput(ports, bytes, length, timeUs);
    };
    return {fn, this};
}

void App::midiInput(int ports, std::uint8_t const* bytes, int length, unsigned long timeUs) {
    if (length <= 0) return;
    if (tMidiInThread) {
        engine_.pushMidiIn(static_cast<std::uint8_t>(ports), bytes, length, timeUs);
        return;
    }
    // Off the reader thread the chunk cannot use the single-producer ring: it
    // runs as an engine command, at most 64 bytes at a time.
    for (int at = 0; at < length; at += 64) {
        struct Chunk {
            std::uint8_t bytes[64];
            std::uint8_t count;
            std::uint8_t ports;
            std::uint64_t timeUs;
        } chunk{};
        chunk.count = static_cast<std::uint8_t>(std::min(64, length - at));
        chunk.ports = static_cast<std::uint8_t>(ports);
        chunk.timeUs = timeUs;
        std::memcpy(chunk.bytes, bytes + at, chunk.count);
        eng([chunk](Engine& engine) { engine.midiInputChunk(chunk.ports, chunk.bytes, chunk.count, chunk.timeUs); });
    }
}

void App::setMidiOut(MidiOut* out) {
    engNoProject([out](Engine& engine) { engine.midiOut().setDevice(out); });
}

void App::applyMidiConfig(bool stopClock, bool resetSync, int previousPorts) {
    // The engine's copy of the MIDI settings comes with the command's parameters.
    eng([stopClock, resetSync, previousPorts](Engine& engine) {
        engine.resetMidiSync(stopClock, resetSync, previousPorts);
        MidiConfig const& m = engine.params().midi;
        engine.midiSink().port = m.port == 1 ? 2 : 1;
        engine.midiSink().channel = m.outChannel;
        engine.midiSink().mode = m.padOut;
    });
}

}  // namespace orvl
