#pragma once
// The statistics report of the remote page: the audio cores' load, the
// memory by owner, the running plug-ins, the temperature and the free space
// of the card and of the internal storage, as one line of JSON.

#include <cstdint>
#include <string>

namespace orvl {

// audioCores: the setting (slots 1..n-1 then 0); sampleBytes: the sample
// audio the App holds. Reads the audio load record, the plug-in host's
// figures and /proc and /sys under the root prefix; any thread.
std::string statsJson(std::int32_t audioCores, std::uint64_t sampleBytes);

}  // namespace orvl
