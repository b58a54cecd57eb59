/*
 * Carries the engine's PCM calls over to ALSA and configures playback devices. The calls pass on
 * ALSA's own results, so a negative errno reaches the caller unchanged. A handle from the opener
 * still has to go through setParams before it can play, and deleting its wrapper in close is what
 * closes it.
 */
#include "engine/PcmAlsa.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <utility>

#include "platform/AlsaErrors.h"
#include "platform/Log.h"

namespace orvl {

AlsaPcm::AlsaPcm(snd_pcm_t* handle) : handle_(handle) {}

AlsaPcm::~AlsaPcm() {
    if (handle_ != nullptr) snd_pcm_close(handle_);
}

long AlsaPcm::readFrames(std::int16_t* frames, unsigned long count) { return snd_pcm_readi(handle_, frames, count); }

long AlsaPcm::writeFrames(std::int16_t const* frames, unsigned long count) {
    return snd_pcm_writei(handle_, frames, count);
}

long AlsaPcm::avail() { return snd_pcm_avail_update(handle_); }

int AlsaPcm::delay(long& frames) {
    snd_pcm_sframes_t d = 0;
    int const r = snd_pcm_delay(handle_, &d);
    // A failed query reports 0 frames along with the error, so the caller never sees a stale
    // count.
    frames = r == 0 ? d : 0;
    return r;
}

long AlsaPcm::forward(unsigned long count) { return snd_pcm_forward(handle_, count); }
long AlsaPcm::rewind(unsigned long count) { return snd_pcm_rewind(handle_, count); }
// The final 1 keeps ALSA from printing a message about the recovery.
int AlsaPcm::recover(int error) { return snd_pcm_recover(handle_, error, 1); }
int AlsaPcm::start() { return snd_pcm_start(handle_); }

bool setOutParams(snd_pcm_t* pcm, unsigned rate, unsigned& periodFrames, std::string& line) {
    snd_pcm_hw_params_t* hw = nullptr;
    if (snd_pcm_hw_params_malloc(&hw) < 0) return false;
    unsigned granted = rate;
    snd_pcm_uframes_t buffer = 384, period = 128;
    // Order matters: each call narrows the same configuration space, and the first refusal ends
    // the chain. The near calls overwrite granted, buffer and period with what the device accepts,
    // and both sizes are read back once the set-up is installed. A zero period counts as failure.
    bool const ok = snd_pcm_hw_params_any(pcm, hw) >= 0 &&
                    snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) >= 0 &&
                    snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE) >= 0 &&
                    snd_pcm_hw_params_set_channels(pcm, hw, 2) >= 0 &&
                    snd_pcm_hw_params_set_rate_near(pcm, hw, &granted, nullptr) >= 0 &&
                    snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer) >= 0 &&
                    snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr) >= 0 &&
                    snd_pcm_hw_params(pcm, hw) >= 0 && snd_pcm_hw_params_get_buffer_size(hw, &buffer) >= 0 &&
                    snd_pcm_hw_params_get_period_size(hw, &period, nullptr) >= 0 && period > 0;
    snd_pcm_hw_params_free(hw);
    if (!ok) return false;
    snd_pcm_sw_params_t* sw = nullptr;
    if (snd_pcm_sw_params_malloc(&sw) >= 0) {
        // A device that refuses these still plays; the defaults then stand.
        if (snd_pcm_sw_params_current(pcm, sw) >= 0) {
            // Playback starts by itself once one period is queued, 128 frames if the request was
            // met, instead of waiting for a full buffer.
            snd_pcm_sw_params_set_start_threshold(pcm, sw, period);
            snd_pcm_sw_params_set_avail_min(pcm, sw, period);
            snd_pcm_sw_params(pcm, sw);
        }
        snd_pcm_sw_params_free(sw);
    }
    periodFrames = static_cast<unsigned>(period);
    // 384 frames at a rate of 48000 log as 8.0 ms; a rate of 0 is replaced by 1 to avoid dividing
    // by zero.
    line = logText("alsa: out buffer %lu frames in periods of %lu (%.1f ms)", static_cast<unsigned long>(buffer),
                   static_cast<unsigned long>(period), static_cast<double>(buffer) * 1000.0 / (rate == 0 ? 1 : rate));
    return true;
}

AlsaPcmOpener::AlsaPcmOpener(std::string device, unsigned rate) : device_(std::move(device)), rate_(rate) {
    alsa::quietErrors();
}

Pcm* AlsaPcmOpener::open() {
    snd_pcm_t* handle = nullptr;
    if (snd_pcm_open(&handle, device_.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) return nullptr;
    // The caller owns the object and gives it back through close.
    return new AlsaPcm(handle);
}

bool AlsaPcmOpener::setParams(Pcm& pcm, unsigned& periodFrames) {
    // A Pcm of another kind casts to null and yields false with its settings untouched. The log
    // line is dropped here.
    auto* alsa = dynamic_cast<AlsaPcm*>(&pcm);
    std::string line;
    return alsa != nullptr && setOutParams(alsa->handle(), rate_, periodFrames, line);
}

void AlsaPcmOpener::close(Pcm* pcm) { delete pcm; }

char const* AlsaPcmOpener::errorText(int error) { return snd_strerror(error); }

}  // namespace orvl
