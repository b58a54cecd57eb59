#pragma once
// Raw MIDI cards for the MIDI device tests: output ports that record each
// write with the steady clock's time (or refuse every write, as a stalled
// port does), on the cards "External MIDI" (card 0) and the USB gadget (card 1).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/RawMidi.h"

namespace orvl::test {

class RecordingPort final : public RawMidiPort {
public:
    struct Write {
        std::uint64_t timeUs = 0;
        std::vector<std::uint8_t> bytes;
    };

    ssize_t read(std::uint8_t*, std::size_t) override { return -EAGAIN; }
    ssize_t write(std::uint8_t const* bytes, std::size_t size) override {
        std::lock_guard lock(mutex);
        ++calls;
        if (failWith != 0) return -failWith;
        if (stalled) return 0;
        writes.push_back({steadyClock().nowMicros(), {bytes, bytes + size}});
        return static_cast<ssize_t>(size);
    }
    void drain() override {}
    int pollDescriptors(pollfd*, int) override { return 0; }

    std::vector<Write> taken() {
        std::lock_guard lock(mutex);
        return writes;
    }
    int callCount() {
        std::lock_guard lock(mutex);
        return calls;
    }

    std::mutex mutex;
    std::vector<Write> writes;
    int calls = 0;
    bool stalled = false;
    int failWith = 0;  // an errno every write fails with
};

class FakeMidiCards final : public RawMidiSystem {
public:
    bool hasTrs = true;
    bool hasUsb = true;
    RecordingPort trs;
    RecordingPort usb;

    std::vector<RawMidiDeviceInfo> devices() const override {
        std::vector<RawMidiDeviceInfo> d;
        if (hasTrs) d.push_back({0, 0, "External MIDI", "MIDI UART", "", "", true, true});
        if (hasUsb) d.push_back({1, 0, "Gadget", "MIDI Gadget", "", "", true, true});
        return d;
    }
    std::unique_ptr<RawMidiPort> open(std::string const& name, MidiStream stream, bool,
                                      std::string& error) override {
        RecordingPort* port = name == "hw:0,0" && hasTrs ? &trs : name == "hw:1,0" && hasUsb ? &usb : nullptr;
        if (!port || stream != MidiStream::output) {
            error = "No such device";
            return nullptr;
        }
        return std::make_unique<Borrowed>(*port);
    }

private:
    // The cards keep the recording; the device owns only this forwarder.
    struct Borrowed final : RawMidiPort {
        explicit Borrowed(RecordingPort& p) : port(p) {}
        ssize_t read(std::uint8_t* b, std::size_t n) override { return port.read(b, n); }
        ssize_t write(std::uint8_t const* b, std::size_t n) override { return port.write(b, n); }
        void drain() override {}
        int pollDescriptors(pollfd* f, int m) override { return port.pollDescriptors(f, m); }
        RecordingPort& port;
    };
};

}  // namespace orvl::test
