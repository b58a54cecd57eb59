/*
 * Drives Step Edit from the encoder, knobs, soft keys and pads, and keeps its list in step with
 * the play position. Input handlers change the StepEditNav and the project's events directly;
 * tick() then reconciles the nav with the host's current track and the Main screen's cursor. Two
 * fields link them: locateRequest asks the next tick() to move the cursor to the selected row, and
 * followedTick holds the last position followed, so the list moves only when that position
 * changes. Handlers that read or edit the selected row call fresh() first, because row indices
 * point into the event lists.
 */
#include "screens/sequence/StepScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "screens/ScreenHost.h"
#include "screens/sequence/MainNav.h"
#include "screens/sequence/NoteKnob.h"
#include "screens/sequence/StepEditView.h"
#include "sequencer/TimeBase.h"
#include "sequencer/TimeGrid.h"

namespace orvl {

namespace {

// Takes a signed 64-bit tick so that a move below 0 stops at 0 instead of wrapping.
std::uint32_t clampTick(std::int64_t t, std::uint32_t last) {
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, last));
}

}  // namespace

StepScreenA::StepScreenA(ScreenHost& owner) : nav(owner.project()), host(owner) {
    // Opens on the track with the most notes; tick() switches to the host's current track if that
    // is another one.
    auto const [seqId, track] = StepEditNav::busiestTrack(owner.project());
    nav.seqId = seqId;
    nav.trackIndex = track;
    nav.reindex();
}

void StepScreenA::syncGrid(StepEditNav& nav, StepEditMain const& main) {
    int const tc = main.timeCorrect();
    if (tc == 0) {
        nav.gridStep = kSixteenthTicks;
        // Zero means no grid for putCursor(), while gridStep stays a sixteenth so that a held note
        // still has a step to move by.
        nav.tcTicks = 0;
        nav.tcLabel = timeCorrectLabel(0);
    } else if (tc >= 1 && tc < kTimeCorrectChoices) {
        nav.gridStep = nav.tcTicks = timeCorrectTicks(tc);
        nav.tcLabel = timeCorrectLabel(tc);
    } else {
        nav.gridStep = nav.tcTicks = 1;
    }
}

std::uint32_t StepScreenA::wrapTick(std::uint64_t tick) const {
    Track const* armed = host.armedTrack();
    // A track with its own length loops on its own: with a length of 3840, tick 4000 becomes 160.
    // The modulo runs in 64 bits, before the result is capped to 32.
    if (armed && !armed->lenFollows && armed->len != 0)
        tick %= armed->len;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(tick, 0xFFFFFFFFu));
}

// The longest note length the knobs may set: two bars in the sequence's signature. knob() and
// knobRange() both pass it on, so the value and its shown range agree.
std::uint32_t StepScreenA::maxLength() const {
    Sequence const* seq = nav.sequence();
    if (!seq)
        return 7680;
    return 2 * barTicks(seq->num, seq->den);
}

void StepScreenA::setEditingFlag() { host.setEditing(nav.held || nav.editing); }

// -- the encoder -----------------------------------------------------------------

void StepScreenA::push() {
    // In column 0 a push picks up or drops a note; in the other columns it starts or ends value
    // editing.
    if (nav.column == 0) {
        nav.editing = false;
        nav.fresh();
        if (nav.held) {
            nav.held = false;
        } else if (StepEditNav::Item const* it = nav.selectedItem(); it && it->isNote()) {
            // Holds the index in the track's events, not the row, so the hold survives the
            // re-sorting in moveHeld().
            nav.heldIndex = it->index;
            nav.held = true;
        }
        setEditingFlag();
        return;
    }
    nav.fresh();
    StepEditNav::Item const* it = nav.selectedItem();
    if (nav.editing) {
        nav.editing = false;
    } else if (it && it->isNote()) {
        nav.editing = true;
        host.setEditing(true);
        return;
    } else if (it && it->seqEvent) {
        nav.editing = false;
    }
    setEditingFlag();
}

void StepScreenA::moveHeld(std::int64_t by) {
    NoteEvent* note = nav.heldNote();
    if (!note)
        return;
    // Changes the time in place, so the note keeps its event index. The rows are sorted by tick,
    // though, so they are rebuilt and the note's new row is selected.
    note->t = clampTick(std::int64_t(note->t) + by, nav.lastTick());
    std::size_t const index = nav.heldIndex;
    nav.reindex();
    nav.selectNote(index);
}

void StepScreenA::turn(int d) {
    if (shift) {
        if (nav.held) {
            // With SHIFT a held note moves in fine steps of 10 ticks instead of the grid step.
            if (d != 0)
                moveHeld(10 * std::int64_t(d));
        } else if (!nav.editing) {
            nav.column = std::clamp(nav.column + (d < 1 ? -1 : 1), 0, 2);
        }
        return;
    }
    // Remembered because editing may be switched off below when the selected row is no longer a
    // note; such a turn must not ask for a locate.
    bool const wasEditing = nav.editing;
    if (nav.editing) {
        if (nav.column == 2) {
            if (NoteEvent* note = nav.selNote())
                noteknob::step(*note, static_cast<noteknob::Knob>(std::clamp(nav.valueKind, 0, 5)), d);
            return;
        }
        nav.fresh();
        StepEditNav::Item const* it = nav.selectedItem();
        if (!it || !it->isNote()) {
            nav.editing = false;
        } else if (nav.column == 1) {
            if (d != 0)
                nav.valueKind = std::clamp(nav.valueKind + (d < 1 ? -1 : 1), 0, 5);
            return;
        }
    }
    nav.fresh();
    if (!nav.items.empty()) {
        if (nav.held) {
            moveHeld(std::int64_t(nav.gridStep) * d);
        } else {
            nav.selected = std::clamp(nav.selected + d, 0, static_cast<int>(nav.items.size()) - 1);
        }
    }
    if (!wasEditing)
        locateRequest = !nav.held;
}

// While a value is being edited the step acts as one encoder click; otherwise it moves the Main
// screen's cursor, if there is a Main screen and a sequence.
bool StepScreenA::step(int steps) {
    if (nav.editing)
        turn(steps < 1 ? -1 : 1);
    else if (main && nav.sequence())
        main->stepNow(steps < 1 ? -1 : 1);
    return true;
}

// Despite the name nothing is undone: a held note moves one grid step, or else the selection moves
// one row.
bool StepScreenA::undoStep(bool forward) {
    nav.fresh();
    if (!nav.items.empty()) {
        if (nav.held)
            moveHeld((forward ? 1 : -1) * std::int64_t(nav.gridStep));
        else
            nav.selected = std::clamp(nav.selected + (forward ? 1 : -1), 0, static_cast<int>(nav.items.size()) - 1);
    }
    locateRequest = !nav.held;
    return true;
}

// -- nudge -----------------------------------------------------------------------

namespace {

// base is the nearest grid point, n the offset from it in tens of ticks, and limit the largest n
// either way. fromStart is set when the nearest grid point is the sequence end, which counts as
// tick 0 of the next pass.
struct Nudge {
    std::int64_t base = 0, length = 0, n = 0, limit = 0;
    bool fromStart = false;
};

// The selected note's offset from its grid point, in tens of ticks.
bool nudgeOf(StepEditNav const& nav, Nudge& out, NoteEvent const*& note) {
    Sequence const* seq = nav.sequence();
    Track const* track = nav.track();
    StepEditNav::Item const* it = nav.selectedItem();
    if (!seq || !track || !it || !it->isNote() || it->index >= track->events.size())
        return false;
    note = &track->events[it->index];
    std::uint32_t const len = barStart(*seq, seq->bars);
    out.length = len == 0 ? 1 : len;
    std::int64_t const g = std::max<std::uint32_t>(nav.gridStep, 1);
    // With a grid of 240, a note at 250 gets base 240 and n = 1. In a sequence of 15360 ticks, a
    // note at 15300 rounds to 15360, so it is measured from the end: offset -60, n = -6.
    std::int64_t const k = std::llround(double(note->t) / double(g));
    out.base = k * g;
    out.fromStart = out.base >= out.length;
    std::int64_t const offset = out.fromStart ? std::int64_t(note->t) - out.length : std::int64_t(note->t) - out.base;
    // Stays below half a grid step, so a nudged note still rounds to the same grid point. A grid
    // of 240 gives 11, or 110 ticks; a grid of 1 gives 0.
    out.limit = (g / 2 - 1) / 10;
    out.n = std::llround(double(offset) / 10.0);
    return true;
}

}  // namespace

bool StepScreenA::heldTurn(int steps) {
    nav.fresh();
    Nudge nu;
    NoteEvent const* cnote = nullptr;
    if (!nudgeOf(nav, nu, cnote))
        return false;
    // A zero turn still counts as handled, but leaves the note alone.
    if (steps == 0)
        return true;
    std::int64_t const n = std::clamp<std::int64_t>(nu.n + steps, -nu.limit, nu.limit);
    // A note just before the sequence end is computed around 0 and comes out negative; adding the
    // length brings it back. From 15300, one step down gives -70 and so 15290.
    std::int64_t t = 10 * n + (nu.fromStart ? 0 : nu.base);
    if (t < 0) {
        t += nav.sequence() ? nu.length : 15360;
        t = std::max<std::int64_t>(t, 0);
    }
    Track* track = nav.track();
    std::size_t const index = nav.selectedItem()->index;
    bool const wasHeld = nav.held && nav.heldIndex == index;
    // A copy, because the erase below invalidates cnote.
    NoteEvent moved = *cnote;
    moved.t = static_cast<std::uint32_t>(std::min<std::int64_t>(t, 0xFFFFFFFF));
    // Written back as a new note: it replaces any at its new place and goes to the end of the list.
    track->events.erase(track->events.begin() + static_cast<std::ptrdiff_t>(index));
    putNote(*track, moved);
    // The written note is now the last event, so its index is size - 1; the hold and the selection
    // must both use that new index.
    std::size_t const last = std::as_const(*track).events.size() - 1;
    if (wasHeld)
        nav.heldIndex = last;
    else
        nav.held = false;  // the held index may have moved with the erase
    nav.reindex();
    nav.selectNote(last);
    return true;
}

std::string StepScreenA::heldLabel() const {
    Nudge nu;
    NoteEvent const* note = nullptr;
    if (!nudgeOf(nav, nu, note))
        return {};
    // A note further off its grid point than a nudge can reach shows the limit. A plus is added
    // for positive values only, as negative ones print their own sign.
    std::int64_t const n = std::clamp<std::int64_t>(nu.n, -nu.limit, nu.limit);
    char buf[48];
    std::snprintf(buf, sizeof buf, n > 0 ? "Nudge: +%lld" : "Nudge: %lld", static_cast<long long>(n));
    return buf;
}

// -- soft keys, pads, banks ----------------------------------------------------------

void StepScreenA::refreshPositions() {
    if (!main)
        return;
    syncGrid(nav, *main);
    EngineStatus const& st = host.status();
    if (st.playing) {
        double const pos = std::max(0.0, st.playPosition);
        // Track events use the position wrapped to the armed track's length; tempo changes and
        // sequence events use the unwrapped one.
        nav.nowTick = wrapTick(static_cast<std::uint64_t>(pos));
        nav.seqNowTick = static_cast<std::uint32_t>(std::min(pos, 4294967295.0));
    } else {
        nav.nowTick = wrapTick(main->cursorTick());
        nav.seqNowTick = main->cursorTick();
    }
}

void StepScreenA::softKey(int key, bool shiftDown) {
    // Done first so that an insert started by this key lands at the present position.
    refreshPositions();
    if (shiftDown) {
        if (key == 0 && main) {
            int const tc = main->timeCorrect();
            // Cycles 1 to 8, then 0, then 1 again.
            main->setTimeCorrect(tc >= 1 && tc <= 7 ? tc + 1 : tc == 8 ? 0 : tc == 0 ? 1 : 2);
            syncGrid(nav, *main);
        } else if (key == 1) {
            // Swing is the project's, so its key works without the Main screen too.
            if (main)
                main->cycleSwing(+1);
            else
                MainNav::cycleSwingOf(host.project(), +1);
        } else if (key == 2) {
            openOptions();
        }
        return;
    }
    if (key == 0) {
        trackPickHeld = true;
        trackPickUsed = false;
        pickDownMs = host.millis();
        // The pick page opens on the bank of the current track: track 37 gives 37 / 16 = 2. A
        // latched page keeps the bank it already shows.
        if (!trackPickLatched)
            trackPickBank = host.armedTrack() ? std::clamp(host.currentTrack() / 16, 0, 7) : 0;
    } else if (key == 1) {
        nav.viewFilter = (nav.viewFilter + 1) % 4;
        // The hold is dropped because the held note may have no row under the new filter.
        nav.held = false;
        nav.reindex();
    } else if (key == 2) {
        openInsert();
    }
}

void StepScreenA::softKeyUp(int key) {
    if (key != 0 || !trackPickHeld)
        return;
    trackPickHeld = false;
    // Only a tap shorter than half a second, with no pad or bank key used meanwhile, toggles the
    // latch. After a longer press or a pick, the page just closes unless it was latched before.
    if (!trackPickUsed && host.millis() - pickDownMs < 500)
        trackPickLatched = !trackPickLatched;
}

bool StepScreenA::pickPageShown(std::uint32_t nowMs, bool shiftDown) const {
    if (shiftDown)
        return false;
    // Held without use, the page appears at 500 ms, the moment from which softKeyUp() no longer
    // takes the press for a tap.
    return trackPickLatched || (trackPickHeld && (trackPickUsed || nowMs - pickDownMs > 499));
}

void StepScreenA::pad(int n) {
    if (trackPickHeld && !host.softKeyHeld(0))
        trackPickHeld = false;  // its release went to a screen pushed meanwhile
    if (trackPickHeld || trackPickLatched) {
        // Set before the track is checked, so even a pad without a track keeps the release from
        // toggling the latch.
        trackPickUsed = trackPickHeld;
        // Pad 3 in bank 2 means track 35.
        int const t = n + 16 * trackPickBank;
        Sequence const* seq = host.project().findSequence(host.currentSequenceId());
        if (!seq || t < 0 || t >= static_cast<int>(seq->tracks.size()) || t == host.currentTrack())
            return;
        if (main)
            main->pickTrack(std::min(t, static_cast<int>(seq->tracks.size()) - 1));
        else
            host.armTrack(seq->id, t);
        return;
    }
    NoteEvent* note = nav.heldNote();
    if (!note)
        return;
    int const p = n + 16 * host.padBank();
    // Outside track picking, a pad gives the held note its pitch: a pitched note if the armed
    // program plays notes, else the pad number limited to 0..127.
    note->n = static_cast<std::uint16_t>(playsNotes(host.armedProgram()) ? pitchedNoteOfPad(p) : std::clamp(p, 0, 127));
}

bool StepScreenA::bankStep(int steps) {
    if (!trackPickHeld && !trackPickLatched)
        return false;
    trackPickUsed = trackPickHeld;
    // The mask wraps both ways over eight banks: one step down from 0 gives 7.
    trackPickBank = (trackPickBank + steps) & 7;
    return true;
}

void StepScreenA::padBank() {
    if (trackPickHeld)
        trackPickUsed = true;
}

// -- erase and copy --------------------------------------------------------------------

void StepScreenA::erase(bool shiftDown) {
    nav.fresh();
    Track* track = nav.track();
    StepEditNav::Item const* it = nav.selectedItem();
    if (!track || !it)
        return;
    Sequence* seq = nav.sequence();
    // Copied, because selectedItem() points into the rows that reindex() rebuilds below.
    StepEditNav::Item const item = *it;
    if (shiftDown) {
        // With SHIFT the event is only copied. The shared clipboard is replaced once a kind has
        // been set, so it keeps its old content otherwise.
        StepEditNav::Clip clip;
        if (item.seqEvent && seq) {
            clip.kind = 3;
            clip.autoEvent = std::as_const(seq->seqAuto)[item.index];
        } else if (item.tempo && seq) {
            clip.kind = 2;
            clip.tempoChange = std::as_const(seq->tempo)[item.index];
        } else if (item.automation) {
            clip.kind = 1;
            clip.autoEvent = std::as_const(track->automation)[item.index];
        } else if (item.isNote()) {
            clip.kind = 0;
            clip.note = std::as_const(track->events)[item.index];
        }
        if (clip.kind >= 0)
            StepEditNav::clip() = clip;
        return;
    }
    // Erasing shifts the indices of later events, so a held index could end up on another note.
    nav.held = false;
    if (item.seqEvent && seq)
        seq->seqAuto.erase(seq->seqAuto.begin() + static_cast<std::ptrdiff_t>(item.index));
    else if (item.tempo && seq)
        seq->tempo.erase(seq->tempo.begin() + static_cast<std::ptrdiff_t>(item.index));
    else if (item.automation)
        track->automation.erase(track->automation.begin() + static_cast<std::ptrdiff_t>(item.index));
    else
        track->events.erase(track->events.begin() + static_cast<std::ptrdiff_t>(item.index));
    nav.reindex();
    // The row number is kept, which selects the event after the erased one, or the last row if
    // there is none.
    nav.selected = std::clamp(nav.selected, 0, std::max(0, static_cast<int>(nav.items.size()) - 1));
}

// -- knobs -------------------------------------------------------------------------------

void StepScreenA::knob(KnobEvent const& e) {
    if (e.knob < 0 || e.knob > 2)
        return;
    nav.fresh();
    StepEditNav::Item const* it = nav.selectedItem();
    if (it && it->isNote()) {
        if (NoteEvent* note = nav.selNote())
            noteknob::set(*note, static_cast<noteknob::Knob>(e.knob + (e.shift ? 3 : 0)), e.value, maxLength());
        return;
    }
    Track* track = nav.track();
    if (e.delta == 0 || !it || !track)
        return;
    if (it->seqEvent)
        nav.seqAutoKnob(e.knob, e.delta);
    else if (it->automation)
        nav.autoKnob(*track, e.knob, e.delta);
    else if (it->tempo)
        nav.tempoKnob(e.knob, e.delta);
}

bool StepScreenA::knobRange(int knob, bool shiftDown, int& lo, int& hi) const {
    if (knob < 0 || knob > 2)
        return false;
    Track const* track = nav.track();
    StepEditNav::Item const* it = nav.selectedItem();
    // No rebuild here: a stale row is refused rather than read.
    if (!track || !it || !it->isNote() || it->index >= track->events.size())
        return false;
    // Must pick the knob as knob() does, so that the range fits the value being set.
    return noteknob::knobRange(track->events[it->index], static_cast<noteknob::Knob>(knob + (shiftDown ? 3 : 0)),
                               maxLength(), lo, hi);
}

// -- per frame: the current track and following the play position ---------------------------

void StepScreenA::putCursor(std::uint32_t t) {
    std::uint32_t const grid = nav.tcTicks;
    // The second argument is the grid step number, so tick 960 on a grid of 240 gives 4. Without a
    // grid, or with one above 480 ticks, it is the tick itself.
    main->setCursor(t, grid > 0 && grid <= 480 ? t / grid : t);
}

void StepScreenA::select(std::uint32_t m) {
    // A held note keeps the selection, but the position is still recorded, so that dropping the
    // note does not make the list jump at an unchanged position.
    if (!nav.held) {
        nav.fresh();
        nav.selectAtOrAfter(m);
    }
    followedTick = m;
}

void StepScreenA::apply(std::uint32_t m) {
    m = wrapTick(m);
    nav.nowTick = m;
    nav.seqNowTick = main->cursorTick();
    // At an unchanged position the selection is left alone, which lets the user scroll the list
    // while stopped.
    if (m == followedTick) {
        followedTick = m;
        return;
    }
    select(m);
}

void StepScreenA::locate() {
    locateRequest = false;
    nav.fresh();
    StepEditNav::Item const* it = nav.selectedItem();
    std::uint32_t const m = it ? nav.tickOf(*it) : main->cursorTick();
    putCursor(m);
    // Recorded before apply(), so that apply() finds no change and keeps the selected row, as long
    // as wrapTick() leaves the tick unchanged. Otherwise it would jump to the first of several
    // events on the same tick.
    followedTick = main->cursorTick();
    apply(main->cursorTick());
}

void StepScreenA::tick() {
    if (trackPickHeld && !host.softKeyHeld(0))
        trackPickHeld = false;
    // The held index and selected row belong to the old track's events, so both are reset before
    // the rows are rebuilt. The view filter stays.
    if (host.currentSequenceId() != nav.seqId || host.currentTrack() != nav.trackIndex) {
        nav.seqId = host.currentSequenceId();
        nav.trackIndex = host.currentTrack();
        nav.held = false;
        nav.selected = 0;
        nav.column = 0;
        nav.editing = false;
        nav.reindex();
    }
    if (!nav.flexName && flexPresetName)
        nav.flexName = flexPresetName;
    if (!main)
        return;
    syncGrid(nav, *main);
    EngineStatus const& st = host.status();
    bool const running = st.playing != 0;
    double const pos = std::max(0.0, st.playPosition);
    bool const hold = host.stepSettings().hold;
    auto play = [&] {
        std::uint32_t const m = wrapTick(static_cast<std::uint64_t>(pos));
        nav.nowTick = m;
        nav.seqNowTick = static_cast<std::uint32_t>(std::min(pos, 4294967295.0));
        // With the hold setting the list does not follow playback, but followedTick still
        // advances.
        if (m == followedTick || hold) {
            followedTick = m;
            return;
        }
        select(m);
    };
    // Playback has just stopped. With the hold setting the cursor goes to the selected row, since
    // the list stayed there; the check for empty rows guards the dereference of selectedItem().
    if (wasPlaying && !running) {
        nav.fresh();
        if (hold && !nav.held && !nav.items.empty()) {
            std::uint32_t const t = nav.tickOf(*nav.selectedItem());
            putCursor(t);
            followedTick = wrapTick(t);
        }
        wasPlaying = false;
        if (locateRequest) {
            locate();
        } else {
            locateRequest = false;
            apply(main->cursorTick());
        }
    } else if (wasPlaying) {
        // During playback a pending locate is dropped, so scrolling never moves the cursor under
        // the running sequence.
        locateRequest = false;
        play();
    } else {
        // Covers both staying stopped and the first frame of playback; from the next frame on, the
        // branches above apply.
        wasPlaying = running;
        if (locateRequest) {
            if (running) {
                locateRequest = false;
                play();
            } else {
                locate();
            }
        } else if (running) {
            play();
        } else {
            apply(main->cursorTick());
        }
    }
}

// -- drawing -------------------------------------------------------------------------------

void StepScreenA::draw(juce::Graphics& g, int w, int h, bool shiftDown, bool) {
    std::string const swing = std::to_string(MainNav::swingOf(host.project())) + "%";
    // Also refreshes the rows, so drawing may change the nav. The pick page is painted last, over
    // the list.
    StepEditView const view = buildStepEditView(nav, swing, trackPickLatched);
    drawStepEditScreen(g, view, w, h, shiftDown);
    if (drawPickPage && pickPageShown(host.millis(), shiftDown))
        drawPickPage(g, w, h, trackPickBank);
}

}  // namespace orvl
