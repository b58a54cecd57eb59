/*
 * Changes the bars and the note times of a sequence. A bar's tick follows from the signatures
 * before it, so edits that lay out bars anew read starts and signatures from the old layout and
 * only then store the new one. Loop ends are judged against the old bar count, which tells whether
 * the loop ran to the end.
 */
#include "sequencer/BarEdits.h"

#include <algorithm>
#include <cmath>

#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

constexpr std::uint64_t kMaxTick = 0xFFFFFFFFu;

std::uint32_t capTick(std::uint64_t t) { return static_cast<std::uint32_t>(std::min(t, kMaxTick)); }

std::uint32_t scaled(std::uint32_t value, double factor) {
    double const x = std::round(static_cast<double>(value) * factor);
    // The negated test sends NaN, as well as zero and negative products, to 0. The upper bound is
    // checked before the cast because a double too large for the integer type has no defined
    // conversion.
    if (!(x > 0))
        return 0;
    return x >= static_cast<double>(kMaxTick) ? 0xFFFFFFFFu : static_cast<std::uint32_t>(x);
}

}  // namespace

void setSequenceBars(Sequence& s, int n) {
    unsigned const oldBars = s.bars;
    unsigned const bars = static_cast<unsigned>(std::clamp(n, 1, kMaxBars));
    s.bars = static_cast<std::uint16_t>(bars);
    std::erase_if(s.tsig, [bars](SigChange const& c) { return c.bar >= bars; });
    // From 8 bars with loop 4..8, growing to 16 gives loop 4..16. Shrinking to 4 gives an end of
    // 4, and since start 4 is no longer below it, the start falls back to 0.
    if (s.loopEnd >= oldBars || s.loopEnd > bars)
        s.loopEnd = bars;
    if (s.loopStart >= s.loopEnd)
        s.loopStart = 0;
}

void scaleSequenceEvents(Sequence& s, double factor) {
    for (Track& t : s.tracks) {
        for (NoteEvent& n : t.events) {
            n.t = scaled(n.t, factor);
            // A length of 0 stays 0, while a length of 1 at factor 0.25 rounds to 0 and is raised
            // back to 1.
            if (n.d != 0)
                n.d = std::max<std::uint32_t>(1, scaled(n.d, factor));
        }
    }
}

bool doubleSequence(Sequence& s) {
    if (s.bars > 499)
        return false;
    std::uint32_t const end = barStart(s, s.bars);
    for (Track& t : s.tracks) {
        std::size_t const count = t.events.size();
        t.events.reserve(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            if (t.events[i].t >= end)
                continue;
            NoteEvent copy = t.events[i];  // shares the kept record
            copy.t += end;
            t.events.push_back(std::move(copy));
        }
    }
    std::vector<TimeSignature> sigs = barSigs(s);
    std::size_t const n = sigs.size();
    sigs.reserve(n * 2);
    for (std::size_t i = 0; i < n; ++i)
        sigs.push_back(sigs[i]);
    setSequenceBars(s, 2 * s.bars);
    setBarSigs(s, sigs);
    return true;
}

namespace seqedit {

namespace detail {

void shiftEventsFrom(Sequence& s, std::uint32_t from, std::uint64_t shift) {
    auto move = [from, shift](auto& list) {
        for (auto& e : list)
            if (e.t >= from)
                e.t = capTick(e.t + shift);
    };
    for (Track& t : s.tracks) {
        move(t.events);
        move(t.automation);
    }
    move(s.tempo);
    move(s.seqAuto);
}

// In 8 bars with loop 2..4, two bars inserted at 2 give loop 4..6, and inserted at 4 they leave it
// at 2..4. A loop 2..8 with the insert at 8 becomes 2..10.
void moveLoopForInsert(Sequence& s, std::uint32_t at, std::uint32_t count, std::uint32_t oldBars) {
    // Bars inserted at bar 0 in front of a loop from bar 0 join the loop.
    if (s.loopStart != 0 && at <= s.loopStart)
        s.loopStart += count;
    // Bars inserted exactly at a loop end inside the sequence come after the
    // loop; a loop that ran to the end keeps running to the end.
    if (!(at >= s.loopEnd && s.loopEnd < oldBars))
        s.loopEnd += count;
}

}  // namespace detail

bool insertBars(Sequence& s, int at, int count, TimeSignature const* signature) {
    if (count < 1 || static_cast<int>(s.bars) + count > kMaxBars)
        return false;
    unsigned const pos = static_cast<unsigned>(std::clamp(at, 0, static_cast<int>(s.bars)));
    TimeSignature const sig = signature ? *signature : sigAt(s, pos > 0 ? pos - 1 : 0);
    std::uint32_t const h = barStart(s, pos);
    std::uint64_t const shift = static_cast<std::uint64_t>(count) * barTicks(sig);
    detail::shiftEventsFrom(s, h, shift);
    std::vector<TimeSignature> sigs = barSigs(s);
    sigs.insert(sigs.begin() + pos, static_cast<std::size_t>(count), sig);
    // s.bars is still the old count here, which the helper needs to recognise a loop that ran to
    // the end.
    detail::moveLoopForInsert(s, pos, static_cast<std::uint32_t>(count), s.bars);
    s.bars = static_cast<std::uint16_t>(s.bars + count);
    setBarSigs(s, sigs);
    return true;
}

bool changeTimeSig(Sequence& s, int a, int b, TimeSignature signature) {
    int const lo = std::max(std::min(a, b), 0);
    int const hi = std::min(std::max(a, b), static_cast<int>(s.bars) - 1);
    if (hi < lo || signature.num == 0 || signature.den == 0)
        return false;
    // Only the bar layout is needed from the old sequence.
    Sequence old;
    old.bars = s.bars;
    old.num = s.num;
    old.den = s.den;
    old.tsig = s.tsig;
    std::vector<TimeSignature> sigs = barSigs(s);
    for (int i = lo; i <= hi; ++i)
        sigs[static_cast<std::size_t>(i)] = signature;
    // Must come before replace runs, which takes offsets from `old` but new bar starts and lengths
    // from s.
    setBarSigs(s, sigs);

    auto replace = [&](auto& list) {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::uint32_t const t = list[i].t;
            unsigned const bar = barAt(old, t);
            std::uint32_t const offset = t - barStart(old, bar);
            // With bars of 400 ticks and bar 1 cut to 300, an event at 700 has offset 300 and is
            // dropped, one at 699 stays, and one at 810 in bar 2 keeps its offset of 10 and moves
            // to 710.
            if (offset >= barTicks(sigAt(s, bar)) && bar < s.bars)
                continue;  // past the new end of its bar
            if (kept != i)
                list[kept] = std::move(list[i]);
            list[kept].t = capTick(static_cast<std::uint64_t>(barStart(s, bar)) + offset);
            ++kept;
        }
        list.resize(kept);
    };
    for (Track& t : s.tracks) {
        replace(t.events);
        replace(t.automation);
    }
    replace(s.tempo);
    replace(s.seqAuto);
    return true;
}

}  // namespace seqedit
}  // namespace orvl
