/*
 * Works out where a sample is sliced and keeps its points in place when its audio is remapped.
 * computeSlices() builds the starts by count, by beats or from jumps in level, and leaves
 * hand-made tables (chop 3) alone apart from their size. The SampleEditNav methods choose when to
 * call it, follow it with snapChop() and then renew the slice selection. In these tables an end of
 * 0 means no end of its own, and sliceEnds and sliceLoops go by slice number but may be shorter
 * than slices or empty.
 */
#include "screens/sample/SliceCompute.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "files/Wav.h"
#include "screens/sample/SampleEditNav.h"

namespace orvl {

namespace {

// One level per block of 256 frames: the root of the mean square of the mono mix.
std::vector<float> envelope(SampleAudio const& audio, std::uint64_t start, std::uint64_t end) {
    std::vector<float> env;
    std::size_t const ch = audio.channels;
    env.reserve(static_cast<std::size_t>((end - start) / kEnvelopeBlock + 1));
    float const* data = audio.data.data();
    // Needs at least one channel; computeSlices() returns before coming here when there are none.
    double const inv = 1.0 / static_cast<double>(ch);
    for (std::uint64_t b = start; b < end; b += kEnvelopeBlock) {
        std::uint64_t const e = std::min(end, b + kEnvelopeBlock);
        // Four sums side by side keep the adds independent; the order is fixed, so every machine agrees.
        double acc[4] = {0.0, 0.0, 0.0, 0.0};
        std::uint64_t f = b;
        auto mono = [&](std::uint64_t frame) {
            float const* p = data + frame * ch;
            if (ch == 2)
                return (static_cast<double>(p[0]) + static_cast<double>(p[1])) * 0.5;
            double m = 0.0;
            for (std::size_t c = 0; c < ch; ++c)
                m += p[c];
            return m * inv;
        };
        for (; f + 4 <= e; f += 4)
            for (int k = 0; k < 4; ++k) {
                double const m = mono(f + static_cast<std::uint64_t>(k));
                acc[k] += m * m;
            }
        // Up to three frames left over from the groups of four go into the first sum.
        for (; f < e; ++f) {
            double const m = mono(f);
            acc[0] += m * m;
        }
        double const sum = (acc[0] + acc[1]) + (acc[2] + acc[3]);
        // Dividing by the real block length keeps a short last block from reading too quiet.
        env.push_back(static_cast<float>(std::sqrt(sum / static_cast<double>(e - b))));
    }
    if (env.empty())
        env.push_back(0.0f);
    return env;
}

std::vector<std::uint64_t> transientStarts(Sample const& s, SampleAudio const& audio, std::uint64_t start,
                                           std::uint64_t end) {
    std::vector<std::uint64_t> out{start};
    // The threshold is relative to the loudest block: -20 dB gives a ratio of 0.1, so with a peak
    // of 0.5 a block needs a level of 0.05.
    float const t = std::clamp(s.chopDb, -60.0f, 0.0f);
    float const ratio = std::pow(10.0f, t / 20.0f);
    std::vector<float> const env = envelope(audio, start, end);
    float peak = 0.0f;
    for (float v : env)
        peak = std::max(peak, v);
    // Silence, or a region of a single block, stays one slice from the start.
    if (peak <= 0.0f || env.size() < 2)
        return out;
    // Slices found this way are at least 40 ms apart, 1764 frames at 44100 Hz. As `last` begins at
    // 0, this also holds for the first one after the region's start.
    std::uint64_t const gap = static_cast<std::uint64_t>(audio.rate) * 40 / 1000;
    std::uint64_t last = 0;
    for (std::size_t i = 1; i < env.size(); ++i) {
        std::uint64_t const p = kEnvelopeBlock * i;
        // A slice begins where a block is loud enough and at least twice the level of the block
        // before: 0.02 to 0.06 passes, 0.05 to 0.06 does not, so a steady loud passage is not cut.
        if (env[i] >= ratio * peak && env[i] >= 2.0f * (env[i - 1] + 1e-9f) && p - last >= gap) {
            out.push_back(start + p);
            last = p;
        }
    }
    return out;
}

}  // namespace

void computeSlices(Sample& s, SampleAudio const& audio, double tempo) {
    std::uint64_t const f = audio.frames();
    std::uint64_t start = std::min(s.start, f);
    // An end of 0, or one at or past the last frame, means the end of the audio.
    std::uint64_t end = s.end > 0 && s.end < f ? s.end : f;
    if (audio.channels == 0) {
        if (s.chop != 3) {
            s.slices.clear();
            s.sliceEnds.clear();
            s.sliceLoops.clear();
            s.chopEnd = 0;
            return;
        }
        // A hand-made table survives missing audio; an empty one gets a single slice at 0 below.
        start = end = 0;
    }
    if (s.chop == 3) {
        if (s.slices.empty()) {
            s.slices = {start};
            s.sliceEnds.clear();
            s.sliceLoops.clear();
            s.chopEnd = start < end && end < f ? end : 0;
            return;
        }
        if (s.slices.size() > kMaxSlices)
            s.slices.resize(kMaxSlices);
        // An empty end table stays empty; a used one is brought to the slice count, with 0 for the
        // new entries. Loops are only shortened.
        if (!s.sliceEnds.empty())
            s.sliceEnds.resize(s.slices.size(), 0);
        if (s.sliceLoops.size() > s.slices.size())
            s.sliceLoops.resize(s.slices.size());
        return;
    }
    s.sliceEnds.clear();
    s.sliceLoops.clear();
    if (end <= start) {
        s.slices.clear();
        s.chopEnd = 0;
        return;
    }
    std::uint64_t const len = end - start;
    std::vector<std::uint64_t> starts;
    if (s.chop == 1) {
        std::uint64_t const n = static_cast<std::uint64_t>(std::clamp(s.chopN, 2, 128));
        // Multiplying before dividing spreads the rounding over the slices: 1000 frames in 3 parts
        // start at 0, 333 and 666.
        for (std::uint64_t i = 0; i < n; ++i)
            starts.push_back(start + (i * len) / n);
    } else if (s.chop == 2) {
        // The sample's own tempo comes first, then the given one, then half a second per beat. At
        // 120 BPM and 48000 Hz one beat is 24000 frames.
        double const beat = s.bpm > 0 ? 60.0 / s.bpm : tempo > 0 ? 60.0 / tempo : 0.5;
        double const step = std::max(s.chopBeats, 1) * beat * static_cast<double>(audio.rate);
        // The position stays a double, so the fraction of a step is not lost at each slice.
        for (double pos = 0.0; pos < static_cast<double>(len) && starts.size() < kMaxSlices; pos += step)
            starts.push_back(start + static_cast<std::uint64_t>(pos));
    } else if (s.chop == 0) {
        starts = transientStarts(s, audio, start, end);
    }
    std::sort(starts.begin(), starts.end());
    // A region shorter than the slice count yields equal starts: 2 frames in 4 parts give 0, 0, 1,
    // 1, which become 0, 1.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    if (starts.size() > kMaxSlices)
        starts.resize(kMaxSlices);
    s.slices = std::move(starts);
    s.chopEnd = end < f ? end : 0;
}

// `a` limits the old positions and `b` the new ones. Start and loop are clamped to both; an end
// that reaches `b` or does not lie after the start becomes 0.
void mapSamplePoints(Sample& s, PointMap const& map, std::uint64_t a, std::uint64_t b) {
    auto at = [&map](std::uint64_t x) { return map.at(x); };
    s.start = std::min(at(std::min(a, s.start)), b);
    if (s.end > 0 && s.end < a) {
        std::uint64_t const e = at(s.end);
        s.end = e >= b || e <= s.start ? 0 : e;
    } else {
        s.end = 0;
    }
    s.loopAt = std::min(b, at(std::min(a, s.loopAt)));
    if (s.chopEnd > 0 && s.chopEnd < a) {
        std::uint64_t const c = at(s.chopEnd);
        s.chopEnd = c >= b ? 0 : c;
    } else {
        s.chopEnd = 0;
    }

    // Slices can fall onto each other only if the mapped range shrinks or the points outside it
    // are dropped.
    bool const merging = !map.shift || (map.newTo - map.newFrom) < (map.oldTo - map.oldFrom);
    std::vector<std::uint64_t> starts, ends;
    std::vector<SliceLoop> loops;
    std::uint64_t lastOld = 0;
    for (std::size_t i = 0; i < s.slices.size(); ++i) {
        std::uint64_t const w = s.slices[i];
        bool const outside = w < map.oldFrom || w > map.oldTo;
        // Without shift, only slices inside the mapped range are kept.
        if (outside && !map.shift)
            continue;
        std::uint64_t h = at(w);
        // A start pushed to the new limit or past it is dropped, except one that stood exactly at
        // `a`, which moves to `b`.
        if (w <= a && h >= b) {
            if (w != a)
                continue;
            h = b;
        }
        if (w <= a && !outside && !map.shift)
            h = std::min(h, b);
        std::uint64_t e = 0;
        if (i < s.sliceEnds.size() && s.sliceEnds[i] != 0) {
            std::uint64_t const old = s.sliceEnds[i];
            e = at(old);
            if (old <= a || !map.shift)
                e = std::min(e, b);
            // Keeps a mapped end from falling before its own start.
            e = std::max(e, h);
        }
        SliceLoop loop = i < s.sliceLoops.size() ? s.sliceLoops[i] : SliceLoop{};
        if (loop.at != 0)
            loop.at = loop.at > a && map.shift ? at(loop.at) : std::min(at(loop.at), b);
        // When two starts meet, the later slice replaces the earlier one with its end and loop, so
        // no slice of zero length is left between them.
        if (merging && !starts.empty() && lastOld < w && starts.back() >= h) {
            starts.back() = h;
            ends.back() = e;
            loops.back() = loop;
        } else {
            starts.push_back(h);
            ends.push_back(e);
            loops.push_back(loop);
        }
        lastOld = w;
    }
    // The new lists have an entry for every slice, but are stored only if the sample had such a
    // table, so an empty one stays empty.
    bool const hadEnds = !s.sliceEnds.empty(), hadLoops = !s.sliceLoops.empty();
    s.slices = std::move(starts);
    if (hadEnds)
        s.sliceEnds = std::move(ends);
    if (hadLoops)
        s.sliceLoops = std::move(loops);
}

// --- the editor's slice tables ------------------------------------------------------------------

void SampleEditNav::ensureSlices() {
    Sample* s = sample();
    std::shared_ptr<SampleAudio const> audio = pool.share(sampleId);
    if (!s || !audio)
        return;
    // The file's points are what the pads play while the sample has no slices,
    // unless they came from our own chunk: those were the sample's, and are gone.
    if (s->slices.empty() && !audio->slicChunk && !audio->fileSliceStarts.empty()) {
        takeWavSlices(*s, *audio);
        // Marks them as hand-made, so a later computeSlices() does not replace the file's points.
        s->chop = 3;
    }
    // An existing table is left as it is unless marked stale; recompute() is the one that rebuilds
    // regardless.
    if (s->slices.empty() || slicesStale) {
        computeSlices(*s, *audio, tempo);
        snapChop(*s);
    }
    slicesStale = false;
    selectSlice(slice);
}

void SampleEditNav::recompute() {
    Sample* s = sample();
    std::shared_ptr<SampleAudio const> audio = pool.share(sampleId);
    if (!s || !audio)
        return;
    computeSlices(*s, *audio, tempo);
    snapChop(*s);
    // std::clamp needs its upper limit not below the lower, so an empty table is handled apart.
    slice = s->slices.empty() ? 0 : std::clamp(slice, 0, static_cast<int>(s->slices.size()) - 1);
    clearGrab();
}

void SampleEditNav::setChopTypeIndex(int index) {
    Sample* s = sample();
    if (!s)
        return;
    int const k = std::clamp(index, 0, 5);
    bool const standard = s->chopN == 4 || s->chopN == 8 || s->chopN == 16 || s->chopN == 32;
    // Choosing the type already in force returns early and leaves the slices untouched. A count
    // such as 6 is not standard, so it passes on to be replaced.
    if (s->chop == 0 && k == 1)
        return;
    if (s->chop == 1 && standard && k == chopTypeIndex(project, sampleId))
        return;
    if ((s->chop == 2 || s->chop == 3) && index <= 0)
        return;
    if (index <= 0) {
        // computeSlices() keeps a filled table for type 3, so the present slices become the start
        // for editing by hand.
        s->chop = 3;
    } else if (k == 1) {
        s->chop = 0;
    } else {
        s->chop = 1;
        // Index 4 gives 4 << 2 = 16 slices.
        s->chopN = 4 << (k - 2);
    }
    // Without audio the type is still stored, but the table is not rebuilt.
    if (std::shared_ptr<SampleAudio const> audio = pool.share(sampleId)) {
        computeSlices(*s, *audio, tempo);
        snapChop(*s);
    }
    selectSlice(slice);
    clearGrab();
}

}  // namespace orvl
