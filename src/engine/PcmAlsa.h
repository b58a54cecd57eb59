#pragma once
// The sampler's PCM calls on an ALSA handle, and the playback set-up shared by
// start-up and the audio thread's re-open.

#include "engine/Pcm.h"

#include <string>

typedef struct _snd_pcm snd_pcm_t;

namespace orvl {

class AlsaPcm final : public Pcm {
public:
    // Takes ownership of handle (closed with the object).
    explicit AlsaPcm(snd_pcm_t* handle);
    ~AlsaPcm() override;
    AlsaPcm(AlsaPcm const&) = delete;
    AlsaPcm& operator=(AlsaPcm const&) = delete;
    snd_pcm_t* handle() const { return handle_; }

    long readFrames(std::int16_t* frames, unsigned long count) override;
    long writeFrames(std::int16_t const* frames, unsigned long count) override;
    long avail() override;
    int delay(long& frames) override;
    long forward(unsigned long count) override;
    long rewind(unsigned long count) override;
    int recover(int error) override;
    int start() override;

private:
    snd_pcm_t* handle_;
};

// Stereo 16-bit playback near rate with a buffer near 384 frames in periods near 128; periodFrames
// takes the granted period. False when the hardware set-up fails; line receives the log line.
bool setOutParams(snd_pcm_t* pcm, unsigned rate, unsigned& periodFrames, std::string& line);

// Opens the named playback device again (blocking mode) for the audio thread's recovery.
class AlsaPcmOpener final : public PcmOpener {
public:
    AlsaPcmOpener(std::string device, unsigned rate);
    Pcm* open() override;
    bool setParams(Pcm& pcm, unsigned& periodFrames) override;
    void close(Pcm* pcm) override;
    char const* errorText(int error) override;

private:
    std::string device_;
    unsigned rate_;
};

}  // namespace orvl
