/*
 * Picks the slot for a new layer and ends sounding voices early. The limit, group and program
 * functions only select voices; choke then marks each one, either starting its fade or leaving a
 * frame at which Voice::blockEvents starts it. A marked voice stays active while it fades but no
 * longer counts as live.
 */
#include "engine/VoiceManager.h"

#include <algorithm>

#include "engine/dsp/VoicePool.h"
#include "model/Program.h"

namespace orvl {

VoiceManager::VoiceManager(std::vector<Voice>& voices, std::uint32_t const& eventFrame)
    : voices_(voices), eventFrame_(eventFrame) {
    // limitPolyphony collects at most one serial per voice, so its push_back never allocates while
    // the voice count stays the same.
    scratch_.reserve(voices.size());
}

int VoiceManager::chooseSlot() const noexcept {
    // Layers of one note share a serial: the lower index breaks the tie.
    auto const serialOf = [](Voice const& v) { return v.serial; };
    auto const dying = [](Voice const& v) {
        return v.ampEnv.stage == AmpEnv::Release || v.fadeLeft >= 0 || v.chokeAt >= 0 || v.releaseAt >= 0;
    };
    return chooseVoice(
               voices_.data(), static_cast<int>(voices_.size()), [](Voice const&) { return false; },
               [](Voice const& v) { return !v.active; }, Lowest{dying, serialOf},
               Lowest{[](Voice const&) { return true; }, serialOf})
        .index;
}

// The earlier of two pending chokes wins: with one at frame 100, a new one at 40 replaces it and
// one at 150 does not. A fade already running is not restarted.
void VoiceManager::choke(Voice& v) const noexcept {
    auto const at = static_cast<std::int32_t>(eventFrame_);
    if (at == 0) {
        v.chokeAt = -1;
        if (v.fadeLeft < 0) {
            v.fadeLeft = static_cast<std::int32_t>(kChokeFrames);
            v.fadeLen = static_cast<std::int32_t>(kChokeFrames);
        }
    } else if (v.fadeLeft < 0 && (v.chokeAt < 0 || at < v.chokeAt)) {
        v.chokeAt = at;
        v.chokeLen = kChokeFrames;
    }
}

void VoiceManager::limitPolyphony(std::uint32_t owner, std::uint32_t programId, int limit, bool sameNote,
                                  unsigned short note, std::uint16_t tag) noexcept {
    auto const matches = [&](Voice const& v) {
        return v.owner == owner && v.programId == programId && (!sameNote || (v.note == note && v.tag == tag));
    };
    // Each pass chokes one note, whose voices then fail live(), so the loop ends. At limit 4 with
    // four notes sounding, one goes and three stay, which leaves room for the new note.
    for (;;) {
        scratch_.clear();
        for (Voice const& v : voices_)
            if (v.live() && matches(v) && std::find(scratch_.begin(), scratch_.end(), v.serial) == scratch_.end())
                scratch_.push_back(v.serial);
        if (static_cast<int>(scratch_.size()) < limit || scratch_.empty())
            return;
        std::uint64_t const oldest = *std::min_element(scratch_.begin(), scratch_.end());
        // Tests active rather than live, so layers of the oldest note that are already in release
        // get the fade too.
        for (Voice& v : voices_)
            if (v.active && matches(v) && v.serial == oldest)
                choke(v);
    }
}

void VoiceManager::chokeGroups(std::uint32_t owner, std::uint32_t programId, Pad const& pad,
                               unsigned short note) noexcept {
    if (pad.mg != 0)
        for (Voice& v : voices_)
            if (v.active && v.owner == owner && v.programId == programId && v.muteGroup == pad.mg && v.note != note)
                choke(v);
    // Unlike the mute group, the cuts do not spare voices of the note being played.
    for (std::int16_t t : pad.cuts)
        if (t >= 0)
            for (Voice& v : voices_)
                if (v.active && v.owner == owner && v.programId == programId && v.note == t)
                    choke(v);
}

void VoiceManager::chokeProgram(std::uint32_t owner, std::uint32_t programId) noexcept {
    for (Voice& v : voices_)
        if (v.active && v.owner == owner && v.programId == programId)
            choke(v);
}

}  // namespace orvl
