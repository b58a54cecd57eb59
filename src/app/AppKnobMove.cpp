// The knobs' takeover, and what the pads and knobs record as automation
// while the sequencer records: the recorder of knob moves and the pad mute
// and solo toggles. UI thread, under the UI lock.

#include <algorithm>

#include "app/App.h"

namespace orvl {

namespace {

constexpr std::uint32_t kKnobGrid = 10;

bool samePlace(AutoEvent const& e, std::uint32_t t, int pad, std::uint32_t code) {
    return e.t == t && e.tg == pad && e.p == code;
}

// In the place of the event it replaces, so a tick keeps its order.
void put(Track& track, AutoEvent const& e) {
    Track const& seen = track;
    for (std::size_t i = 0; i < seen.automation.size(); ++i)
        if (samePlace(seen.automation[i], e.t, e.tg, e.p)) {
            track.automation[i] = e;
            return;
        }
    auto const at = std::upper_bound(track.automation.begin(), track.automation.end(), e.t,
                                     [](std::uint32_t t, AutoEvent const& a) { return t < a.t; });
    track.automation.insert(at, e);
}

}  // namespace

void App::recordKnobMove(Track& track, int kind, int pad, std::uint32_t code, float value, float previous) {
    EngineStatus const st = status();
    if (st.state != 2 || st.countIn)
        return;
    Sequence const* seq = nullptr;
    for (Sequence const& s : project_.sequences)
        for (Track const& t : s.tracks)
            if (&t == &track) seq = &s;
    std::uint64_t tick = st.position > 0 ? static_cast<std::uint64_t>(st.position) : 0;
    if (!track.lenFollows && track.len != 0)
        tick %= track.len;
    tick -= tick % kKnobGrid;
    std::int16_t const tg = static_cast<std::int16_t>(std::clamp(pad, -1, 127));
    bool const first = std::none_of(track.automation.begin(), track.automation.end(),
                                    [&](AutoEvent const& a) { return a.tg == tg && a.p == code; });
    AutoEvent e;
    e.ty = static_cast<std::int8_t>(kind);
    e.tg = tg;
    e.p = code;
    if (first) {
        e.t = seq && seq->loop ? barStart(*seq, seq->loopStart) : 0;
        e.v = previous;
        put(track, e);
        takeList_.push_back({track.id, e.t, code, true});
    }
    e.t = static_cast<std::uint32_t>(std::min<std::uint64_t>(tick, 0xFFFFFFFFu));
    e.v = value;
    put(track, e);
    takeList_.push_back({track.id, e.t, code, true});
    tUiEdit = true;
}

bool App::knobPass(int knob, int value, int low, int high, std::uintptr_t owner, int mode, int& out) {
    TakeoverMode const m = mode == 1 ? TakeoverMode::scaled : mode == 2 ? TakeoverMode::instant : TakeoverMode::pickup;
    return knobTakeover.pass(knob, value, low, high, reinterpret_cast<void const*>(owner), m, out);
}

void App::togglePadMute(int pad, bool solo) {
    Program* program = armedProgram();
    if (!program || pad < 0 || pad > 127)
        return;
    std::array<bool, Program::kPads> was{};
    for (std::size_t i = 0; i < was.size(); ++i)
        was[i] = program->pads[i].solo;
    Pad& p = program->pads[static_cast<std::size_t>(pad)];
    bool const mutedBefore = p.mute;
    if (solo) {
        for (Pad& q : program->pads)
            q.solo = false;
        p.solo = !was[static_cast<std::size_t>(pad)];
    } else {
        p.mute = !p.mute;
    }
    tUiEdit = true;
    Track* track = armedTrack();
    if (!track)
        return;
    if (p.mute != mutedBefore)
        recordKnobMove(*track, 2, pad, autotarget::kPadMute, p.mute ? 1.0f : 0.0f, mutedBefore ? 1.0f : 0.0f);
    for (std::size_t i = 0; i < was.size(); ++i) {
        bool const now = program->pads[i].solo;
        if (now != was[i])
            recordKnobMove(*track, 2, static_cast<int>(i), autotarget::kPadSolo, now ? 1.0f : 0.0f,
                           was[i] ? 1.0f : 0.0f);
    }
}

}  // namespace orvl
