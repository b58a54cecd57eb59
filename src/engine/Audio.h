#pragma once
// The one owner of the sound path: the playback PCM (the on-board codec or a
// fallback), the codec's capture with its input switches, the USB gadget's
// capture and output with their pitch controls, the built-in speaker switch,
// and the two threads that use them: the audio thread (the period loop) and
// the speaker thread. open, start, the input selection and closing run on the
// main thread only; the audio thread gets captures through atomic pointers
// and a capture is closed only after it made two more passes (or at exit).

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/AudioLoop.h"
#include "engine/PcmSystem.h"

namespace orvl {

// Whether the built-in microphone is being monitored (so the speaker must stay off): the Sample Record
// screen is shown, its input is the microphone (9 to 11), and its monitor is ON (2), or AUTO (1) while a
// take is armed or recording (recorder state 1 or 2).
bool speakerMicLive(bool recordScreenShown, int input, int monitor, int recorderState);
// The speaker plays unless headphones or the line output are plugged (jack value 1) or the microphone is live.
inline bool speakerWanted(int headphones, int lineOut, bool micLive) {
    return headphones != 1 && lineOut != 1 && !micLive;
}

class Audio {
public:
    static constexpr long kNominalPitch = 1000000;
    static constexpr char const* kGadgetPcm = "plughw:UAC2Gadget";
    static constexpr char const* kGadgetControl = "hw:UAC2Gadget";
    static constexpr char const* kCapturePitch = "Capture Pitch 1000000";
    static constexpr char const* kPlaybackPitch = "Playback Pitch 1000000";

    explicit Audio(SoundSystem& sound);
    ~Audio();
    Audio(Audio const&) = delete;
    Audio& operator=(Audio const&) = delete;

    // Finds and opens the playback PCM (first candidate that opens and takes the set-up); the
    // audio thread's passes go to host (none: the loop runs without one).
    bool open(std::unique_ptr<PeriodHost> host);
    bool setOutParams(Pcm& pcm);
    // With lastError, a failure that repeats the one it holds is not logged
    // again (the USB capture is retried on every pass while no gadget is there).
    std::unique_ptr<Pcm> openCapture(std::string const& name, unsigned captureRate, std::string* lastError = nullptr);
    // -1 when the element cannot be read, else its first boolean value.
    static int ctlRead(SoundControl& ctl, SoundControl::Iface iface, char const* name);
    static bool ctlWrite(SoundControl& ctl, char const* name, bool value);
    // 0 none, 1 the TRS line input, 2 the built-in microphone.
    void setCodecInput(int input);
    void setUsb(bool on);
    // Opens the USB output unless it is open or the USB function is lent out (usbPaused).
    void openUsbOut();
    // Closes the USB output and puts its pitch control back to nominal (the audio
    // thread must have let go of it: loop.usbOut is cleared first).
    void closeUsbOut();
    // The speaker thread, the USB output, the audio thread.
    void start();
    // Audio thread: one line into the ring the main loop prints (dropped when the ring is full).
    void logLine(char const* format, ...) __attribute__((format(printf, 2, 3)));
    void logMixer(std::string const& device);
    // Main loop: the capture pitch request, then the playback one.
    void performPitchRequests();
    // Main loop: prints the audio thread's lines.
    void drainLog(std::FILE* to);
    // The closing order: audio thread, USB capture, codec input, USB output and its pitch, the PCMs kept
    // for exit, the speaker thread, the playback PCM.
    void close();

    // The period loop's state: running, threadAlive, passes, the live captures, the USB clock tracking,
    // outputGain, speakerOn, codecInput and the log ring.
    AudioLoop loop;
    std::thread audioThread;
    unsigned rate = 44100;
    std::string deviceName;
    // After an open that found no device: the first name tried and why it failed ("default -> ...").
    std::string openFailure;
    int codecCard = -1;
    std::thread speakerThread;
    std::atomic<bool> speakerRun{false};
    std::unique_ptr<Pcm> capture;
    std::unique_ptr<Pcm> usbCapture;
    std::string usbCaptureError;  // why the last try to open it failed, empty after it opened
    std::unique_ptr<SoundControl> usbCaptureCtl;
    bool usbCapturePitch = false;
    long usbCapturePitchMin = 0, usbCapturePitchMax = 0, usbCapturePitchNow = kNominalPitch;
    bool usbPaused = false;
    std::vector<std::unique_ptr<Pcm>> deferredClose;
    std::unique_ptr<Pcm> usbOut;
    std::unique_ptr<SoundControl> usbOutCtl;
    bool usbOutPitch = false;
    long usbOutPitchMin = 0, usbOutPitchMax = 0, usbOutPitchNow = kNominalPitch;

    // The waits of a capture's retire, 1 ms each.
    int retireTries = 2000;
    // The USB gadget's channel mask (the configfs function's).
    std::function<unsigned()> usbMask;
    // Main-thread and speaker lines; stderr unless replaced before open.
    std::function<void(std::string const&)> log;
    // Speaker thread: whether the microphone is monitored (never, when empty).
    std::function<bool()> micLive;

private:
    void say(std::string const& line);
    void retire(std::unique_ptr<Pcm>& pcm, std::atomic<Pcm*>& live);
    // A pitch control's element; false (control closed) when it is missing.
    bool openPitch(std::unique_ptr<SoundControl>& ctl, char const* element, long& min, long& max,
                   std::string& error);
    void writeNominal(SoundControl& ctl, char const* element, long min, long max, long& now);
    void speakerLoop();

    SoundSystem& sound_;
    std::unique_ptr<PeriodHost> host_;
    std::unique_ptr<PcmOpener> opener_;
    std::mutex logMutex_;
};

}  // namespace orvl
