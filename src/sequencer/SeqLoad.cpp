/*
 * Cuts the track list and the four lists beside it to kMaxTracks, each on its own, dropping the
 * tail; shorter lists are not padded, so lengths may still differ.
 */
#include "sequencer/SeqLoad.h"

namespace orvl::seq_load_detail {

void clampTracks(SequenceFile& file) {
    constexpr std::size_t kMax = kMaxTracks;
    if (file.sequence.tracks.size() > kMax)
        file.sequence.tracks.resize(kMax);
    if (file.trackPrograms.size() > kMax)
        file.trackPrograms.resize(kMax);
    if (file.trackPads.size() > kMax)
        file.trackPads.resize(kMax);
    if (file.trackDrums.size() > kMax)
        file.trackDrums.resize(kMax);
    if (file.trackChannels.size() > kMax)
        file.trackChannels.resize(kMax);
}

}  // namespace orvl::seq_load_detail
