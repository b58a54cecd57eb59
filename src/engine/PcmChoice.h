#pragma once
// Which playback device a run uses. On the unit it is always ALSA. In a headless
// run ORVL_AUDIO picks: "alsa" real ALSA only, "wav" the paced PCM writing a WAV,
// unset ALSA when a playback device opens and else the paced PCM.

#include "engine/Pcm.h"

#include <functional>
#include <memory>
#include <string>

namespace orvl {

struct PlaybackChoice {
    std::unique_ptr<Pcm> pcm;  // null: nothing opened
    bool paced = false;
    std::string line;  // the one log line saying which
};

// mode is ORVL_AUDIO (null when unset); openAlsa opens the ALSA playback device or returns null.
PlaybackChoice choosePlayback(bool headless, char const* mode, std::function<std::unique_ptr<Pcm>()> const& openAlsa,
                              std::string const& wavPath);

}  // namespace orvl
