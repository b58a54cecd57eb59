/*
 * Turns one loop of the project into overlay rows and writes the edited rows back. Both open and
 * apply go through resolve, which finds the loop's fields and its playing region from the ids and
 * indices in a LoopTarget. The pointers it returns are not kept between the two calls, so the
 * project may change while the window is up. open works out the crossfade limit and stores it in
 * the Window with the starting tail indices; apply needs that same Window to know the limit and
 * which tail rows moved. A null loopMode is the sign that there is nothing to edit.
 */
#include "screens/sample/LoopWindow.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "screens/ActionsScreen.h"

namespace orvl::loopwin {

namespace {

// isLoopWindow knows the window by this prefix alone, and open copies the title from the target
// unchanged, so whoever fills LoopTarget::title has to begin it with exactly these bytes (the dot
// is UTF-8).
constexpr char const* kTitlePrefix = "Loop \xC2\xB7 ";

bool shownWhileOn(OverlayModel const& m, char const* key) { return m.listIndex(key) != 0; }

}  // namespace

// A square curve, finer at the short end: index 1 gives 4 ms, 50 gives 1253 ms and 100 gives 5000
// ms.
std::string tailText(int i) {
    double const t = i / 100.0;
    return std::to_string(std::lround(t * t * 4996 + 4)) + " ms";
}

// The same curve over a shorter range: index 0 gives 4 ms, 50 gives 253 ms and 100 gives 1000 ms.
std::string tailStartText(int i) {
    double const t = i / 100.0;
    return std::to_string(std::lround(t * t * 996 + 4)) + " ms";
}

LoopRefs resolve(Project& project, AudioPool const& pool, LoopTarget const& target) {
    LoopRefs r;
    // Pad and layer are filled in whatever the kind, so a whole-sample or slice target that names
    // a program, pad and layer also gets the layer mode row in open.
    if (target.programId != 0)
        if (Program* p = project.findProgram(target.programId); p && target.pad >= 0) {
            Pad* pad = nullptr;
            if (p->type == ProgramType::Keygroup) {
                if (static_cast<std::size_t>(target.pad) < p->keygroups.size())
                    pad = &p->keygroups[static_cast<std::size_t>(target.pad)];
            } else if (target.pad < Program::kPads) {
                pad = &p->pads[static_cast<std::size_t>(target.pad)];
            }
            if (pad && target.layer >= 0 && static_cast<std::size_t>(target.layer) < pad->layers.size()) {
                r.pad = pad;
                r.layer = &pad->layers[static_cast<std::size_t>(target.layer)];
            }
        }
    // The audio in the pool decides the length; the count stored in the sample is used only when
    // the pool has none for the id.
    auto framesOf = [&](Sample const* s, std::uint32_t id) {
        if (pool.get(id))
            return pool.frames(id);
        return s ? s->frames : std::uint64_t{0};
    };
    if (target.kind == 1) {
        if (!r.layer)
            return {};
        Layer& l = *r.layer;
        r.sample = project.findSample(l.sample);
        std::uint64_t const f = framesOf(r.sample, l.sample);
        r.loopPoint = &l.sliceLoopStart;
        r.loopMode = &l.lm;
        r.settings = &l.shape;
        // An end of 0 or past the audio means the end of the audio, and the start is pulled down
        // to it: with 1000 frames, start 1200 and end 0 give the empty region 1000..1000, not a
        // reversed one.
        r.regionEnd = l.sliceEnd > 0 && l.sliceEnd < f ? l.sliceEnd : f;
        r.regionStart = std::min(l.sliceStart, r.regionEnd);
        return r;
    }
    Sample* s = project.findSample(target.sampleId);
    if (!s)
        return {};
    std::uint64_t const f = framesOf(s, target.sampleId);
    r.sample = s;
    if (target.kind == 0) {
        r.loopPoint = &s->loopAt;
        r.loopMode = &s->lm;
        r.settings = &s->shape;
        r.regionEnd = s->end > 0 && s->end < f ? s->end : f;
        r.regionStart = std::min(s->start, r.regionEnd);
        return r;
    }
    if (target.kind != 2 || target.slice < 0 || static_cast<std::size_t>(target.slice) >= s->slices.size())
        return {};
    // Grown before the reference below is taken, since a resize can move the records. The project
    // keeps the added records even if the window is cancelled.
    if (s->sliceLoops.size() < s->slices.size())
        s->sliceLoops.resize(s->slices.size());
    SliceLoop& loop = s->sliceLoops[static_cast<std::size_t>(target.slice)];
    r.loopPoint = &loop.at;
    r.loopMode = &loop.lm;
    r.settings = &loop.shape;
    PlayRegion const region = sliceRegion(*s, target.slice, f);
    r.regionStart = region.start;
    r.regionEnd = region.end;
    return r;
}

std::optional<Window> open(Project& project, AudioPool const& pool, LoopTarget const& target, bool loopLock) {
    LoopRefs const r = resolve(project, pool, target);
    if (!r.loopMode)
        return std::nullopt;
    Window w;
    w.target = target;
    w.layerKind = target.kind == 1;
    std::uint64_t const s = r.regionStart, e = r.regionEnd;
    std::uint64_t room = 0;
    // The fade has to fit both before the loop point and between it and the region's end: region
    // 0..1000 with the point at 600 leaves room 400, so the limit is 399. An empty region is
    // skipped because e - 1 would fall below s and break the clamp.
    if (s < e) {
        std::uint64_t const l = std::clamp(*r.loopPoint, s, e - 1);
        room = std::min(l, e - l);
    }
    std::uint64_t const m = room > 1 ? room - 1 : 0;
    w.maxCrossfade = static_cast<int>(std::min<std::uint64_t>(m, INT_MAX));

    OverlayModel& model = w.model;
    model.title = target.title;
    model.softKeys = {"CANCEL", "", "DO IT"};
    model.fields.push_back(listRow("mode", "Mode", {"Off", "Fwd", "Alt", "Rev"}, *r.loopMode));
    // Row 0 means no override (lov false), so a stored mode sits one row further down: llm 1
    // selects row 2, Fwd.
    if (r.layer)
        model.fields.push_back(listRow("lmode", "Layer Mode", {"Region", "Off", "Fwd", "Alt", "Rev"},
                                       r.layer->lov ? r.layer->llm + 1 : 0));
    bool const lock = w.layerKind ? r.pad->loopLock : loopLock;
    model.fields.push_back(listRow("lock", "Loop Lock", {"Off", "On"}, lock ? 1 : 0));
    model.fields.push_back(listRow("xf", "X-Fade", {"Off", "On"}, r.settings->xf != 0 && room > 1 ? 1 : 0));
    OverlayField len;
    len.key = "len";
    len.label = "Length";
    len.kind = OverlayField::Kind::number;
    len.min = 1;
    len.max = w.maxCrossfade > 1 ? w.maxCrossfade : 1;
    // About a hundredth of the range per step: a limit of 50000 moves by 500, one below 200 by
    // single frames.
    len.step = w.maxCrossfade < 200 ? 1 : w.maxCrossfade / 100;
    len.value = static_cast<int>(std::min<std::int64_t>(len.max, std::max<std::int64_t>(1, r.settings->xf)));
    len.shownWhen = [](OverlayModel const& mm) { return shownWhileOn(mm, "xf"); };
    w.len = len.value;
    model.fields.push_back(len);
    OverlayField type = listRow("type", "Type", {"S-Curve", "Linear"}, r.settings->xft != 0 ? 1 : 0);
    type.shownWhen = len.shownWhen;
    model.fields.push_back(type);
    std::vector<std::string> tails{"Off"};
    for (int i = 1; i <= 100; ++i)
        tails.push_back(tailText(i));
    OverlayField tail = listRow("tail", "Tail", std::move(tails), static_cast<int>(std::lroundf(r.settings->tl * 100)));
    w.tail = tail.index;
    model.fields.push_back(tail);
    std::vector<std::string> starts;
    for (int i = 0; i <= 100; ++i)
        starts.push_back(tailStartText(i));
    OverlayField tailStart =
        listRow("tstart", "Tail Start", std::move(starts), static_cast<int>(std::lroundf(r.settings->ts * 100)));
    tailStart.shownWhen = [](OverlayModel const& mm) { return shownWhileOn(mm, "tail"); };
    w.tailStart = tailStart.index;
    model.fields.push_back(tailStart);
    model.setFocusFirst();
    return w;
}

bool apply(Project& project, AudioPool const& pool, Window const& w, OverlayModel const& m, bool& loopLock) {
    LoopRefs const r = resolve(project, pool, w.target);
    if (!r.loopMode)
        return false;
    *r.loopMode = static_cast<LoopMode>(std::clamp(m.listIndex("mode"), 0, 3));
    // The row is missing when open found no layer; a layer that has turned up since then keeps its
    // mode.
    bool const hasLayerRow = std::any_of(m.fields.begin(), m.fields.end(),
                                         [](OverlayField const& f) { return f.key == "lmode"; });
    if (r.layer && hasLayerRow) {
        int const i = m.listIndex("lmode");
        r.layer->lov = i > 0;
        if (i > 0)
            r.layer->llm = static_cast<LoopMode>(std::min(i - 1, 3));
    }
    bool const lock = m.listIndex("lock") == 1;
    bool changed = false;
    if (w.layerKind) {
        if (r.pad)
            r.pad->loopLock = lock;
    } else if (lock != loopLock) {
        loopLock = lock;
        changed = true;
    }
    // Off is stored as length 0, so switching the fade off forgets its length.
    r.settings->xf = m.listIndex("xf") == 1 && w.maxCrossfade > 0 ? m.intValue("len") : 0;
    r.settings->xft = m.listIndex("type") != 0 ? 1 : 0;
    // Only a moved row is written, because the index is rounded: a stored 0.333 shows as index 33
    // and would otherwise come back as 0.33.
    if (int const t = m.listIndex("tail"); t != w.tail)
        r.settings->tl = t / 100.0f;
    if (int const t = m.listIndex("tstart"); t != w.tailStart)
        r.settings->ts = t / 100.0f;
    return changed;
}

bool isLoopWindow(OverlayModel const& model) { return model.title.rfind(kTitlePrefix, 0) == 0; }

}  // namespace orvl::loopwin
