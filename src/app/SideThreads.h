#pragma once
// The helpers around the main loop that need a thread of their own or serve
// another part of the program: the busy overlay drawn while a plug-in file
// loads on the main thread, closing USB audio and MIDI while the SD card is
// lent and bringing them back, the wait for the USB host, the start-up
// confirmation that marks the program file on the card as good, the
// pre-shutdown action and the JPEG encoder of the remote screen stream.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"

namespace juce {
class Image;
}

namespace orvl {

class App;
class AudioLoop;
class DeviceMidiIn;
class DeviceMidiOut;
class Display;
class RawMidiSystem;
struct Theme;

// ---- the busy overlay --------------------------------------------------------

struct BusyOverlay {
    BusyOverlay() = default;
    ~BusyOverlay();  // stops and joins a running overlay
    BusyOverlay(BusyOverlay const&) = delete;
    BusyOverlay& operator=(BusyOverlay const&) = delete;

    std::thread thread;
    std::mutex mutex;
    std::condition_variable cv;
    bool active = false;  // under mutex
    // The overlay's pauses (the grace, then one between frames): waits under
    // the lock up to the time or until the load ends, true when it ended.
    // Empty: a timed wait on cv. Tests step the frames through it.
    std::function<bool(std::unique_lock<std::mutex>&, std::chrono::milliseconds)> pause;
};

// The overlay's own colours (the bar's line and accent), made once.
Theme const& busyOverlayTheme();

// The plug-in host's load notice, on the main thread: stops the previous
// overlay and, when a load begins (done false), starts one for the file.
void onPluginLoadNotice(juce::Image& frame, Display& display, BusyOverlay& overlay, std::string const& name,
                        bool done);
// The overlay thread: nothing for a load shorter than 200 ms, then the dialog
// "Loading plugin" with the name and a block sweeping to and fro, every 80 ms.
void busyOverlayLoop(juce::Image& frame, Display& display, BusyOverlay& overlay, std::string name);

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
    App* app = nullptr;  // what the reopened MIDI input feeds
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

// ---- the USB host --------------------------------------------------------------

// Up to 80 polls 100 ms apart for a computer that configured the gadget.
bool waitHostConfigured();
bool waitHostConfigured(int polls, std::chrono::milliseconds gap);

// ---- start-up confirmation -------------------------------------------------------

struct StartupCheck {
    std::chrono::seconds after{60};
    // Sleeps the given time; by default resumed after signals.
    std::function<void(std::chrono::seconds)> sleep;
    // The running program.
    std::string self = "/proc/self/exe";
};

// The detached thread's body: after a minute at background priority, when
// the card's "orvelin" is byte for byte the running program, writes
// "orvelin.ok" (its size and modification time) beside it. True when written.
bool confirmStartup(std::string const& cardDir, StartupCheck const& check = {});

// ---- before power-off --------------------------------------------------------------

// Stops the transport and disarms recording; with ORVL_CARD_DIR set, copies
// the log ("/tmp/orvelin.log.1" then "/tmp/orvelin.log") to the card's
// "orvelin.log" and syncs.
void prepareShutdown(App& app);

// ---- the remote screen stream ---------------------------------------------------------

// RGB rows from the top, each pixel enlarged scale times in both directions,
// as JPEG at quality 0.92; empty when the sizes do not fit the bytes.
std::string encodeStreamFrame(std::vector<std::uint8_t> const& rgb, int width, int height, int scale);

}  // namespace orvl
