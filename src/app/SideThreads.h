#pragma once
// The helpers around the main loop that serve another part of the program:
// closing USB audio and MIDI while the SD card is lent and bringing them
// back, and the pre-shutdown action.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Clock.h"
#include "platform/MidiDevices.h"

namespace orvl {

class App;
class AudioLoop;
class RawMidiSystem;

// ---- SD card lending: closing the USB devices and the return schedule ---------

// The audio device's USB side as the card lending uses it.
class LentUsbAudio {
public:
    virtual ~LentUsbAudio() = default;
    // The period loop: its running flag, its pass count and usbOutActive.
    virtual AudioLoop& loop() = 0;
    // Whether the main loop may switch USB capture on.
    virtual void setUsbPaused(bool paused) = 0;
    // USB capture on or off (nothing when unchanged).
    virtual void setUsb(bool on) = 0;
    virtual bool usbOutOpen() const = 0;
    virtual void openUsbOut() = 0;
    // Closes the USB playback PCM, sets its pitch control back to 1,000,000
    // (clamped into its range), frees the element and closes the control.
    virtual void closeUsbOut() = 0;
};

// What sdDeviceSwitch and the SD-return step work on; main owns one.
struct SdLending {
    // The return schedule, millisecond-counter values; reopenDeadline 0: nothing to reopen.
    std::int32_t reopenDeadline = 0;
    std::int32_t reopenNextTry = 0;

    LentUsbAudio* audio = nullptr;
    DeviceMidiIn* midiIn = nullptr;
    DeviceMidiOut* midiOut = nullptr;
    RawMidiSystem* midi = nullptr;
    MidiInSink midiSink;  // what the reopened MIDI input feeds
    Clock const* clock = &steadyClock();
    // Waits of 1 ms for the audio thread's two passes before the USB output closes.
    int passWaits = 2000;
    // stderr (flushed) unless replaced.
    std::function<void(std::string const&)> log;

    std::int32_t millis() const { return static_cast<std::int32_t>(static_cast<std::uint32_t>(clock->nowMillis())); }
};

// The App's SD-card device callback. Closing: USB audio and both USB MIDI
// ports stop. Not closing: their return is scheduled 500 ms from now, given up 10 s from now.
void sdDeviceSwitch(SdLending& lending, bool closing);
// The closing without its log line: USB capture off, the USB output closed
// once the audio thread has left it, both USB MIDI ports closed.
void closeLentUsb(SdLending& lending);
// The main loop's step while reopenDeadline is set.
void sdReturnStep(SdLending& lending);

// ---- before power-off --------------------------------------------------------------

// Stops the transport and disarms recording; with ORVL_CARD_DIR set, copies
// the log ("/tmp/orvelin.log.1" then "/tmp/orvelin.log") to the card's
// "orvelin.log" and syncs.
void prepareShutdown(App& app);

}  // namespace orvl
