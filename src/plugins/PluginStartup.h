#pragma once
// Start-up's plug-in work, on the main thread after the splash screen and
// before the audio, worker, device and remote threads start: the test cache,
// the card folders the RAM copies come from, the scans of the plug-in
// folders with their log lines, and the RAM copies nothing uses let go of.

#include <string>

namespace orvl {

// `internalRoot` is the internal storage root (the cache lives in its
// "Orvelin" folder); `splashSeconds` the time from start to the splash
// screen, for the closing log line.
void startPlugins(double splashSeconds, std::string const& internalRoot);

}  // namespace orvl
