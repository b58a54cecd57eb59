#pragma once
// Every sound-system call the audio device makes beyond the period loop's PCM
// calls: the cards, opening playback and capture PCMs with their set-ups, the
// control elements (switches, jack sense, pitch controls with their ranges)
// and the mixer listing. ALSA on the unit and desktops; the paced stand-in in
// headless runs; tests script it.

#include <memory>
#include <string>
#include <vector>

#include "engine/Pcm.h"
#include "platform/AudioCards.h"

namespace orvl {

// One open control device ("hw:N").
class SoundControl {
public:
    enum class Iface { card, mixer, pcm };
    virtual ~SoundControl() = default;
    // First boolean value of the element, or -1 when it cannot be read.
    virtual int readBool(Iface iface, char const* name) = 0;
    // Writes the first boolean value of a mixer element.
    virtual bool writeBool(char const* name, bool value) = 0;
    // An integer element's range; false with error set ("wrong type" or the system's text).
    virtual bool intRange(Iface iface, char const* name, long& min, long& max, std::string& error) = 0;
    virtual bool writeInt(Iface iface, char const* name, long value) = 0;
};

class SoundSystem {
public:
    virtual ~SoundSystem() = default;
    virtual audio::CardSource& cards() = 0;
    // Blocking playback; null with error set to the system's text.
    virtual std::unique_ptr<Pcm> openPlayback(std::string const& name, std::string& error) = 0;
    // Stereo 16-bit near rate, buffer near 384 frames in periods near 128; line gets the log line.
    virtual bool setOutParams(Pcm& pcm, unsigned rate, unsigned& periodFrames, std::string& line) = 0;
    // Non-blocking stereo 16-bit capture at rate with 100 ms latency, started; null with error set.
    virtual std::unique_ptr<Pcm> openCapture(std::string const& name, unsigned rate, std::string& error) = 0;
    // Non-blocking playback of that many channels with 200 ms latency, starting at startThreshold frames.
    virtual std::unique_ptr<Pcm> openStream(std::string const& name, int channels, unsigned rate,
                                            unsigned long startThreshold, std::string& error) = 0;
    virtual std::unique_ptr<SoundControl> openControl(std::string const& name) = 0;
    // One finished "[orvelin] alsa mixer: " line per element; empty when the mixer does not load.
    virtual std::vector<std::string> mixerLines(std::string const& device) = 0;
    // The PCM's set-up as the system describes it.
    virtual std::string describe(Pcm& pcm) = 0;
    // Opens the playback device again for the audio thread's recovery.
    virtual std::unique_ptr<PcmOpener> reopener(std::string const& device, unsigned rate) = 0;
    virtual std::string errorText(int error) = 0;
};

// ALSA's sound system.
std::unique_ptr<SoundSystem> makeAlsaSound();

// The headless stand-in: card 0 is a codec whose PCMs are the paced ones
// (playback into wavPath, silent capture), with its switches and jack sense
// in memory (the line output plugged: the WAV); there is no USB gadget.
std::unique_ptr<SoundSystem> makePacedSound(std::string const& wavPath);

}  // namespace orvl
