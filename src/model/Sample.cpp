/*
 * Turns the slice, trim and loop points of samples and layers into frame ranges to play, moves
 * slice borders within their limits, and maps positions across an audio edit. sliceRegion builds
 * on Sample::slice and clips the result to the audio, and layerRegion chooses between the layer's
 * own points, a slice and the sample's trim. Ranges may be empty, but their end is not below their
 * start.
 */
#include "model/Sample.h"

#include <algorithm>
#include <cmath>

namespace orvl {

namespace {

// A chopEnd of 0 or one past the audio gives way to the audio's length.
std::uint64_t endCap(Sample const& s, std::uint64_t frames) {
    return (s.chopEnd != 0 && s.chopEnd <= frames) ? s.chopEnd : frames;
}

}  // namespace

// With slices at 0 and 100, chopEnd 180 and 200 frames, Lock gives (0, 100) and (100, 180), while
// Thru gives (0, 180) for slice 0. The start is returned as stored, even past the audio;
// sliceRegion clips it.
std::pair<std::uint64_t, std::uint64_t> Sample::slice(int n, std::uint64_t frames, SliceLink link) const {
    if (n < 0 || static_cast<std::size_t>(n) >= slices.size())
        return {0, 0};
    std::uint64_t const start = slices[n];
    std::uint64_t const cap = endCap(*this, frames);
    if (link == SliceLink::Thru)
        return {start, std::max(start, cap)};
    // An explicit end that is absent or not above the start falls through to the Lock rule below.
    if (link == SliceLink::Unlock && static_cast<std::size_t>(n) < sliceEnds.size() && sliceEnds[n] > start)
        return {start, std::min(sliceEnds[n], std::max(start, frames))};
    if (static_cast<std::size_t>(n) + 1 < slices.size())
        return {start, std::min(std::max(slices[n + 1], start), std::max(start, frames))};
    return {start, std::max(start, cap)};
}

PlayRegion sliceRegion(Sample const& sample, int n, std::uint64_t frames) {
    if (n < 0 || static_cast<std::size_t>(n) >= sample.slices.size())
        return {};
    auto const [s, e] = sample.slice(n, frames, sample.sliceLink);
    PlayRegion r;
    r.start = std::min(frames, s);
    std::uint64_t const clampedEnd = std::min(frames, e);
    r.end = std::max(r.start, clampedEnd);
    std::uint64_t loop = r.start;
    if (static_cast<std::size_t>(n) < sample.sliceLoops.size()) {
        SliceLoop const& sl = sample.sliceLoops[n];
        loop = std::max(sl.at, r.start);
        r.loopMode = sl.lm;
        r.shape = sl.shape;
    }
    // The loop point stays at least one frame before the end: in a region of 100 to 180, a point
    // at 500 becomes 179. An empty region is handled first, so that an end of 0 can't wrap below
    // zero.
    r.loopStart = r.start >= clampedEnd ? r.start : std::min(clampedEnd - 1, loop);
    return r;
}

PlayRegion layerRegion(Layer const& layer, Sample const* sample, std::uint64_t frames) {
    std::uint64_t startField = 0, endField = 0, loopField = 0;
    PlayRegion r;
    // Tested before the null check, since a layer with its own points needs no sample. Any other
    // number that names no existing slice ends up at the sample's trim.
    if (layer.sliceN == -2) {
        startField = layer.sliceStart;
        endField = layer.sliceEnd;
        loopField = layer.sliceLoopStart;
        r.loopMode = layer.lm;
        r.shape = layer.shape;
    } else if (!sample) {
        r.end = frames;
        return r;
    } else if (layer.sliceN >= 0 && static_cast<std::size_t>(layer.sliceN) < sample->slices.size()) {
        return sliceRegion(*sample, layer.sliceN, frames);
    } else {
        startField = sample->start;
        endField = sample->end;
        loopField = sample->loopAt;
        r.loopMode = sample->lm;
        r.shape = sample->shape;
    }
    // The end is settled first because the start is clipped to it, and the loop point then to
    // both.
    r.end = endField == 0 ? frames : std::min(endField, frames);
    r.start = std::min(startField, r.end);
    r.loopStart = std::min(std::max(loopField, r.start), r.end > r.start ? r.end - 1 : r.start);
    return r;
}

void setSliceEnd(Sample& sample, int n, std::uint64_t end, std::uint64_t frames) {
    if (n < 0 || static_cast<std::size_t>(n) >= sample.slices.size())
        return;
    std::uint64_t const lo = sample.slices[n] + 1;
    // The padding zeros can't be above any start, so slice() reads them as ends that are not set.
    if (sample.sliceEnds.size() < sample.slices.size())
        sample.sliceEnds.resize(sample.slices.size(), 0);
    // With a start of 100 and 200 frames, an end of 50 becomes 101 and one of 500 becomes 200. The
    // slice keeps at least one frame even when it starts at or past the end of the audio.
    sample.sliceEnds[n] = std::min(std::max(end, lo), std::max(frames, lo));
}

void moveSliceStart(Sample& sample, int n, std::uint64_t start, std::uint64_t frames) {
    if (n < 0 || static_cast<std::size_t>(n) >= sample.slices.size())
        return;
    auto& slices = sample.slices;
    std::uint64_t const cur = slices[n];
    // The start may move only between its neighbours: with slices at 0, 100 and 200, the middle
    // one stays within 1 to 199. A neighbour that is not in ascending order sets no bound, and 0
    // or the end cap is used instead.
    std::uint64_t const lo = (n > 0 && slices[n - 1] < cur) ? slices[n - 1] + 1 : 0;
    bool const last = static_cast<std::size_t>(n) + 1 == slices.size();
    std::uint64_t const limit = (!last && cur < slices[n + 1]) ? slices[n + 1] : endCap(sample, frames);
    std::uint64_t const hi = std::max(limit == 0 ? 0 : limit - 1, lo);
    slices[n] = std::min(std::max(start, lo), hi);
    // The chop becomes manual even if the clamped start equals the old one.
    sample.chop = 3;
}

std::uint64_t PointMap::at(std::uint64_t x, bool* kept) const {
    if (kept)
        *kept = true;
    auto const sx = static_cast<std::int64_t>(x);
    if (x < oldFrom) {
        if (shift)
            return static_cast<std::uint64_t>(
                std::max<std::int64_t>(0, sx + static_cast<std::int64_t>(newFrom) - static_cast<std::int64_t>(oldFrom)));
        if (kept)
            *kept = false;
        return newFrom;
    }
    if (x > oldTo) {
        if (shift)
            return static_cast<std::uint64_t>(
                std::max<std::int64_t>(0, sx + static_cast<std::int64_t>(newTo) - static_cast<std::int64_t>(oldTo)));
        if (kept)
            *kept = false;
        return newTo;
    }
    // Matters when audio is inserted at a point, where oldFrom equals oldTo: with 100 to 100
    // replaced by 100 to 150, position 100 moves to 150, in step with 101 moving to 151.
    if (x == oldTo && shift)
        return newTo;
    // Positions inside are scaled in proportion: when 100 to 200 becomes 100 to 150, 150 maps to
    // 125. The span is signed, so a newTo below newFrom mirrors the positions.
    if (oldFrom < oldTo) {
        double const span = static_cast<double>(newTo) - static_cast<double>(newFrom);
        double const scaled = span * static_cast<double>(x - oldFrom) / static_cast<double>(oldTo - oldFrom);
        auto const moved = static_cast<std::int64_t>(newFrom) + static_cast<std::int64_t>(std::round(scaled));
        return static_cast<std::uint64_t>(std::max<std::int64_t>(0, moved));
    }
    return newFrom;
}

}  // namespace orvl
