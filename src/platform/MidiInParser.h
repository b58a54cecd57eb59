#pragma once
// Turns the byte stream of a MIDI input into whole messages: running status,
// real-time bytes anywhere (also inside a SysEx), SysEx of at most 64 bytes.
// Allocates nothing; runs on the audio thread.

#include <array>
#include <cstdint>

namespace orvl {

class MidiInParser {
public:
    static constexpr int kSysExMax = 64;

    // Feeds one byte; `deliver(bytes, count)` is called for each finished message.
    template <class Deliver>
    void feed(std::uint8_t b, Deliver&& deliver);

    void reset() { *this = MidiInParser(); }

private:
    static int expectedFor(std::uint8_t status) {
        if ((status >= 0x80 && status <= 0xBF) || (status >= 0xE0 && status <= 0xEF) || status == 0xF2)
            return 2;
        if ((status >= 0xC0 && status <= 0xDF) || status == 0xF1 || status == 0xF3)
            return 1;
        return 0;
    }

    template <class Deliver>
    void status(std::uint8_t b, Deliver& deliver);

    std::array<std::uint8_t, kSysExMax> sysex_{};
    int sysexLen_ = 0;
    bool inSysex_ = false;
    std::uint8_t current_ = 0;
    std::uint8_t running_ = 0;
    int expected_ = 0;
    int received_ = 0;
    std::array<std::uint8_t, 3> msg_{};
};

template <class Deliver>
void MidiInParser::feed(std::uint8_t b, Deliver&& deliver) {
    if (b >= 0xF8) {
        deliver(&b, 1);
        return;
    }
    if (inSysex_) {
        if (b == 0xF7) {
            if (sysexLen_ < kSysExMax)
                sysex_[static_cast<std::size_t>(sysexLen_++)] = b;
            inSysex_ = false;
            deliver(sysex_.data(), sysexLen_);
            return;
        }
        if (b < 0x80) {
            if (sysexLen_ < kSysExMax)
                sysex_[static_cast<std::size_t>(sysexLen_++)] = b;
            return;
        }
        inSysex_ = false;  // cut short by another status: not delivered
    }
    if (b >= 0x80) {
        status(b, deliver);
        return;
    }
    if (current_ == 0) {
        if (running_ == 0)
            return;
        current_ = running_;
        expected_ = expectedFor(running_);
        received_ = 0;
    }
    msg_[static_cast<std::size_t>(1 + received_++)] = b;
    if (received_ < expected_)
        return;
    msg_[0] = current_;
    deliver(msg_.data(), 1 + expected_);
    received_ = 0;
    if (current_ > 0xEF)
        current_ = 0;
}

template <class Deliver>
void MidiInParser::status(std::uint8_t b, Deliver& deliver) {
    if (b == 0xF0) {
        inSysex_ = true;
        sysex_[0] = b;
        sysexLen_ = 1;
        running_ = 0;
        current_ = 0;
        return;
    }
    current_ = b;
    received_ = 0;
    expected_ = expectedFor(b);
    running_ = b < 0xF0 ? b : 0;
    if (expected_ == 0) {
        deliver(&b, 1);
        current_ = 0;
    }
}

}  // namespace orvl
