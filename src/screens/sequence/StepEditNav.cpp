/*
 * Keeps one tick-ordered list of rows over the notes and automation of a track and the tempo
 * changes and automation of its sequence, and edits the event behind the selected row. A row holds
 * only a kind and an index into its source list, so a change in the order or size of a list makes
 * rows stale. Edits therefore change the data, sort it, call reindex() and then find the edited
 * event again. Changes made elsewhere are noticed by fresh(), which compares counts, index bounds
 * and a hash of the ticks.
 */
#include "screens/sequence/StepEditNav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "plugins/FxCatalog.h"
#include "sequencer/FxTravel.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

// Filter 0 lets everything through; 1, 2 and 3 narrow the list to notes, track automation, or
// sequence events including tempo changes. Building, counting and hashing share these tests, so
// they can't disagree about what is listed.
bool takesNotes(int filter) { return filter == 0 || filter == 1; }
bool takesAuto(int filter) { return filter == 0 || filter == 2; }
bool takesSeq(int filter) { return filter == 0 || filter == 3; }

template <class List>
void stableSortByTick(List& list) {
    // Sorting an already ordered list must not unshare it from the engine's copy.
    auto const& view = std::as_const(list);
    // Equal ticks count as ordered, and the stable sort below keeps their relative order.
    if (std::is_sorted(view.begin(), view.end(), [](auto const& a, auto const& b) { return a.t < b.t; }))
        return;
    std::stable_sort(list.begin(), list.end(), [](auto const& a, auto const& b) { return a.t < b.t; });
}

// The slot and plug-in parameter an effect code names, when all of them exist.
struct FxTarget {
    FxSlot const* slot = nullptr;
    FxPlugin const* plugin = nullptr;
    FxParam const* param = nullptr;
};

// Resolves in steps: slot number, then program or pad slot, then plug-in, then parameter. A
// failure at any step gives all null pointers, so callers need to test only param. Pad effects
// also need a drum program and a target within its pads.
FxTarget fxTarget(AutoEvent const& ev, Program const* program) {
    FxTarget out;
    if (!program)
        return out;
    int const slot = autotarget::fxSlotOf(ev.p);
    if (slot < 0 || slot > 3)
        return out;
    if (autotarget::isPadFx(ev.p)) {
        if (program->type != ProgramType::Drum || ev.tg < 0 || ev.tg >= Program::kPads)
            return out;
        out.slot = &std::as_const(program->pads)[static_cast<std::size_t>(ev.tg)].fx[static_cast<std::size_t>(slot)];
    } else {
        out.slot = &program->fx[static_cast<std::size_t>(slot)];
    }
    // Returns a new empty result because out.slot is already set here.
    if (out.slot->empty())
        return {};
    out.plugin = FxCatalog::get().find(out.slot->id);
    unsigned const p = autotarget::fxParamOf(ev.p);
    if (!out.plugin || p >= out.plugin->params.size())
        return {};
    out.param = &out.plugin->params[p];
    return out;
}

}  // namespace

// A single clip shared by all instances, so something copied in one can be pasted in another.
StepEditNav::Clip& StepEditNav::clip() {
    static Clip one;
    return one;
}

// The comparison is >=, so the last of equally full tracks wins: counts of 5, 8 and 8 pick the
// third. Without any tracks the result is sequence id 0, track 0.
std::pair<std::uint32_t, int> StepEditNav::busiestTrack(Project const& project) {
    std::pair<std::uint32_t, int> best{0, 0};
    std::size_t most = 0;
    bool any = false;
    for (Sequence const& seq : project.sequences) {
        for (std::size_t i = 0; i < seq.tracks.size(); ++i) {
            std::size_t const n = seq.tracks[i].events.size();
            if (!any || n >= most) {
                any = true;
                most = n;
                best = {seq.id, static_cast<int>(i)};
            }
        }
    }
    return best;
}

// Null when there is no sequence or the index is out of range. The pointer goes straight into the
// track list, so don't keep it across a change to that list.
Track* StepEditNav::track() const {
    Sequence* seq = sequence();
    if (!seq || trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= seq->tracks.size())
        return nullptr;
    return &seq->tracks[static_cast<std::size_t>(trackIndex)];
}

std::uint32_t StepEditNav::lastTick() const {
    Sequence const* seq = sequence();
    if (!seq)
        return 15359;
    std::uint32_t const len = barStart(*seq, seq->bars);
    // An empty sequence gives tick 0; without the guard the unsigned subtraction would wrap to a
    // huge value. A length of 3840 gives 3839.
    return (len == 0 ? 1 : len) - 1;
}

// Rebuilds the rows from the source lists under the current filter. Pointers from selectedItem()
// are invalid afterwards. The selection keeps its row number, pulled back to the last row if the
// list got shorter, so a caller that wants to follow an event must select it again.
void StepEditNav::reindex() {
    items.clear();
    Track const* t = track();
    if (!t)
        return;
    Sequence const* seq = sequence();
    scratch_.clear();
    if (takesNotes(viewFilter))
        for (std::size_t i = 0; i < t->events.size(); ++i)
            scratch_.push_back({t->events[i].t, Item{false, i, false, false}});
    if (takesAuto(viewFilter))
        for (std::size_t i = 0; i < t->automation.size(); ++i)
            scratch_.push_back({t->automation[i].t, Item{true, i, false, false}});
    if (takesSeq(viewFilter) && seq) {
        for (std::size_t i = 0; i < seq->tempo.size(); ++i)
            scratch_.push_back({seq->tempo[i].t, Item{false, i, true, false}});
        for (std::size_t i = 0; i < seq->seqAuto.size(); ++i)
            scratch_.push_back({seq->seqAuto[i].t, Item{false, i, false, true}});
    }
    // Stability settles rows on the same tick by the order they were gathered in: notes,
    // automation, tempo changes, sequence automation.
    std::stable_sort(scratch_.begin(), scratch_.end(),
                     [](auto const& a, auto const& b) { return a.first < b.first; });
    items.reserve(scratch_.size());
    for (auto const& pair : scratch_)
        items.push_back(pair.second);
    // Taken from the same data as the rows, so the next fresh() finds them current.
    builtSignature = signature();
    if (selected >= static_cast<int>(items.size()))
        selected = items.empty() ? 0 : static_cast<int>(items.size()) - 1;
}

// Folds the ticks of the listed events into a hash, in list order. Only ticks count, so changing a
// value or a velocity doesn't force a rebuild, while moving an event does.
std::uint64_t StepEditNav::signature() const {
    std::uint64_t h = kHashStart;
    Track const* t = track();
    if (!t)
        return h;
    auto take = [&h](auto const& list) {
        for (auto const& ev : list)
            h = (h ^ ev.t) * kHashMul;
    };
    if (takesNotes(viewFilter))
        take(t->events);
    if (takesAuto(viewFilter))
        take(t->automation);
    Sequence const* seq = sequence();
    if (takesSeq(viewFilter) && seq) {
        take(seq->tempo);
        take(seq->seqAuto);
    }
    return h;
}

std::size_t StepEditNav::expectedRows(Track const& t, Sequence const* seq) const {
    std::size_t n = 0;
    if (takesNotes(viewFilter))
        n += t.events.size();
    if (takesAuto(viewFilter))
        n += t.automation.size();
    if (takesSeq(viewFilter) && seq)
        n += seq->tempo.size() + seq->seqAuto.size();
    return n;
}

// Brings the rows up to date only if needed, with the cheap checks before the hash. The counts
// come first, then the selection, then each index, then the signature.
void StepEditNav::fresh() {
    Track const* t = track();
    if (!t) {
        if (!items.empty())
            reindex();
        return;
    }
    Sequence const* seq = sequence();
    if (items.size() != expectedRows(*t, seq)) {
        reindex();
        return;
    }
    if (!items.empty()) {
        if (selected < 0 || selected >= static_cast<int>(items.size())) {
            reindex();
            return;
        }
        // Equal totals don't prove the indices valid: with one note removed and one automation
        // event added the count is unchanged, yet the last note row would point past the end.
        for (Item const& it : items) {
            std::size_t const len = it.automation ? t->automation.size()
                                    : it.tempo    ? (seq ? seq->tempo.size() : 0)
                                    : it.seqEvent ? (seq ? seq->seqAuto.size() : 0)
                                                  : t->events.size();
            if (it.index >= len) {
                reindex();
                return;
            }
        }
    }
    if (signature() != builtSignature)
        reindex();
}

// A stale index or a missing track or sequence yields tick 0 instead of reading out of bounds.
std::uint32_t StepEditNav::tickOf(Item const& item) const {
    if (item.tempo || item.seqEvent) {
        Sequence const* seq = sequence();
        if (!seq)
            return 0;
        std::size_t const n = item.tempo ? seq->tempo.size() : seq->seqAuto.size();
        if (item.index >= n)
            return 0;
        return item.tempo ? seq->tempo[item.index].t : seq->seqAuto[item.index].t;
    }
    Track const* t = track();
    if (!t)
        return 0;
    if (item.automation)
        return item.index < t->automation.size() ? t->automation[item.index].t : 0;
    return item.index < t->events.size() ? t->events[item.index].t : 0;
}

// Besides looking up the note, this drops the held state once its index no longer exists.
NoteEvent* StepEditNav::heldNote() {
    Track* t = track();
    if (held && t && heldIndex < t->events.size())
        return &t->events[heldIndex];
    held = false;
    return nullptr;
}

StepEditNav::Item const* StepEditNav::selectedItem() const {
    if (items.empty() || selected < 0 || selected >= static_cast<int>(items.size()))
        return nullptr;
    return &items[static_cast<std::size_t>(selected)];
}

// Refreshes first, which may rebuild the rows and move the selection. Null when the selected row
// isn't a note.
NoteEvent* StepEditNav::selNote() {
    fresh();
    Track* t = track();
    Item const* it = selectedItem();
    if (!t || !it || !it->isNote() || it->index >= t->events.size())
        return nullptr;
    return &t->events[it->index];
}

// Takes an index into the track's notes, not a row number. If the filter hides the note, the
// selection stays where it was.
void StepEditNav::selectNote(std::size_t index) {
    for (std::size_t r = 0; r < items.size(); ++r) {
        if (items[r].isNote() && items[r].index == index) {
            selected = static_cast<int>(r);
            return;
        }
    }
}

// The argument must be an element of the track's own note list, since its index comes from its
// address. A copy of a note is ignored.
void StepEditNav::resync(NoteEvent const& note) {
    Track const* t = track();
    if (!t)
        return;
    NoteEvent const* first = t->events.data();
    if (&note < first || &note >= first + t->events.size())
        return;
    selectNote(static_cast<std::size_t>(&note - first));
}

// With rows at ticks 0, 480 and 960, tick 500 selects the row at 960; a tick past the end selects
// the last row.
void StepEditNav::selectAtOrAfter(std::uint32_t tick) {
    for (std::size_t r = 0; r < items.size(); ++r) {
        if (tickOf(items[r]) >= tick) {
            selected = static_cast<int>(r);
            return;
        }
    }
    selected = items.empty() ? 0 : static_cast<int>(items.size()) - 1;
}

// Writes the event at the current position. One with the same tick, code and target only takes the
// new value, so inserting twice doesn't add a second row. Takes its argument by value because the
// tick is overwritten.
void StepEditNav::insertAutomation(AutoEvent ev) {
    Track* t = track();
    if (!t)
        return;
    held = false;
    ev.t = nowTick;
    ev.inv = false;
    auto const& view = std::as_const(t->automation);
    auto same = std::find_if(view.begin(), view.end(),
                             [&](AutoEvent const& a) { return a.t == ev.t && a.p == ev.p && a.tg == ev.tg; });
    if (same != view.end()) {
        // Kept as an index because the non-const access may copy a shared list and leave the
        // iterator pointing into the old one.
        std::size_t const i = static_cast<std::size_t>(same - view.begin());
        t->automation[i].v = ev.v;
    } else {
        // The first later event marks the spot, which keeps the list sorted and puts the new event
        // behind others on its tick.
        auto after = std::find_if(view.begin(), view.end(), [&](AutoEvent const& a) { return a.t > ev.t; });
        std::size_t const at = static_cast<std::size_t>(after - view.begin());
        t->automation.insert(t->automation.begin() + at, std::move(ev));
        // The event was moved from, so it is read back before its code and target are used in the
        // search below.
        ev = std::as_const(t->automation)[at];
    }
    reindex();
    for (std::size_t r = 0; r < items.size(); ++r) {
        Item const& it = items[r];
        if (!it.automation)
            continue;
        AutoEvent const& a = std::as_const(t->automation)[it.index];
        if (a.t == nowTick && a.p == ev.p && a.tg == ev.tg)
            selected = static_cast<int>(r);
    }
}

// Pastes the clip by kind: 0 a note, 1 track automation, 2 a tempo change, 3 sequence automation.
// The first two land on nowTick, the others on seqInsertTick(). Another kind, or no track, changes
// nothing.
void StepEditNav::paste() {
    Clip const& c = clip();
    Track* t = track();
    if (c.kind < 0 || c.kind > 3 || !t)
        return;
    held = false;
    Sequence* seq = sequence();
    switch (c.kind) {
    case 0: {
        NoteEvent note = c.note;
        note.t = nowTick;
        putNote(*t, note);
        break;
    }
    case 1: insertAutomation(c.autoEvent); break;
    case 2:
        if (seq)
            seq->setTempoChange(seqInsertTick(), c.tempoChange.bpm);
        break;
    case 3: {
        if (!seq)
            break;
        AutoEvent ev = c.autoEvent;
        ev.t = seqInsertTick();
        ev.inv = false;
        auto const& view = std::as_const(seq->seqAuto);
        // Sequence events are matched by tick and code alone; the target plays no part, unlike in
        // insertAutomation().
        auto same = std::find_if(view.begin(), view.end(), [&](AutoEvent const& a) { return a.t == ev.t && a.p == ev.p; });
        if (same != view.end()) {
            std::size_t const i = static_cast<std::size_t>(same - view.begin());
            seq->seqAuto[i].v = ev.v;
        } else {
            // The position is taken before the non-const access, which may copy a shared list.
            auto const at = std::find_if(view.begin(), view.end(), [&](AutoEvent const& a) { return a.t > ev.t; }) -
                            view.begin();
            seq->seqAuto.insert(seq->seqAuto.begin() + at, std::move(ev));
        }
        break;
    }
    default: break;
    }
    reindex();
    fresh();
    // Selects by tick, so with several rows on nowTick the first one is chosen, even after
    // insertAutomation() has picked its own.
    selectAtOrAfter(nowTick);
}

Program const* StepEditNav::trackProgram() const {
    Track const* t = track();
    return t ? std::as_const(project).findProgram(t->program) : nullptr;
}

// Knob 0 moves the selected event in time, knob 1 changes its value. It uses the rows as they
// stand without calling fresh().
void StepEditNav::autoKnob(Track& t, int knob, int delta) {
    Item const* it = selectedItem();
    if (!it || !it->automation || it->index >= t.automation.size() || delta == 0)
        return;
    if (knob == 0) {
        AutoEvent& ev = t.automation[it->index];
        // Signed 64-bit arithmetic lets a move run below zero and be clamped: tick 100 with a grid
        // step of 240 and delta -1 gives -140, then 0.
        std::int64_t const moved = std::int64_t(ev.t) + std::int64_t(gridStep) * delta;
        ev.t = static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, 0, lastTick()));
        // A copy is needed because after the sort the reference may name a different event.
        AutoEvent const key = ev;
        stableSortByTick(t.automation);
        reindex();
        for (std::size_t r = 0; r < items.size(); ++r) {
            if (!items[r].automation)
                continue;
            AutoEvent const& a = std::as_const(t.automation)[items[r].index];
            // The value is compared too, which tells apart events that share tick, code and
            // target.
            if (a.t == key.t && a.p == key.p && a.tg == key.tg && a.v == key.v) {
                selected = static_cast<int>(r);
                break;
            }
        }
        return;
    }
    if (knob != 1)
        return;
    AutoEvent& ev = t.automation[it->index];
    ev.inv = false;
    switch (ev.p) {
    case autotarget::kTrackMute:
    case autotarget::kTrackSolo:
    case autotarget::kPadMute:
    // The direction of the turn sets the state, so turning further the same way changes nothing.
    case autotarget::kPadSolo: ev.v = delta <= 0 ? 0.0f : 1.0f; break;
    case autotarget::kProgramChange: {
        Program const* program = std::as_const(project).findProgram(t.program);
        long const last = program && program->type == ProgramType::Midi
                              ? 127
                              : std::clamp<long>(static_cast<long>(project.programs.size()) - 1, 0, 127);
        // The value holds the program number divided by 127. Each call moves by one program
        // however large delta is: with three programs last is 2, and number 1 with delta 5 becomes
        // 2.
        long const n = std::clamp<long>(std::lround(ev.v * 127.0) + (delta < 1 ? -1 : 1), 0, last);
        ev.v = static_cast<float>(n / 127.0);
        break;
    }
    default: ev.v = std::clamp(static_cast<float>(ev.v + delta / 127.0), 0.0f, 1.0f); break;
    }
}

// The counterpart of autoKnob() for sequence automation: knob 0 moves by grid steps, knob 1 sets
// the value in steps that depend on the code.
void StepEditNav::seqAutoKnob(int knob, int delta) {
    Sequence* seq = sequence();
    Item const* it = selectedItem();
    if (!seq || !it || !it->seqEvent || it->index >= seq->seqAuto.size() || delta == 0)
        return;
    AutoEvent& ev = seq->seqAuto[it->index];
    ev.inv = false;
    if (knob == 0) {
        std::int64_t const moved = std::int64_t(ev.t) + std::int64_t(gridStep) * delta;
        ev.t = static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, 0, lastTick()));
        // Tick and code are saved before sorting, as ev may refer to another event afterwards.
        std::uint32_t const tick = ev.t, code = ev.p;
        stableSortByTick(seq->seqAuto);
        reindex();
        for (std::size_t r = 0; r < items.size(); ++r) {
            if (!items[r].seqEvent)
                continue;
            AutoEvent const& a = std::as_const(seq->seqAuto)[items[r].index];
            if (a.t == tick && a.p == code) {
                selected = static_cast<int>(r);
                break;
            }
        }
        return;
    }
    if (knob != 1)
        return;
    if (ev.p == autotarget::kFlexPattern) {
        // Sixteen positions are stored as n / 15, moving one per call: 0.2 is position 3, and a
        // turn up stores 4 / 15. At position 15 a turn up stays there.
        long const n = std::clamp<long>(std::lround(ev.v * 15.0), 0, 15) + (delta < 1 ? -1 : 1);
        ev.v = static_cast<float>(std::clamp<long>(n, 0, 15) / 15.0);
    } else if (ev.p == autotarget::kFlexMix) {
        ev.v = std::clamp(static_cast<float>(ev.v + delta / 100.0), 0.0f, 1.0f);
    } else {
        ev.v = delta < 1 ? 0.0f : 1.0f;
    }
}

void StepEditNav::tempoKnob(int knob, int delta) {
    Sequence* seq = sequence();
    Item const* it = selectedItem();
    if (!seq || !it || !it->tempo || it->index >= seq->tempo.size() || delta == 0)
        return;
    if (knob == 1) {
        TempoChange& tc = seq->tempo[it->index];
        // Rounds to a whole tempo before adding, so 120.5 with delta 1 becomes 122. The result
        // stays within 20 to 999.
        tc.bpm = static_cast<double>(std::clamp<long>(std::lround(tc.bpm) + delta, 20, 999));
        tc.stock = SharedText();
        return;
    }
    if (knob != 0)
        return;
    std::int64_t const moved = std::int64_t(seq->tempo[it->index].t) + std::int64_t(gridStep) * delta;
    auto const t = static_cast<std::uint32_t>(std::clamp<std::int64_t>(moved, 0, lastTick()));
    // A move onto the tick of another tempo change is refused before anything is written. This
    // also covers moves clamped to the start or end, and it lets the tick alone identify the row
    // afterwards.
    auto const& view = std::as_const(seq->tempo);
    for (std::size_t i = 0; i < view.size(); ++i)
        if (i != it->index && view[i].t == t)
            return;
    TempoChange& tc = seq->tempo[it->index];
    tc.t = t;
    tc.stock = SharedText();
    stableSortByTick(seq->tempo);
    reindex();
    for (std::size_t r = 0; r < items.size(); ++r)
        if (items[r].tempo && std::as_const(seq->tempo)[items[r].index].t == t)
            selected = static_cast<int>(r);
}

// Sixteen pads to a letter, numbered from one: pad 0 is A01 and pad 17 is B02.
std::string StepEditNav::padName(int pad) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d", static_cast<char>('A' + pad / 16), pad % 16 + 1);
    return buf;
}

std::string StepEditNav::autoName(AutoEvent const& ev, Program const* program, bool withValue) const {
    std::string name;
    // A negative target is treated as pad 0, so padName() doesn't get a negative number here.
    int const pad = std::max<int>(ev.tg, 0);
    switch (ev.p) {
    case autotarget::kTrackMute: name = "Track Mute"; break;
    case autotarget::kTrackSolo: name = "Track Solo"; break;
    case autotarget::kPadMute: name = "Pad Mute " + padName(pad); break;
    case autotarget::kPadSolo: name = "Pad Solo " + padName(pad); break;
    case autotarget::kProgramChange: name = "Program Change"; break;
    case autotarget::kPitchBend: name = "Pitch Bend"; break;
    case autotarget::kChannelPressure: name = "Pressure"; break;
    default:
        if (autotarget::isMidiController(ev.p)) {
            name = "CC " + std::to_string(ev.p);
        } else if (autotarget::isPadFx(ev.p) || autotarget::isProgramFx(ev.p)) {
            FxTarget const fx = fxTarget(ev, program);
            // When the slot, plug-in or parameter can't be resolved, the row still gets a name
            // from the parameter number, counted from one.
            std::string const param =
                fx.param ? fx.param->name : "Param " + std::to_string(autotarget::fxParamOf(ev.p) + 1);
            std::string const where = autotarget::isPadFx(ev.p) ? padName(ev.tg) : "Program";
            name = "FX " + where + "/" + std::to_string(autotarget::fxSlotOf(ev.p) + 1) + " " + param;
        } else {
            name = "Automation";
        }
        break;
    }
    if (withValue)
        name += ": " + autoValueText(ev, program);
    return name;
}

std::string StepEditNav::autoValueText(AutoEvent const& ev, Program const* program) const {
    switch (ev.p) {
    case autotarget::kTrackMute:
    case autotarget::kTrackSolo:
    case autotarget::kPadMute:
    case autotarget::kPadSolo: return ev.v >= 0.5f ? "On" : "Off";
    case autotarget::kProgramChange: {
        // Undoes the division by 127. Programs are shown by name, except on a MIDI program or when
        // the number is outside the project; then the number is shown counted from one.
        long const n = std::lround(ev.v * 127.0);
        bool const listed = !program || program->type != ProgramType::Midi;
        if (listed && n >= 0 && n < static_cast<long>(project.programs.size()))
            return project.programs[static_cast<std::size_t>(n)].name;
        return std::to_string(n + 1);
    }
    case autotarget::kPitchBend: {
        char buf[32];
        // Maps 0 to 1 onto -8192 to +8191; 0.5 gives 8191.5, which rounds to 8192 and so to the
        // centre. The forced sign makes that "+0", which the next line turns into a plain "0".
        std::snprintf(buf, sizeof buf, "%+ld", std::lround(ev.v * 16383.0) - 8192);
        return buf[1] == '0' ? std::string("0") : std::string(buf);
    }
    default:
        if (autotarget::isPadFx(ev.p) || autotarget::isProgramFx(ev.p)) {
            FxTarget const fx = fxTarget(ev, program);
            // The stored value is a 0 to 1 travel, converted to the parameter's own scale before
            // the plug-in formats it.
            if (fx.param)
                return fx.plugin->text(fx.param->id, fxFromTravel(*fx.param, ev.v));
        }
        return std::to_string(std::lround(ev.v * 127.0));
    }
}

}  // namespace orvl
