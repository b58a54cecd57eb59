/*
 * Opens the sound devices, hands them to the period loop and takes them back. open picks a
 * playback PCM and leaves it in loop as a raw pointer. start then launches the speaker thread, if
 * there is a codec card, and the audio thread. While they run, a capture reaches the audio thread
 * by a release store of its pointer and leaves it through retire. Pitch corrections and log lines
 * travel the other way, through atomics and a ring that performPitchRequests and drainLog empty.
 * close joins the audio thread before it releases any device.
 */
#include "engine/Audio.h"

#include <cerrno>
#include <cstdarg>
#include <ctime>

#include "engine/PcmUsbOut.h"
#include "platform/Log.h"
#include "platform/ThreadPolicy.h"
#include "platform/UsbChannels.h"

namespace orvl {
namespace {

// Builds ALSA device names: prefix "plughw:", card 1 and suffix ",0" give "plughw:1,0".
std::string hw(char const* prefix, int card, char const* suffix) { return prefix + std::to_string(card) + suffix; }

// One millisecond, resumed when a signal cuts it short.
void sleepOneMs() {
    // nanosleep writes the unslept remainder back into left, so an interrupted wait goes on with
    // the rest instead of starting over. An error other than EINTR ends the wait.
    timespec left{0, 1000000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

// AUTO follows the recorder: with the screen shown and input 10, monitor 1 gives false in state 0
// and true in state 1, while monitor 2 gives true in both.
bool speakerMicLive(bool recordScreenShown, int input, int monitor, int recorderState) {
    bool const taking = recorderState == 1 || recorderState == 2;
    return recordScreenShown && input >= 9 && input <= 11 && (monitor == 2 || (monitor == 1 && taking));
}

// The period of 256 frames is what open asks for; the device's answer replaces it there. usbMask
// and log are defaults that the owner may replace.
Audio::Audio(SoundSystem& sound) : sound_(sound) {
    loop.periodFrames = 256;
    loop.rate = rate;
    usbMask = [] { return usbch::mask(); };
    log = [](std::string const& line) {
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
    };
}

// After an explicit close this second one finds the pointers null and the threads joined, so it
// has nothing left to release.
Audio::~Audio() { close(); }

// The main thread and the speaker thread both log, and the mutex keeps their calls apart. It is
// held while log runs, so a replacement for log must not come back into say: the mutex is not
// recursive.
void Audio::say(std::string const& line) {
    std::lock_guard<std::mutex> hold(logMutex_);
    if (log)
        log(line);
}

// Logs the cards and their mixers first, then lets audio::openFirst drive the three trial
// callbacks over the candidate names. On failure loop.out and opener_ stay unset and openFailure
// tells why.
bool Audio::open(std::unique_ptr<PeriodHost> host) {
    host_ = std::move(host);
    audio::CardSource& cards = sound_.cards();
    for (int index : cards.cardIndexes()) {
        auto const info = cards.card(index);
        std::string const name = info && !info->name.empty() ? info->name : "?";
        std::string const longName = info && !info->longName.empty() ? info->longName : "?";
        say(logText("alsa: card %d = '%s' (%s)", index, name.c_str(), longName.c_str()));
        logMixer(hw("hw:", index, ""));
    }
    auto sayLine = [this](std::string const& line) { say(line); };
    audio::Candidates const candidates = audio::outputCandidates(cards, sayLine);
    // Stays negative without a codec card; start then makes no speaker thread and setCodecInput
    // does nothing.
    codecCard = candidates.codecCard;
    std::unique_ptr<Pcm> pcm;
    unsigned period = loop.periodFrames;
    openFailure.clear();
    // Keeps the first failure alone; later candidates that fail don't overwrite it.
    auto failed = [this](std::string const& name, std::string const& why) {
        if (openFailure.empty())
            openFailure = name + " -> " + why;
    };
    std::string trying;
    audio::CandidateTrial trial;
    trial.open = [&](std::string const& name, std::string& error) {
        // setUp is not told which name it works on, so the name is kept here for its failure
        // message.
        trying = name;
        pcm = sound_.openPlayback(name, error);
        if (!pcm)
            failed(name, error);
        return pcm != nullptr;
    };
    trial.setUp = [&] {
        std::string line;
        if (!sound_.setOutParams(*pcm, rate, period, line)) {
            failed(trying, "opened but its buffer setup failed");
            return false;
        }
        say(line);
        return true;
    };
    // Drops a PCM that opened but was refused by setUp, before another candidate is tried.
    trial.close = [&] { pcm.reset(); };
    int const chosen = audio::openFirst(candidates.names, trial, sayLine);
    if (chosen < 0)
        return false;
    // An earlier candidate may have failed before this one worked, and its message must not
    // outlive the success.
    openFailure.clear();
    deviceName = candidates.names[static_cast<std::size_t>(chosen)];
    // The period as the set-up left it, which may differ from the one asked for; AudioLoop::begin
    // sizes its buffers by it.
    loop.periodFrames = period;
    // Ownership passes to the loop as a raw pointer, because writeOut may replace the PCM with a
    // reopened one. close gives back whichever is there at the end.
    loop.out = pcm.release();
    opener_ = sound_.reopener(deviceName, rate);
    return true;
}

// periodFrames changes only when the set-up succeeds. It must not change once the audio thread
// runs: the buffers are sized once in AudioLoop::begin, and a longer period would run past their
// ends.
bool Audio::setOutParams(Pcm& pcm) {
    std::string line;
    unsigned period = loop.periodFrames;
    if (!sound_.setOutParams(pcm, rate, period, line))
        return false;
    loop.periodFrames = period;
    say(line);
    return true;
}

// A success is logged each time. With lastError, two failures in a row with the same text give one
// line; a success empties it, so the next failure is logged again.
std::unique_ptr<Pcm> Audio::openCapture(std::string const& name, unsigned captureRate, std::string* lastError) {
    std::string error;
    auto pcm = sound_.openCapture(name, captureRate, error);
    if (!lastError || pcm || error != *lastError)
        say(logText("record: capture %s -> %s", name.c_str(), pcm ? "open" : error.c_str()));
    if (lastError)
        *lastError = pcm ? std::string() : error;
    return pcm;
}

int Audio::ctlRead(SoundControl& ctl, SoundControl::Iface iface, char const* name) {
    return ctl.readBool(iface, name);
}

bool Audio::ctlWrite(SoundControl& ctl, char const* name, bool value) { return ctl.writeBool(name, value); }

// Takes a capture away from the audio thread and closes it once no pass can still be using it. In
// each case pcm is null on return, so the caller can open a new one.
void Audio::retire(std::unique_ptr<Pcm>& pcm, std::atomic<Pcm*>& live) {
    live.store(nullptr, std::memory_order_release);
    if (!pcm)
        return;
    // With passes at 500 here, the wait is for 502. The pass under way may have loaded the old
    // pointer and ends as 501; the one that ends as 502 began after that.
    std::uint64_t const from = loop.passes.load(std::memory_order_acquire);
    for (int i = 0; i < retireTries; ++i) {
        // Without a live audio thread nobody reads the capture, so there is nothing to wait for.
        // This is the path close takes after its join.
        if (!loop.threadAlive.load(std::memory_order_acquire) ||
            loop.passes.load(std::memory_order_acquire) >= from + 2) {
            pcm.reset();
            return;
        }
        sleepOneMs();
    }
    say(logText("audio: the audio thread didn't finish a pass in 2 s; the device is closed at exit instead"));
    // The audio thread may be stuck inside a call on this PCM, so it is kept open until close has
    // joined the thread.
    deferredClose.push_back(std::move(pcm));
}

// Both inputs share one capture PCM: going from 1 to 2 keeps it open and flips the switches, and 0
// retires it.
void Audio::setCodecInput(int input) {
    if (input == loop.codecInput.load(std::memory_order_relaxed) || codecCard < 0)
        return;
    if ((input == 1 || input == 2) && !capture)
        capture = openCapture(hw("plughw:", codecCard, ",0"), rate);
    if (input == 0 && capture)
        retire(capture, loop.captureLive);
    auto ctl = sound_.openControl(hw("hw:", codecCard, ""));
    bool const micOk = ctl && ctlWrite(*ctl, "Builtin Microphone Switch", input == 2);
    bool const trsOk = ctl && ctlWrite(*ctl, "TRS Switch", input == 1);
    say(logText("record: TRS Switch=%d Builtin Microphone Switch=%d%s", input == 1 ? 1 : 0,
                input == 2 ? 1 : 0, micOk && trsOk ? "" : " (write FAILED)"));
    ctl.reset();
    // Stored before the capture is published: the release store below makes the new input visible
    // to an audio thread that acquires the pointer, which then tags the frames with the right
    // source.
    loop.codecInput.store(input, std::memory_order_relaxed);
    if (capture)
        loop.captureLive.store(capture.get(), std::memory_order_release);
}

// On success ctl stays open for later writes; on failure it is null and error holds the reason.
bool Audio::openPitch(std::unique_ptr<SoundControl>& ctl, char const* element, long& min, long& max,
                      std::string& error) {
    ctl = sound_.openControl(kGadgetControl);
    if (!ctl) {
        error = "the control does not open";
        return false;
    }
    if (ctl->intRange(SoundControl::Iface::pcm, element, min, max, error))
        return true;
    ctl.reset();
    return false;
}

// The nominal pitch is fitted to the element's range first, and now follows only a write that
// succeeded, so it keeps the last value known to be set.
void Audio::writeNominal(SoundControl& ctl, char const* element, long min, long max, long& now) {
    long const value = clampPitch(kNominalPitch, min, max);
    if (ctl.writeInt(SoundControl::Iface::pcm, element, value))
        now = value;
}

void Audio::setUsb(bool on) {
    // A failed open leaves usbCapture null, so a later setUsb(true) gets past this test and tries
    // again.
    if (on == (usbCapture != nullptr))
        return;
    if (on) {
        usbCapture = openCapture(kGadgetPcm, rate, &usbCaptureError);
        if (!usbCapture)
            return;
        // The capture is unpublished here, so the audio thread reads none of this meanwhile.
        loop.usbInPitchWanted.store(0, std::memory_order_relaxed);
        loop.usbInPitchLast = kNominalPitch;
        // Negative means no measurement yet; usbInput then takes the first fill level whole
        // instead of averaging from zero.
        loop.usbInWaiting = -1.0;
        loop.usbInIntegral = 0.0;
        loop.usbInTicks = 0;
        std::string error;
        usbCapturePitch = openPitch(usbCaptureCtl, kCapturePitch, usbCapturePitchMin, usbCapturePitchMax, error);
        if (usbCapturePitch) {
            writeNominal(*usbCaptureCtl, kCapturePitch, usbCapturePitchMin, usbCapturePitchMax, usbCapturePitchNow);
            say(logText("record: USB Capture Pitch %ld..%ld", usbCapturePitchMin, usbCapturePitchMax));
        } else {
            say(logText("record: USB Capture Pitch control not available (%s); USB input not clock-locked",
                        error.c_str()));
        }
        // A plain bool, so it has to be set before the release store that publishes the capture
        // and makes it visible to the audio thread.
        loop.usbInPitchControl = usbCapturePitch;
        loop.usbCaptureLive.store(usbCapture.get(), std::memory_order_release);
        return;
    }
    // The audio thread has to let go of the capture before its pitch control is put back and
    // closed.
    retire(usbCapture, loop.usbCaptureLive);
    usbCapture.reset();
    if (usbCaptureCtl && usbCapturePitch)
        writeNominal(*usbCaptureCtl, kCapturePitch, usbCapturePitchMin, usbCapturePitchMax, usbCapturePitchNow);
    usbCapturePitch = false;
    usbCaptureCtl.reset();
    loop.usbInPitchControl = false;
}

void Audio::openUsbOut() {
    if (usbOut || usbPaused)
        return;
    int const channels = usbOutChannelsFor(usbMask ? usbMask() : 0);
    std::string error;
    // Asks for two periods, 512 frames at a period of 256, the same fill that usbOutput steers
    // towards.
    usbOut = sound_.openStream(kGadgetPcm, channels, rate, 2ul * loop.periodFrames, error);
    // The stream is unpublished: a stream that worked before (an SD card's lending ago) must not steer this one.
    loop.usbOutChannels.store(channels, std::memory_order_relaxed);
    resetUsbOutTracking(loop);
    if (!usbOut) {
        say(logText("usb out: %s (%d channels)", error.c_str(), channels));
        return;
    }
    say(logText("usb out: %s (%d channels)", "open", channels));
    usbOutPitch = openPitch(usbOutCtl, kPlaybackPitch, usbOutPitchMin, usbOutPitchMax, error);
    if (usbOutPitch) {
        writeNominal(*usbOutCtl, kPlaybackPitch, usbOutPitchMin, usbOutPitchMax, usbOutPitchNow);
        say(logText("usb out: Playback Pitch %ld..%ld", usbOutPitchMin, usbOutPitchMax));
    } else {
        say(logText("usb out: Playback Pitch control not available (%s); keeping in step by dropping / refilling",
                    error.c_str()));
    }
    // Set before the release store below, so that an audio thread that sees the stream also sees
    // whether it can be steered.
    loop.usbOutPitchControl = usbOutPitch;
    loop.usbOut.store(usbOut.get(), std::memory_order_release);
}

void Audio::start() {
    if (loop.out)
        say(sound_.describe(*loop.out));
    if (codecCard >= 0) {
        // Must be true before the thread exists, or speakerLoop could leave at its first test.
        speakerRun.store(true);
        speakerThread = std::thread([this] { speakerLoop(); });
    }
    openUsbOut();
    loop.usbOutActive.store(usbOut != nullptr, std::memory_order_release);
    // The loop borrows these pointers, so host_, opener_ and deviceName must stay unchanged until
    // close has joined the audio thread.
    loop.host = host_.get();
    loop.opener = opener_.get();
    loop.deviceName = deviceName.c_str();
    loop.rate = rate;
    // Set before the thread starts; otherwise run could find it false and end without a pass.
    loop.running.store(true, std::memory_order_release);
    audioThread = std::thread([this] {
        tAudioThread = true;
        loop.run();
    });
}

// The text is formatted here and cut to kChars, then passed on as an argument of "%s", so a
// percent sign in the result is not read as a format again.
void Audio::logLine(char const* fmt, ...) {
    char text[LogRing::kChars];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    loop.log.line("%s", text);
}

void Audio::logMixer(std::string const& device) {
    for (std::string const& line : sound_.mixerLines(device))
        say(line);
}

// exchange takes a request and clears it in one step, with 0 meaning none. If the audio thread
// asked several times since the last call, just the newest pitch is written.
void Audio::performPitchRequests() {
    std::int64_t const in = loop.usbInPitchWanted.exchange(0, std::memory_order_relaxed);
    if (in != 0 && usbCapturePitch && usbCaptureCtl) {
        long const v = clampPitch(in, usbCapturePitchMin, usbCapturePitchMax);
        if (usbCaptureCtl->writeInt(SoundControl::Iface::pcm, kCapturePitch, v))
            usbCapturePitchNow = v;
    }
    std::int64_t const out = loop.usbOutPitchWanted.exchange(0, std::memory_order_relaxed);
    if (out != 0 && usbOutPitch && usbOutCtl) {
        long const v = clampPitch(out, usbOutPitchMin, usbOutPitchMax);
        if (usbOutCtl->writeInt(SoundControl::Iface::pcm, kPlaybackPitch, v))
            usbOutPitchNow = v;
    }
}

void Audio::drainLog(std::FILE* to) {
    char line[LogRing::kChars];
    while (loop.log.take(line))
        std::fputs(line, to);
}

void Audio::speakerLoop() {
    std::string const name = hw("hw:", codecCard, "");
    auto ctl = sound_.openControl(name);
    if (!ctl) {
        say(logText("speaker: can't open %s", name.c_str()));
        return;
    }
    // -2 is a value that ctlRead doesn't give (-1 is unreadable), so the first round always sets
    // the switch and logs.
    int lastPhones = -2, lastLine = -2, lastMute = -2;
    while (speakerRun.load()) {
        int const phones = ctlRead(*ctl, SoundControl::Iface::card, "Headphones Jack");
        int const lineOut = ctlRead(*ctl, SoundControl::Iface::card, "Line Out Jack");
        bool const mic = micLive && micLive();
        int const mute = mic ? 1 : 0;
        if (phones != lastPhones || lineOut != lastLine || mute != lastMute) {
            lastPhones = phones;
            lastLine = lineOut;
            lastMute = mute;
            // An unreadable jack (-1) counts as unplugged, since speakerWanted compares with 1.
            bool const on = speakerWanted(phones, lineOut, mic);
            bool const ok = ctlWrite(*ctl, "Builtin Speaker Switch", on);
            // The audio thread scales its output by kSpeakerGain while this is set, so it turns
            // true only when the switch was really written on.
            loop.speakerOn.store(ok && on, std::memory_order_relaxed);
            say(logText("speaker: headphones=%d line out=%d -> speaker %s%s", phones, lineOut,
                        on ? "on" : "off", ok ? "" : " (write FAILED)"));
        }
        // About 50 ms between polls, cut into short sleeps so that close waits for roughly one of
        // them rather than for the whole pause.
        for (int i = 0; i < 50 && speakerRun.load(); ++i)
            sleepOneMs();
    }
    ctlWrite(*ctl, "Builtin Speaker Switch", false);
}

// There is no wait for passes here, unlike in retire; the caller must know that no pass is using
// the stream. close calls it after joining the audio thread.
void Audio::closeUsbOut() {
    loop.usbOut.store(nullptr, std::memory_order_release);
    usbOut.reset();
    if (usbOutCtl && usbOutPitch)
        writeNominal(*usbOutCtl, kPlaybackPitch, usbOutPitchMin, usbOutPitchMax, usbOutPitchNow);
    usbOutPitch = false;
    usbOutCtl.reset();
}

void Audio::close() {
    // The audio thread goes first: with threadAlive false, the retire calls below return without
    // waiting.
    loop.running.store(false, std::memory_order_release);
    if (audioThread.joinable())
        audioThread.join();
    setUsb(false);
    setCodecInput(0);
    closeUsbOut();
    deferredClose.clear();
    speakerRun.store(false);
    if (speakerThread.joinable())
        speakerThread.join();
    // The PCM may be one that writeOut reopened, so it goes back through the opener where there is
    // one.
    if (loop.out) {
        if (opener_)
            opener_->close(loop.out);
        else
            delete loop.out;
        loop.out = nullptr;
    }
}

}  // namespace orvl
