/*
 * Edits a sequence's tempo changes, notes and time signatures, and turns bar numbers into ticks.
 * Signature changes are stored sparsely, with the sequence's own num and den covering the bars
 * before the first one. The readers walk them once from the front, so they rely on the ascending
 * order that clampToRange and setBarSigs establish.
 */
#include "model/Sequence.h"

#include <algorithm>

namespace orvl {

void Sequence::setTempoChange(std::uint32_t tick, double newBpm) {
    auto it = std::lower_bound(tempo.begin(), tempo.end(), tick,
                               [](TempoChange const& c, std::uint32_t t) { return c.t < t; });
    if (it != tempo.end() && it->t == tick) {
        it->bpm = newBpm;
        it->stock = SharedText();
        return;
    }
    tempo.insert(it, TempoChange{tick, newBpm, SharedText()});
}

void Sequence::clampToRange() {
    // Comes first because the signature filter and the loop limits below use the corrected count.
    bars = static_cast<std::uint16_t>(std::clamp<int>(bars, 1, kMaxBars));
    auto fixSig = [](std::uint8_t& n, std::uint8_t& d) {
        if (n == 0)
            n = 4;
        if (d == 0)
            d = 4;
        else if (d > 64)
            d = 64;
    };
    fixSig(num, den);
    for (SigChange& c : tsig)
        fixSig(c.num, c.den);
    // Sorting brings changes for the same bar together, which unique needs; being stable, it lets
    // the one listed first win.
    std::stable_sort(tsig.begin(), tsig.end(), [](SigChange const& a, SigChange const& b) { return a.bar < b.bar; });
    std::erase_if(tsig, [this](SigChange const& c) { return c.bar == 0 || c.bar >= bars; });
    tsig.erase(std::unique(tsig.begin(), tsig.end(), [](SigChange const& a, SigChange const& b) { return a.bar == b.bar; }),
               tsig.end());
    if (loopEnd == 0)
        loopEnd = 1;
    loopEnd = std::min<std::uint32_t>(loopEnd, bars);
    // loopEnd is at least 1 here, so the subtraction cannot wrap; with 4 bars, a loop of 7 to 9
    // becomes 3 to 4.
    loopStart = std::min(loopStart, loopEnd - 1);
}

void putNote(Track& track, NoteEvent const& note) {
    NoteEvent placed = note;  // the note may be one of the track's own
    erase_if(track.events, [&](NoteEvent const& e) { return e.t == placed.t && e.n == placed.n; });
    track.events.push_back(std::move(placed));
}

std::uint32_t barStart(Sequence const& s, unsigned bar) {
    std::uint64_t sum = 0;
    std::uint64_t p = 0;
    std::uint32_t len = barTicks(s.num, s.den);
    for (SigChange const& c : s.tsig) {
        if (c.bar >= bar)
            break;
        // Adds the stretch before this change at the old bar length: 4/4 with 3/4 from bar 2 puts
        // bar 4 at 2 * 3840 + 2 * 2880 = 13440.
        sum += (c.bar - p) * len;
        len = barTicks(c.num, c.den);
        p = c.bar;
    }
    sum += (bar - p) * len;
    return sum > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sum);
}

TimeSignature sigAt(Sequence const& s, unsigned bar) {
    TimeSignature sig{s.num, s.den};
    for (SigChange const& c : s.tsig) {
        // A change at the bar itself counts here, unlike in barStart, where it cannot affect the
        // ticks before that bar.
        if (c.bar > bar)
            break;
        sig = {c.num, c.den};
    }
    return sig;
}

std::vector<TimeSignature> barSigs(Sequence const& s) {
    std::vector<TimeSignature> sigs;
    sigs.reserve(s.bars);
    TimeSignature cur{s.num, s.den};
    std::size_t next = 0;
    for (unsigned i = 0; i < s.bars; ++i) {
        while (next < s.tsig.size() && s.tsig[next].bar <= i) {
            cur = {s.tsig[next].num, s.tsig[next].den};
            ++next;
        }
        sigs.push_back(cur);
    }
    return sigs;
}

void setBarSigs(Sequence& s, std::vector<TimeSignature> const& sigs) {
    s.tsig.clear();
    if (sigs.empty())
        return;
    s.num = sigs[0].num;
    s.den = sigs[0].den;
    TimeSignature last = sigs[0];
    for (std::size_t i = 1; i < sigs.size(); ++i) {
        if (sigs[i] != last) {
            // The signatures 4/4, 4/4, 3/4, 3/4 store one change, at bar 2.
            s.tsig.push_back({static_cast<std::uint32_t>(i), sigs[i].num, sigs[i].den});
            last = sigs[i];
        }
    }
}

}  // namespace orvl
