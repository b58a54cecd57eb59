/*
 * Picks the playback output, ALSA or a paced writer to a file, and words the log line for the
 * choice. A null pcm in the result means that no output could be opened.
 */
#include "engine/PcmChoice.h"

#include "engine/PcmPaced.h"
#include "platform/Log.h"

#include <cstring>

namespace orvl {

PlaybackChoice choosePlayback(bool headless, char const* mode, std::function<std::unique_ptr<Pcm>()> const& openAlsa,
                              std::string const& wavPath) {
    PlaybackChoice out;
    // The mode counts only when headless; otherwise, or when null, it is treated as unset.
    std::string const m = headless && mode != nullptr ? mode : "";
    bool const known = m.empty() || m == "alsa" || m == "wav";
    std::string const note = known ? "" : " (ORVL_AUDIO='" + m + "' is not alsa or wav; taken as unset)";
    if (!headless || m != "wav") {
        out.pcm = openAlsa();
        // A failed ALSA open falls through to paced playback only when headless with the mode
        // unset or unknown; an explicit alsa returns with no device.
        if (out.pcm || !headless || m == "alsa") {
            out.line = logText("audio: %s%s", out.pcm ? "ALSA playback" : "no ALSA playback device", note.c_str());
            return out;
        }
    }
    auto paced = PacedPcm::playback(wavPath);
    if (!paced->ok()) {
        out.line = logText("audio: paced playback can't write %s%s", wavPath.c_str(), note.c_str());
        return out;
    }
    out.pcm = std::move(paced);
    out.paced = true;
    out.line = logText("audio: paced playback into %s%s", wavPath.c_str(), note.c_str());
    return out;
}

}  // namespace orvl
