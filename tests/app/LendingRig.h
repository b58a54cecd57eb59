#pragma once
// The SD-card lending's devices in tests: the audio device's USB side as a
// few flags, the USB gadget's MIDI card whose ports open while it is up, and
// a fixture holding both with the MIDI devices open and a clock the test moves.

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "Emulation.h"
#include "ManualClock.h"
#include "platform/MidiDevices.h"
#include "app/SideThreads.h"
#include "engine/AudioLoop.h"
#include "platform/RawMidi.h"

namespace orvl::test {

class FakeUsbAudio final : public LentUsbAudio {
public:
    AudioLoop& loop() override { return loop_; }
    void setUsbPaused(bool p) override { paused = p; }
    void setUsb(bool on) override { usbCapture = on; }
    bool usbOutOpen() const override { return outOpen; }
    void openUsbOut() override {
        ++opens;
        outOpen = opensNow;
    }
    void closeUsbOut() override {
        ++closes;
        outOpen = false;
    }

    bool paused = false, usbCapture = true, outOpen = true, opensNow = true;
    int opens = 0, closes = 0;
    AudioLoop loop_;
};

// The USB gadget's MIDI card; its ports open while `up` holds.
class GadgetMidi final : public RawMidiSystem {
public:
    std::vector<RawMidiDeviceInfo> devices() const override {
        return {{1, 0, "Gadget", "MIDI Gadget", "", "", true, true}};
    }
    std::unique_ptr<RawMidiPort> open(std::string const&, MidiStream, bool, std::string& error) override {
        if (!up) {
            error = "No such device";
            return nullptr;
        }
        return std::make_unique<Quiet>();
    }
    bool up = true;

private:
    struct Quiet final : RawMidiPort {
        ssize_t read(std::uint8_t*, std::size_t) override { return -EAGAIN; }
        ssize_t write(std::uint8_t const*, std::size_t size) override { return static_cast<ssize_t>(size); }
        void drain() override {}
        int pollDescriptors(pollfd*, int) override { return 0; }
    };
};

class Lending : public ::testing::Test {
protected:
    void SetUp() override {
        ORVL_SKIP_UNDER_EMULATION();  // the MIDI devices run reader and writer threads
        midiOut.open(midi);
        midiIn.open(midi, {});
        lending.audio = &audio;
        lending.midiIn = &midiIn;
        lending.midiOut = &midiOut;
        lending.midi = &midi;
        lending.clock = &clock;
        lending.passWaits = 3;
        lending.log = [this](std::string const& line) { log.push_back({clock.nowMillis(), line}); };
    }
    // Runs the main loop's step every 20 ms for ms milliseconds.
    void loopFor(std::uint64_t ms) {
        for (std::uint64_t t = 0; t < ms; t += 20) {
            clock.advanceMillis(20);
            sdReturnStep(lending);
        }
    }
    void lend() {
        sdDeviceSwitch(lending, true);
        midi.up = false;
        audio.opensNow = false;
    }

    struct Line {
        std::uint64_t atMs;
        std::string text;
    };
    ManualClock clock{5'000'000};
    FakeUsbAudio audio;
    GadgetMidi midi;
    DeviceMidiOut midiOut;
    DeviceMidiIn midiIn;
    SdLending lending;
    std::vector<Line> log;
};

}  // namespace orvl::test
