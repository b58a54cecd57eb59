/*
 * Turns a Sample into JSON text and reads it back. writeSample does the writing, and sampleToJson
 * runs it to get a library tree, so text and tree carry the same keys. sampleFromJson fetches
 * members by name and then settles what depends on several fields at once: chopEnd, the lengths of
 * the slice tables and the start point. Those last steps need the plain fields and the lists read
 * first.
 */
#include "files/ProjectJsonSamples.h"

#include <algorithm>

#include "files/ProjectJsonFields.h"
#include "files/ProjectJsonLimits.h"
#include "files/ProjectJsonPads.h"
#include "files/ProjectJsonRead.h"
#include "files/ProjectJsonText.h"

namespace orvl {

using namespace jsonread;

namespace {

bool isDefault(SliceLoop const& l) { return l == SliceLoop{}; }

// A list of frame positions; the value must be an array of numbers.
void readFrames(Json const& list, SharedList<std::uint64_t>& out, std::size_t limit) {
    if (!list.isArray())
        kindError(list, "array");
    out.reserve(std::min(list.size(), limit));
    for (Json const& v : list) {
        // Elements past the limit are still converted before being dropped, so the kind check
        // covers the whole list.
        std::uint64_t const frame = number<std::uint64_t>(v, 0);
        if (out.size() < limit)
            out.push_back(frame);
    }
}

}  // namespace

void writeSample(JsonText& w, Sample const& s) {
    w.beginObject().member("bpm", s.bpm).member("ch", s.ch).member("chop", s.chop).member("chopBeats", s.chopBeats);
    w.member("chopDb", s.chopDb).member("chopEnd", s.chopEnd).member("chopN", s.chopN).member("end", s.end);
    w.member("file", s.file).member("frames", s.frames).member("id", s.id).member("key", s.key).member("lm", s.lm);
    // "loop" repeats lm as a yes or no. The reader turns to it only when "lm" is absent, so lm 2
    // survives a round trip, while a lone "loop": true reads as lm 1.
    w.member("loop", s.lm != 0).member("loopAt", s.loopAt).member("name", s.name).member("rate", s.rate);
    w.member("root", s.root).key("sliceEnds").array(s.sliceEnds);
    w.member("sliceLink", static_cast<int>(s.sliceLink));
    // Loops match slices by position: one that differs from the default brings out the whole list,
    // defaults included, since skipping entries would shift the rest.
    if (std::any_of(s.sliceLoops.begin(), s.sliceLoops.end(), [](SliceLoop const& l) { return !isDefault(l); })) {
        w.key("sliceLoops").beginArray();
        for (SliceLoop const& l : s.sliceLoops) {
            w.beginObject().member("at", l.at).member("lm", l.lm);
            writeLoopTail(w, l.shape);  // the loop keys sort last
            w.endObject();
        }
        w.endArray();
    }
    // Keys sort by byte and capitals come before small letters, so "sliceLoops" precedes "slices".
    w.key("slices").array(s.slices);
    w.member("start", s.start);
    writeLoopTail(w, s.shape);
    w.endObject();
}

nlohmann::json sampleToJson(Sample const& s) {
    return jsonOf([&](JsonText& w) { writeSample(w, s); });
}

Sample sampleFromJson(Json const& o) {
    Sample s;
    s.id = getU32(o, "id", 0);
    s.name = getString(o, "name", "");
    s.file = getString(o, "file", "");
    s.rate = read(o, "rate", Sample::kRate);
    s.ch = read(o, "ch", Sample::kCh);
    // Rates and channel counts divide frame counts and times elsewhere.
    if (s.rate == 0)
        s.rate = Sample::kRate.def;
    if (s.ch == 0)
        s.ch = Sample::kCh.def;
    s.frames = getU64(o, "frames", 0);
    s.root = read(o, "root", Sample::kRoot);
    s.bpm = read(o, "bpm", Sample::kBpm);
    s.key = read(o, "key", Sample::kKey);
    s.start = getU64(o, "start", 0);
    s.end = getU64(o, "end", 0);
    s.loopAt = getU64(o, "loopAt", 0);
    if (find(o, "lm"))
        s.lm = read(o, "lm", Layer::kLm);
    else
        s.lm = getBool(o, "loop", false) ? 1 : 0;
    s.shape = loopTailFromJson(o);

    if (Json const* loops = find(o, "sliceLoops"); loops && loops->isArray()) {
        s.sliceLoops.reserve(loops->size());
        for (Json const& e : *loops) {
            SliceLoop l;
            // An entry that is not an object still takes its place as a default loop, which keeps
            // later loops on their slices.
            if (e.isObject()) {
                l.at = getU64(e, "at", 0);
                l.lm = read(e, "lm", Layer::kLm);
                l.shape = loopTailFromJson(e);
            }
            s.sliceLoops.push_back(l);
        }
    }

    s.chop = read(o, "chop", Sample::kChop);
    s.chopDb = read(o, "chopDb", Sample::kChopDb);
    s.chopN = read(o, "chopN", Sample::kChopN);
    s.chopBeats = read(o, "chopBeats", Sample::kChopBeats);
    auto const maxSlices = static_cast<std::size_t>(doclimits::kSlicesPerSample);
    if (Json const* slices = find(o, "slices"))
        readFrames(*slices, s.slices, maxSlices);
    s.sliceLink = static_cast<Sample::SliceLink>(std::clamp(getIntSaturated(o, "sliceLink", 0), 0, 2));
    if (Json const* ends = find(o, "sliceEnds"))
        readFrames(*ends, s.sliceEnds, maxSlices);

    // Without a stored "chopEnd", a sample with slices takes its end point and one without takes
    // 0.
    if (find(o, "chopEnd"))
        s.chopEnd = getU64(o, "chopEnd", 0);
    else
        s.chopEnd = s.slices.empty() ? 0 : s.end;
    // Three slices with one end gain two zeros, and surplus ends are cut; an empty list stays
    // empty.
    if (!s.sliceEnds.empty())
        s.sliceEnds.resize(s.slices.size(), 0);
    if (s.sliceLoops.size() > s.slices.size())
        s.sliceLoops.resize(s.slices.size());
    // An end of 0 is exempt from this test. Start 500 with end 400 becomes start 0.
    if (s.end != 0 && s.start >= s.end)
        s.start = 0;
    return s;
}

}  // namespace orvl
