#pragma once
// The abstract MIDI output. Port selections are a bit set: 1 the MIDI OUT
// jack, 2 USB, 3 both, 0 none.

namespace orvl {

struct MidiMessage {
    unsigned char status = 0;
    unsigned char data1 = 0;
    unsigned char data2 = 0;

    // Program change and channel pressure carry one data byte.
    int length() const { return (status & 0xE0) == 0xC0 ? 2 : 3; }
    bool operator==(MidiMessage const&) const = default;
};

class MidiOut {
public:
    virtual ~MidiOut() = default;
    // One short message, as soon as possible.
    virtual void send(int ports, MidiMessage const& message) = 0;
    // Raw bytes (at most 32), as soon as possible.
    virtual void sendRaw(int ports, unsigned char const* bytes, int length) = 0;
    // Raw bytes (at most 32) when the steady clock reaches `at` microseconds (0 = at once).
    virtual void sendRawAt(int ports, unsigned char const* bytes, int length, unsigned long at) = 0;
    // The same from the audio side when it is the only sender: a device may
    // take it without a lock.
    virtual void sendRawAtFromAudio(int ports, unsigned char const* bytes, int length, unsigned long at) {
        sendRawAt(ports, bytes, length, at);
    }
};

}  // namespace orvl
