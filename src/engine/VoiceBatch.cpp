/*
 * Renders voices in windows, so that filters of one type can share a pass. In each window beginRun
 * fills one run per voice on the stack, the filters work on those runs in place, and endRun adds
 * them into the output buffers. A voice may appear only once in a window, because every beginRun
 * comes before the first endRun.
 */
#include "engine/VoiceBatch.h"

#include <algorithm>

namespace orvl {

namespace {

// The type every coefficient segment of the run has, or -1 when the run has
// no filter or changes type along it (which its own filterRun handles).
int laneType(VoiceRun const& run) {
    if (run.segments == 0 || run.frames == 0)
        return -1;
    std::uint32_t const type = run.coefs[0].type;
    for (int s = 1; s < run.segments; ++s)
        if (run.coefs[s].type != type)
            return -1;
    return type > 0 && type < kFilterTypeCount ? static_cast<int>(type) : -1;
}

void renderWindow(VoiceBatchItem* items, int count) noexcept {
    VoiceRun runs[kVoiceWindow];
    int types[kVoiceWindow];
    for (int i = 0; i < count; ++i) {
        items[i].voice->beginRun(runs[i], items[i].frames);
        types[i] = laneType(runs[i]);
    }
    bool filtered[kVoiceWindow] = {};
    for (int i = 0; i < count; ++i) {
        if (filtered[i])
            continue;
        if (types[i] < 0) {
            items[i].voice->filterRun(runs[i]);
            continue;
        }
        FilterLane lanes[kFilterLaneVoices];
        int const most = filterLaneVoices(static_cast<std::uint32_t>(types[i]));
        int n = 0;
        // The scan starts at i, so lanes[0] is item i itself. Voices over the limit wait for a
        // later i: ten of one type at a limit of 8 run as eight, then two.
        for (int j = i; j < count && n < most; ++j) {
            if (filtered[j] || types[j] != types[i])
                continue;
            filtered[j] = true;
            VoiceRun& run = runs[j];
            lanes[n++] = FilterLane{&items[j].voice->filter, run.in[0], run.in[1], run.frames, run.segments,
                                    run.segAt, run.coefs};
        }
        if (n == 1)
            items[i].voice->filterRun(runs[i]);
        else
            runFilterLanes(static_cast<std::uint32_t>(types[i]), lanes, n);
    }
    // Float sums depend on their order, so items sharing a buffer are added in item order, not in
    // filter order.
    for (int i = 0; i < count; ++i)
        items[i].done = items[i].voice->endRun(runs[i], items[i].left, items[i].right, items[i].gainLeft,
                                               items[i].gainRight);
}

}  // namespace

void renderVoices(VoiceBatchItem* items, int count) noexcept {
    for (int at = 0; at < count; at += kVoiceWindow)
        renderWindow(items + at, std::min(kVoiceWindow, count - at));
}

}  // namespace orvl
