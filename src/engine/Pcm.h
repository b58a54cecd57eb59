#pragma once
// The seam between the audio thread and a sound device: the handful of PCM
// calls the period loop makes, with the device's own return conventions
// (frame counts, or a negative errno). The ALSA device and the paced
// headless stand-in implement it; tests script it.

#include <cstdint>

namespace orvl {

class Pcm {
public:
    virtual ~Pcm() = default;
    // Interleaved 16-bit frames; frames moved or a negative error (-EAGAIN: none now).
    virtual long readFrames(std::int16_t* frames, unsigned long count) = 0;
    virtual long writeFrames(std::int16_t const* frames, unsigned long count) = 0;
    // Frames ready to read (capture) or room to write (playback); negative on error.
    virtual long avail() = 0;
    // Frames queued ahead of the hardware; 0 or a negative error.
    virtual int delay(long& frames) = 0;
    virtual long forward(unsigned long count) = 0;
    virtual long rewind(unsigned long count) = 0;
    // Recovery after an error, silently; 0 when the device runs again.
    virtual int recover(int error) = 0;
    virtual int start() = 0;
};

// Opens the playback device again after recoveries kept failing.
class PcmOpener {
public:
    virtual ~PcmOpener() = default;
    // A freshly opened playback device, or null.
    virtual Pcm* open() = 0;
    // Sets the device up; may change the period it gets. False on failure.
    virtual bool setParams(Pcm& pcm, unsigned& periodFrames) = 0;
    virtual void close(Pcm* pcm) = 0;
    // The device's error text ("Broken pipe" and so on).
    virtual char const* errorText(int error) = 0;
};

}  // namespace orvl
