// The knobs' takeover, the moves of the Q-Link knobs and the slider with the
// slider's note, and what the pads and knobs record as automation while the
// sequencer records: the recorder of knob moves and the pad mute and solo
// toggles. UI thread, under the UI lock.

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/App.h"
#include "plugins/CatalogueTargets.h"
#include "screens/PadParams.h"
#include "sequencer/MidiSink.h"
#include "sequencer/QLinkTargets.h"
#include "sequencer/QLinkText.h"

namespace orvl {

namespace {

// Ticks are rounded down to a multiple of this, so 1237 becomes 1230. Moves of one target inside
// the same ten ticks land on one event, where put keeps the last.
constexpr std::uint32_t kKnobGrid = 10;

// The kind is not compared: an event of another kind with the same tick, pad and code counts as
// the same place and gets replaced.
bool samePlace(AutoEvent const& e, std::uint32_t t, int pad, std::uint32_t code) {
    return e.t == t && e.tg == pad && e.p == code;
}

// In the place of the event it replaces, so a tick keeps its order.
void put(Track& track, AutoEvent const& e) {
    // The search reads through a const reference, so the track's automation is reached for writing
    // only once the place is known.
    Track const& seen = track;
    for (std::size_t i = 0; i < seen.automation.size(); ++i)
        if (samePlace(seen.automation[i], e.t, e.tg, e.p)) {
            track.automation[i] = e;
            return;
        }
    // The list must be sorted by tick. A new event goes behind those of its own tick: with ticks
    // 0, 960, 960 and 1920, one at 960 is inserted at index 3.
    auto const at = std::upper_bound(track.automation.begin(), track.automation.end(), e.t,
                                     [](std::uint32_t t, AutoEvent const& a) { return t < a.t; });
    track.automation.insert(at, e);
}

}  // namespace

// Writes one move as an automation event and notes it in takeList. Nothing is written unless the
// engine's state is 2 and the count-in is over, so callers may call it for every move. The first
// event of a target brings a second one that holds the value from before the move.
void AppTransport::recordKnobMove(Track& track, int kind, int pad, std::uint32_t code, float value, float previous) {
    EngineStatus const st = l_.engine.status();
    if (st.state != 2 || st.countIn)
        return;
    // The sequence is found by the track's address, so the caller must pass the project's own
    // track, not a copy. With a copy seq stays null and the opening event falls to tick 0.
    Sequence const* seq = nullptr;
    for (Sequence const& s : l_.project.sequences)
        for (Track const& t : s.tracks)
            if (&t == &track) seq = &s;
    std::uint64_t tick = st.position > 0 ? static_cast<std::uint64_t>(st.position) : 0;
    // A track with its own length wraps by that length: at position 4000 with len 3840 the tick is
    // 160.
    if (!track.lenFollows && track.len != 0)
        tick %= track.len;
    tick -= tick % kKnobGrid;
    // -2 stands for the program's own effect, -1 for no pad.
    std::int16_t const tg = static_cast<std::int16_t>(std::clamp(pad, -2, 127));
    // Asked before anything is inserted, since the put below would make the answer false.
    bool const first = std::none_of(track.automation.begin(), track.automation.end(),
                                    [&](AutoEvent const& a) { return a.tg == tg && a.p == code; });
    AutoEvent e;
    e.ty = static_cast<std::int8_t>(kind);
    e.tg = tg;
    e.p = code;
    if (first) {
        // The opening event lies at the start of the loop's first bar, or at 0 without a loop, and
        // gives the stretch before the move its old value. If the move falls on that same tick,
        // the second put overwrites it.
        e.t = seq && seq->loop ? barStart(*seq, seq->loopStart) : 0;
        e.v = previous;
        put(track, e);
        l_.takeList.push_back({track.id, e.t, code, true});
    }
    e.t = static_cast<std::uint32_t>(std::min<std::uint64_t>(tick, 0xFFFFFFFFu));
    e.v = value;
    put(track, e);
    l_.takeList.push_back({track.id, e.t, code, true});
    // Makes the outermost release of the UI lock ask for a hand-off, even when the caller only
    // took a read hold.
    tUiEdit = true;
}

// Mode 1 is scaled, 2 is instant and any other number is pickup. The owner is a plain number
// turned into a pointer as an identity; it points at no object. On false the caller drops the
// move.
bool App::knobPass(int knob, int value, int low, int high, std::uintptr_t owner, int mode, int& out) {
    TakeoverMode const m = mode == 1 ? TakeoverMode::scaled : mode == 2 ? TakeoverMode::instant : TakeoverMode::pickup;
    return ui.knobTakeover.pass(knob, value, low, high, reinterpret_cast<void const*>(owner), m, out);
}

namespace {

// The packed automation code of a target that has no code of its own.
std::uint32_t genericCode(QLinkSlot const& q) {
    // The fields sit side by side: t from bit 18, idx from 14, fx from 12, set from 0. With t 5,
    // idx 2, fx 1 and set 7 the code is 18124807. Bit 24 keeps it above the controller numbers 0
    // to 127 and the 256 of the track mute.
    return (1u << 24) + ((q.t & 63u) << 18) + ((q.idx & 15u) << 14) + ((q.fx & 3u) << 12) + (q.set & 4095u);
}

}  // namespace

// Turns a position of 0 to 127 into the slot's value, lets the takeover decide whether it counts,
// sets the target and records the change. Paths that cannot compare the position with a current
// value reset the control's takeover entry instead.
void App::qlinkMove(int slot, int control, int pos) {
    if (slot < 0 || slot >= kQLinkSlots)
        return;
    // Stored before any return, so the position is kept even when the slot is off or the takeover
    // holds the move back.
    ui.qlinkValues[static_cast<std::size_t>(slot)] = pos;
    QLinkSlot const q = project_.qlinks[static_cast<std::size_t>(slot)];
    bool const ownEntry = control >= 0 && control < KnobTakeover::kControls;
    auto reset = [&] {
        if (ownEntry)
            ui.knobTakeover.reset(control, pos);
    };
    QLinkTarget const target = qlinkTarget(q.t);
    qlink::TargetDef const& def = qlink::def(target);
    // A Note On slot acts on later pad hits through the positions the engine gets with its parameters.
    if (target == QLinkTarget::Off || (q.on && (def.flags & qlink::kNoteOnMode))) {
        reset();
        return;
    }
    double const lo = q.lo, hi = q.hi;
    // Linear from lo at 0 to hi at 127. A slot with lo above hi runs backwards by the same
    // formula.
    auto valueAt = [lo, hi](int p) { return lo + std::clamp(p, 0, 127) * (hi - lo) / 127.0; };
    double v = valueAt(pos);

    // Handled before the current value is asked for: a controller is sent on each move and takes
    // no part in the takeover.
    if (target == QLinkTarget::MidiCc) {
        reset();
        Track* track = play.armedTrack();
        if (!track)
            return;
        // Channels count from 1 in the track and from 0 in the status byte, so channel 10 gives
        // 0xB9. A value of 0.5 is 63.5 and rounds to 64; the masks keep both data bytes within
        // seven bits.
        std::array<std::uint8_t, 3> const bytes{static_cast<std::uint8_t>(0xB0 + ((track->midiCh - 1) & 15)),
                                                static_cast<std::uint8_t>(q.idx & 127),
                                                static_cast<std::uint8_t>(std::lround(v * 127.0) & 127)};
        int const ports = midiPortSelection(track->midiPort);
        // On the audio thread the controller leaves timed with the block it is sent in.
        if (engine_.asyncEngine())
            pushCmd(Cmd([bytes, ports](Engine& engine) { engine.midiOut().sendRaw(ports, bytes.data(), 3); }));
        else
            engine_.midiOut().sendRaw(ports, bytes.data(), 3);
        float const f = static_cast<float>(v);
        // The new value also stands in as the previous one, as no earlier controller value is at
        // hand here.
        play.recordKnobMove(*track, 1, -1, q.idx & 127u, f, f);
        return;
    }

    if (target == QLinkTarget::Tempo && play.tempoFollowsClock()) {
        reset();
        return;
    }
    double const cur = qlinkValue(slot);
    // A negative value means the target has none at present, so there is nothing to set or compare
    // with.
    if (cur < 0) {
        reset();
        return;
    }
    int const pad = q.pad >= 0 ? std::min<int>(q.pad, 127) : std::clamp(ui.padUi.selectedPad, 0, 127);
    int const slotTrack = q.trk >= 0 ? q.trk : ui.currentTrack;
    bool const ranged = std::abs(hi - lo) >= 1e-9;
    // The current value on the knob's scale. With lo 0.25, hi 0.75 and a value of 0.5 this is
    // 63.5, and the takeover gets the band 63 to 64. A range of no width would divide by zero,
    // hence the -1.
    double const u = ranged ? (cur - lo) / (hi - lo) * 127.0 : -1.0;
    if (ranged && u >= 0.0 && u <= 127.0) {
        std::uintptr_t const key = (static_cast<std::uintptr_t>(slot) + 1) * (std::uintptr_t{1} << 24) + q.t +
                                   static_cast<std::uintptr_t>(pad * 4096 + slotTrack + 1) * 64;
        int const mode = control < 3 ? prefs.takeoverModes.knobfx : prefs.takeoverModes.fader;
        int out = pos;
        if (!knobPass(control, pos, static_cast<int>(std::floor(u)), static_cast<int>(std::ceil(u)), key, mode, out))
            return;
        // The takeover may hand back another position than the knob's, so the value is worked out
        // again.
        v = valueAt(out);
    } else {
        reset();  // the first move brings the value into the range
    }

    switch (target) {
        // 0 to 1 spans 30 to 300 BPM; 0.5 gives 165.
        case QLinkTarget::Tempo: play.setTempoBpm(30.0 + 270.0 * std::clamp(v, 0.0, 1.0)); break;
        case QLinkTarget::FlexMix:
            // Only the mix changes; the two switches are read back and passed on as they are.
            flexBeat().setSettings(engine_.sampler().flexSwitch[0].load(std::memory_order_relaxed),
                                   engine_.sampler().flexSwitch[1].load(std::memory_order_relaxed),
                                   static_cast<float>(v));
            break;
        default: {
            Sequence* seq = project_.findSequence(ui.currentSequenceId);
            qlink::Ctx const ctx{&project_, seq, ui.currentTrack, std::clamp(ui.padUi.selectedPad, 0, 127), &catalogueTargets()};
            if (!qlink::set(q, ctx, v, true))
                break;
            // Read back after the set, so the automation holds what the project now has, which
            // need not be v.
            float const now = static_cast<float>(qlink::get(q, ctx));
            float const before = static_cast<float>(cur);
            Track* ownTrack = seq && slotTrack >= 0 && static_cast<std::size_t>(slotTrack) < seq->tracks.size()
                                  ? &seq->tracks[static_cast<std::size_t>(slotTrack)]
                                  : nullptr;
            Track* armed = play.armedTrack();
            // Pad and program targets are recorded on the armed track, track targets on the slot's
            // own track. For fx 1 and set 5 the code is 12293 for a pad effect and 28677 for a
            // program effect.
            if (target == QLinkTarget::PadEffect) {
                if (armed)
                    play.recordKnobMove(*armed, 2, pad, q.set + 4096u * q.fx + 8192u, now, before);
            } else if (target == QLinkTarget::ProgramEffect) {
                if (armed)
                    play.recordKnobMove(*armed, 2, -2, q.set + 4096u * q.fx + 0x6000u, now, before);
            } else if (target == QLinkTarget::TrackMute) {
                if (ownTrack)
                    play.recordKnobMove(*ownTrack, 1, -1, 256u, now, before);
            } else if (def.flags & qlink::kPadParam) {
                if (armed)
                    play.recordKnobMove(*armed, 2, pad, genericCode(q), now, before);
            } else if (def.flags & qlink::kTrackIndex) {
                if (ownTrack)
                    play.recordKnobMove(*ownTrack, 1, -1, genericCode(q), now, before);
            } else if (armed) {
                play.recordKnobMove(*armed, 1, -1, genericCode(q), now, before);
            }
        }
    }

    // The band of the value now, so the next move finds it and stays engaged.
    if (ownEntry && ranged) {
        double const after = qlinkValue(slot);
        double const w = (after - lo) / (hi - lo) * 127.0;
        // A value outside the slot's range has no band, so the entry then stays as the takeover
        // left it.
        if (after >= 0 && w >= 0.0 && w <= 127.0) {
            ui.knobTakeover.entries[static_cast<std::size_t>(control)].lo = static_cast<int>(std::floor(w));
            ui.knobTakeover.entries[static_cast<std::size_t>(control)].hi = static_cast<int>(std::ceil(w));
        }
    }
}

// Reads the value back through qlinkValue, so the note tells what the target holds and not where
// the slider stands, which differs while the takeover holds the move back.
void App::sliderNote(int slot) {
    if (slot < 0 || slot >= kQLinkSlots)
        return;
    QLinkSlot const& q = project_.qlinks[static_cast<std::size_t>(slot)];
    QLinkTarget const target = qlinkTarget(q.t);
    if (target == QLinkTarget::Off || (q.on && (qlink::def(target).flags & qlink::kNoteOnMode)))
        return;
    Sequence* seq = project_.findSequence(ui.currentSequenceId);
    qlink::Ctx const ctx{&project_, seq, ui.currentTrack, std::clamp(ui.padUi.selectedPad, 0, 127), &catalogueTargets()};
    double const value = qlinkValue(slot);
    std::string const shown = value < 0 ? std::string("-") : qlink::text(q, ctx, value);
    if (shown.empty())
        return;
    std::string text;
    int const track = q.trk >= 0 ? q.trk : ui.currentTrack;
    if (target == QLinkTarget::PadLevel) {
        text = "Pad " + padLabel(q.pad >= 0 ? std::min<int>(q.pad, 127) : std::clamp(ui.padUi.selectedPad, 0, 127)) +
               " Level: " + shown;
    } else if (target == QLinkTarget::TrackVolume && seq && track >= 0 &&
               static_cast<std::size_t>(track) < seq->tracks.size()) {
        std::string const& name = seq->tracks[static_cast<std::size_t>(track)].name;
        text = (name.empty() ? numberedName("Track", track + 1) : name) + " Level: " + shown;
    } else {
        // "TRK VOL" reads Trk Vol.
        std::string name = qlink::knobName(q, ctx);
        // Lowers a letter only when another letter comes before it, so "FX1 MIX" becomes "Fx1
        // Mix". The casts matter: these functions are undefined for negative chars.
        for (std::size_t i = 1; i < name.size(); ++i)
            if (std::isalpha(static_cast<unsigned char>(name[i - 1])) && std::isalpha(static_cast<unsigned char>(name[i])))
                name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
        text = name + ": " + shown;
    }
    showNote(std::move(text), 1000);
}

// Mute flips one pad. Solo is exclusive: it clears every pad and then sets this one, unless it was
// the soloed one.
void AppPadKeys::togglePadMute(int pad, bool solo) {
    Program* program = host_.armedProgram();
    if (!program || pad < 0 || pad > 127)
        return;
    // Taken before the change, because the loop below clears the flags that the toggle and the
    // recording still need.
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
    // Set here too, as recordKnobMove returns before its own mark when nothing is being recorded.
    tUiEdit = true;
    Track* track = host_.armedTrack();
    if (!track)
        return;
    if (p.mute != mutedBefore)
        app_.play.recordKnobMove(*track, 2, pad, autotarget::kPadMute, p.mute ? 1.0f : 0.0f, mutedBefore ? 1.0f : 0.0f);
    // One press can change two pads: moving the solo from pad 3 to pad 5 records 0 for pad 3 and 1
    // for pad 5.
    for (std::size_t i = 0; i < was.size(); ++i) {
        bool const now = program->pads[i].solo;
        if (now != was[i])
            app_.play.recordKnobMove(*track, 2, static_cast<int>(i), autotarget::kPadSolo, now ? 1.0f : 0.0f,
                                     was[i] ? 1.0f : 0.0f);
    }
}

}  // namespace orvl
