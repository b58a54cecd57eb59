#pragma once
// A MIDI output that keeps every message it is given. Its list is reserved
// up front so recording does not allocate inside an AllocGuard.

#include <array>
#include <cstring>
#include <vector>

#include "platform/MidiOut.h"

namespace orvl::test {

class RecordingMidiOut final : public MidiOut {
public:
    struct Sent {
        int ports = 0;
        std::array<unsigned char, 32> bytes{};
        int length = 0;
        unsigned long at = 0;
        bool timed = false;      // came through sendRawAt or its audio-side form
        bool fromAudio = false;  // came through the audio side's entry

        std::vector<unsigned char> data() const { return {bytes.begin(), bytes.begin() + length}; }
    };

    explicit RecordingMidiOut(std::size_t capacity = 1 << 16) { sent.reserve(capacity); }

    void send(int ports, MidiMessage const& m) override {
        unsigned char const b[3] = {m.status, m.data1, m.data2};
        record(ports, b, m.length(), 0, false);
    }
    void sendRaw(int ports, unsigned char const* bytes, int length) override { record(ports, bytes, length, 0, false); }
    void sendRawAt(int ports, unsigned char const* bytes, int length, unsigned long at) override {
        record(ports, bytes, length, at, true);
    }
    void sendRawAtFromAudio(int ports, unsigned char const* bytes, int length, unsigned long at) override {
        record(ports, bytes, length, at, true);
        sent.back().fromAudio = true;
    }

    std::vector<Sent> sent;

private:
    void record(int ports, unsigned char const* bytes, int length, unsigned long at, bool timed) {
        Sent s;
        s.ports = ports;
        s.length = length < 0 ? 0 : (length > 32 ? 32 : length);
        std::memcpy(s.bytes.data(), bytes, static_cast<std::size_t>(s.length));
        s.at = at;
        s.timed = timed;
        sent.push_back(s);
    }
};

}  // namespace orvl::test
