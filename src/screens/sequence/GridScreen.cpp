/*
 * Runs a step grid for the current track: pads add, remove and paste notes, while the encoder,
 * knobs and keys move around or change the selected note. The page, row, cursor, selection and
 * copied note live in nav, which fetches the sequence and track through callbacks set in the
 * constructor. A pad press appends a note with a default length and remembers its index, and the
 * matching release writes the real length. Holding soft key 1 turns pad presses into picks until
 * it is released. A copied note (nav.clip) switches most controls off and makes the pads paste.
 */
#include "screens/sequence/GridScreen.h"

#include <algorithm>
#include <cmath>

#include "screens/PadLights.h"
#include "screens/ScreenHost.h"
#include "screens/sequence/GridDraw.h"
#include "screens/sequence/MainNav.h"
#include "screens/sequence/NoteKnob.h"
#include "sequencer/TimeBase.h"
#include "sequencer/TimeGrid.h"
#include "ui/Fonts.h"
#include "ui/Overlay.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

// Releasing soft key 1 sooner than this, with nothing picked, switches between row and track
// picking; from this time on the pick page shows.
constexpr std::uint32_t kTapMs = 500;


}  // namespace

// The callbacks look up the sequence and track on each call, so switching either one in the host
// needs no update here.
GridScreenA::GridScreenA(ScreenHost& owner) : host(owner) {
    // -1 means no note is sounding for the pad. The zeros from the header would read as note 0
    // being held.
    padNote.fill(-1);
    nav.sequenceFn = [this]() -> Sequence const* { return host.project().findSequence(host.currentSequenceId()); };
    nav.trackFn = [this]() -> Track* {
        Sequence* s = host.project().findSequence(host.currentSequenceId());
        if (!s || host.currentTrack() < 0 || static_cast<std::size_t>(host.currentTrack()) >= s->tracks.size())
            return nullptr;
        return &s->tracks[static_cast<std::size_t>(host.currentTrack())];
    };
    nav.stepTicksFn = [this]() -> unsigned {
        int const tc = main ? main->timeCorrect() : 3;
        unsigned const ticks = timeCorrectTicks(tc);
        return ticks > 0 ? ticks : kSixteenthTicks;  // off steps by 1/16
    };
    // Swing is the project's, with or without the Main screen.
    nav.swingFn = [this] { return static_cast<float>(MainNav::swingOf(host.project()) - 50) / 25.0f; };
    // On a program that plays notes the row is a pad position and is converted to its pitch;
    // otherwise the row number is the note number.
    nav.rowNoteFn = [this](int r) -> std::uint16_t {
        Track const* t = nav.track();
        if (t && playsNotes(host.project().findProgram(t->program)))
            return static_cast<std::uint16_t>(pitchedNoteOfPad(r));
        return static_cast<std::uint16_t>(r);
    };
}

// The held key counts too, because the pick page appears by time alone, without another input
// event.
bool GridScreenA::animating() const { return pickHeld || host.status().state != 0; }

void GridScreenA::setRow(int r) {
    nav.row = std::clamp(r, 0, GridNav::kRows - 1);
    // The visible window scrolls only as far as needed to bring the row in at its top or bottom
    // edge.
    if (nav.row < nav.rowTop)
        nav.rowTop = nav.row;
    else if (nav.row > nav.rowTop + GridNav::kVisibleRows - 1)
        nav.rowTop = nav.row - (GridNav::kVisibleRows - 1);
    // A selected note moves along with the row. This holds for every caller, so picking a row or
    // changing the pad bank also changes its note number.
    Track* t = nav.track();
    if (t && nav.selection && *nav.selection < t->events.size())
        t->events[*nav.selection].n = nav.rowNote(nav.row);
}

void GridScreenA::turn(int n) {
    if (nav.clip || n == 0)
        return;
    if (!host.shiftHeld()) {
        nav.moveCursor(n);
        return;
    }
    // Turns of 1 to 19 move one row, larger ones a tenth of their size: 12 gives 1, 20 gives 2,
    // -35 gives -3.
    int const d = n >= 1 && n <= 19 ? 1 : n <= -1 && n >= -19 ? -1 : n / 10;
    setRow(nav.row + d);
}

void GridScreenA::push() {
    host.setEditing(false);
    if (nav.clip)
        return;
    Track const* t = nav.track();
    // A valid selection is dropped. An index past the end of the events counts as no selection, so
    // the note under the cursor is looked up instead.
    if (nav.selection && t && *nav.selection < t->events.size()) {
        nav.selection.reset();
        return;
    }
    nav.selection.reset();
    int const at = nav.noteAt(nav.row, nav.cursorInUse());
    if (at >= 0)
        nav.selection = static_cast<std::size_t>(at);
}

// A note late in the sequence can belong to step 0 of the next pass, so its offset is taken from
// the end and comes out negative. With a length of 3840 and a note at 3820 on step 0, the offset
// is -20 ticks and the result -2.
int GridScreenA::nudgeTens(NoteEvent const& note) const {
    int const s = nav.stepOf(note.t);
    unsigned const len = nav.seqLen();
    double const off = s == 0 && note.t >= len / 2 ? static_cast<double>(note.t) - len
                                                   : static_cast<double>(note.t) - nav.tickOf(s);
    return static_cast<int>(std::lround(off / 10.0));
}

// Returns false only while a note is being copied. A turn that changes nothing, for lack of a
// selection or because of a collision, still returns true.
bool GridScreenA::heldTurn(int n) {
    if (nav.clip)
        return false;
    NoteEvent* note = nav.selected();
    if (!note || n == 0)
        return true;
    int const s = nav.stepOf(note->t);
    unsigned const raw = nav.stepTicksFn ? nav.stepTicksFn() : 0u;
    // Stays under half a step, so the nudge does not reach the midpoint to the next step: 240
    // ticks give (120 - 1) / 10 = 11, or 110 ticks at most.
    int const limit = raw == 0 ? 11 : static_cast<int>((raw / 2 - 1) / 10);
    int const o = std::clamp(nudgeTens(*note) + n, -limit, limit);
    // The position is rebuilt from the step, so a nudge lands on a multiple of ten from it: a note
    // 14 ticks late reads as 1, and one click up puts it at 20.
    std::int64_t v = static_cast<std::int64_t>(nav.tickOf(s)) + 10 * o;
    // An early nudge on step 0 wraps to the end of the sequence, where nudgeTens reads it back as
    // negative.
    if (v < 0)
        v = std::max<std::int64_t>(v + nav.seqLen(), 0);
    auto const tick = static_cast<std::uint32_t>(std::min<std::int64_t>(v, 0xFFFFFFFFll));
    Track* t = nav.track();
    auto const& events = std::as_const(t->events);
    // Two notes with the same number may not share a tick, so such a nudge leaves the note where
    // it is.
    for (NoteEvent const& other : events)
        if (&other != note && other.n == note->n && other.t == tick)
            return true;
    note->t = tick;
    return true;
}

std::string GridScreenA::heldLabel() const {
    if (nav.clip)
        return {};
    NoteEvent const* note = nav.selected();
    if (!note)
        return {};
    int const o = nudgeTens(*note);
    std::string text = "Nudge: ";
    if (o >= 1)
        text += '+';
    text += std::to_string(o);
    return text;
}

// Two bars of the sequence's own time signature, or 7680 ticks when there is no sequence.
double GridScreenA::maxLength() const {
    Sequence const* s = nav.sequence();
    return s ? 2.0 * barTicks(s->num, s->den) : 7680.0;
}

void GridScreenA::knob(KnobEvent const& e) {
    if (nav.clip)
        return;
    NoteEvent* note = nav.selected();
    if (!note)
        return;
    // SHIFT selects the second set of three values, so knob 1 becomes kind 4. A knob outside 0 to
    // 2 maps to None.
    int const kind = e.knob >= 0 && e.knob <= 2 ? e.knob + (e.shift ? 3 : 0) : noteknob::None;
    noteknob::set(*note, static_cast<noteknob::Knob>(kind), e.value, maxLength());
}

bool GridScreenA::knobRange(int knob, bool shift, int& lo, int& hi) const {
    if (nav.clip || knob < 0 || knob > 2)
        return false;
    NoteEvent const* note = nav.selected();
    if (!note)
        return false;
    // Uses the same knob mapping and maximum length as knob(), so the range describes the value
    // that knob() sets. The two must change together.
    return noteknob::knobRange(*note, static_cast<noteknob::Knob>(knob + (shift ? 3 : 0)), maxLength(), lo, hi);
}

void GridScreenA::softKey(int key, bool shift) {
    // While a note is being copied, key 0 ends the copying and the other two still turn pages;
    // SHIFT makes no difference.
    if (nav.clip) {
        if (key == 0)
            nav.clip.reset();
        else if (key == 1 || key == 2)
            nav.page(key == 1 ? -1 : 1);
        return;
    }
    if (!shift) {
        // The press only starts the hold. softKeyUp decides whether it was a tap, and pad() and
        // bankStep() set pickUsed to rule that out.
        if (key == 0) {
            pickHeld = true;
            pickUsed = false;
            Sequence const* s = nav.sequence();
            // Track picking opens on the bank of the current track: track index 37 gives bank 2.
            pickBank = s && host.armedTrack() ? std::clamp(host.currentTrack(), 0, kMaxTracks - 1) / 16 : 0;
        } else if (key == 1 || key == 2) {
            nav.page(key == 1 ? -1 : 1);
        }
        return;
    }
    if (key == 0 && main) {
        // 1/8 .. 1/64T, OFF, then 1/8 again.
        int const tc = main->timeCorrect();
        main->setTimeCorrect(tc >= 1 && tc < 8 ? tc + 1 : tc == 8 ? 0 : 1);
    } else if (key == 1) {
        // Swing is the project's, so its key works without the Main screen too.
        if (main)
            main->cycleSwing(1);
        else
            MainNav::cycleSwingOf(host.project(), 1);
    } else if (key == 2) {
        follow = !follow;
    }
}

void GridScreenA::softKeyUp(int key) {
    if (key != 0 || !pickHeld)
        return;
    pickHeld = false;
    // A pick made within the tap time must not flip the mode as well, hence the pickUsed test.
    if (!pickUsed && host.millis() - host.softKeyDownMs(0) < kTapMs)
        pickTracks = !pickTracks;
}

void GridScreenA::pad(int p) {
    if (p < 0 || p > 15)
        return;
    if (pickHeld) {
        // If the key is no longer down, the hold is stale: it is dropped and the press falls
        // through to normal step entry.
        if (host.softKeyHeld(0)) {
            pickUsed = true;
            if (pickTracks) {
                // The selection and padEvents are indexes into the old track's events, so they are
                // dropped with the copied note. padNote is kept, so pads still down can release
                // their sound.
                if (main && main->pickTrack(pickBank, p)) {
                    nav.selection.reset();
                    nav.clip.reset();
                    nav.padEvents.fill(std::nullopt);
                }
            } else {
                // Pad 5 in bank 2 picks row 37.
                setRow(p + 16 * host.padBank());
            }
            return;
        }
        pickHeld = false;
    }
    Track* t = nav.track();
    int const s = nav.pageInUse() + p;
    if (!t || s >= nav.totalSteps())
        return;
    int const at = nav.noteAt(nav.row, s);
    std::uint16_t const rowNote = nav.rowNote(nav.row);
    // Pasting fills an empty step and clears an occupied one, but leaves the copied note's own
    // cell alone.
    if (nav.clip) {
        if (at < 0) {
            // The copy keeps the other note values; only its place and its number follow the pad
            // and the row.
            NoteEvent copy = *nav.clip;
            copy.t = nav.placeAt(s, nav.clipOffset);
            copy.n = rowNote;
            t->events.push_back(copy);
            host.auditionNote(copy);
            // Released at once, because a paste leaves padNote unset and padUp would not do it.
            host.releaseAudition(copy.n);
        } else if (!(rowNote == nav.clip->n && s == nav.clipStep)) {
            nav.erase(static_cast<std::size_t>(at));
        }
        return;
    }
    if (at >= 0) {
        nav.erase(static_cast<std::size_t>(at));
        return;
    }
    NoteEvent note;
    note.t = nav.tickOf(s);
    note.n = rowNote;
    // A last velocity of 0 is raised to 1.
    int const v = host.fullLevel() ? 127 : host.lastVelocity();
    note.v = static_cast<std::uint8_t>(std::clamp(v, 1, 127));
    // One step is the provisional length until padUp measures the hold.
    note.d = nav.step();
    t->events.push_back(note);
    nav.padEvents[static_cast<std::size_t>(p)] = t->events.size() - 1;
    if (!nav.selection)
        nav.cursor = s;
    host.auditionNote(note);
    padNote[static_cast<std::size_t>(p)] = note.n;
    padDownMs[static_cast<std::size_t>(p)] = host.millis();
}

// Does nothing for a pad that entered no note, such as one that erased, pasted or picked.
void GridScreenA::padUp(int p) {
    if (p < 0 || p > 15 || padNote[static_cast<std::size_t>(p)] < 0)
        return;
    auto const i = static_cast<std::size_t>(p);
    double const held = static_cast<double>(host.millis() - padDownMs[i]);
    // Milliseconds to ticks by way of beats: 500 ms at 120 BPM is one beat, so kTicksPerQuarter.
    // Very short holds are raised to 1 tick.
    long length = std::lround(held / 60000.0 * host.tempo() * kTicksPerQuarter);
    if (length <= 0)
        length = 1;
    Track* t = nav.track();
    // The index is checked again because the events may have shrunk while the pad was down.
    if (t && nav.padEvents[i] && *nav.padEvents[i] < t->events.size())
        t->events[*nav.padEvents[i]].d = static_cast<std::uint32_t>(std::min<long>(length, 0xFFFFFFFFl));
    nav.padEvents[i].reset();
    // Releases the number stored at the press, so a row change during the hold cannot leave the
    // old note sounding.
    host.releaseAudition(padNote[i]);
    padNote[i] = -1;
}

bool GridScreenA::bankStep(int d) {
    if (!pickHeld || !pickTracks)
        return false;
    pickUsed = true;
    // The mask wraps within eight banks both ways: 7 + 1 gives 0, and 0 - 1 gives 7.
    pickBank = (pickBank + d) & 7;
    return true;
}

void GridScreenA::padBank() {
    // During a hold the new bank only changes which rows are on offer; the current row stays.
    if (pickHeld) {
        pickUsed = true;
        return;
    }
    setRow(16 * std::clamp(host.padBank(), 0, 7));
    // setRow alone would scroll just far enough, leaving the bank's first row at the bottom when
    // moving down.
    nav.rowTop = nav.row;
}

void GridScreenA::erase(bool shift) {
    if (nav.clip)
        return;
    int const at = nav.noteAt(nav.row, nav.cursorInUse());
    if (at < 0)
        return;
    if (!shift) {
        nav.erase(static_cast<std::size_t>(at));
        return;
    }
    Track const* t = nav.track();
    NoteEvent const& note = std::as_const(t->events)[static_cast<std::size_t>(at)];
    nav.selection.reset();
    nav.clip = note;
    nav.clipRow = nav.row;
    nav.clipStep = nav.cursorInUse();
    int const s = nav.stepOf(note.t);
    unsigned const len = nav.seqLen();
    // The same wrap around the end as in nudgeTens, but in exact ticks, so a paste can repeat the
    // note's timing against another step.
    nav.clipOffset = s == 0 && note.t >= len / 2 ? static_cast<int>(static_cast<std::int64_t>(note.t) - len)
                                                 : static_cast<int>(static_cast<std::int64_t>(note.t) - nav.tickOf(s));
}

void GridScreenA::tick() {
    if (pickHeld && !host.softKeyHeld(0))
        pickHeld = false;
    EngineStatus const& st = host.status();
    if (!follow || nav.clip || st.state == 0)
        return;
    double t = std::max(st.position, 0.0);
    // A track with its own length loops apart from the sequence, so its place comes from the
    // transport position: 5000 with a length of 1920 gives 1160.
    if (Track const* armed = host.armedTrack(); armed && !armed->lenFollows && armed->len != 0)
        t = std::fmod(std::max(std::floor(st.transportPosition), 0.0), static_cast<double>(armed->len));
    // Capped before the cast, since converting a double too large for unsigned is undefined.
    int const step = nav.playingStep(static_cast<unsigned>(std::min(t, 4294967295.0)));
    nav.pageStart = std::clamp(step - step % GridNav::kPageSteps, 0, nav.lastPageStart());
}

std::array<GridCell, 16> GridScreenA::pickCells() const {
    // Without the Main screen there are no tracks to list, so the cells stay at their defaults.
    if (pickTracks)
        return main ? main->trackCells(pickBank) : std::array<GridCell, 16>{};
    std::array<GridCell, 16> cells;
    Project const& p = host.project();
    int const bank = std::clamp(host.padBank(), 0, 7);
    Track const* armed = host.armedTrack();
    Program const* program = armed ? p.findProgram(armed->program) : nullptr;
    for (int i = 0; i < 16; ++i) {
        int const q = 16 * bank + i;
        GridCell& c = cells[static_cast<std::size_t>(i)];
        c.label = padName(q);
        c.lit = q == nav.row;
        c.colour = theme().accent;
        Pad const* pad = program ? p.findPad(program->id, q) : nullptr;
        // A pad counts as filled only if its first layer names a sample that the project still
        // has.
        c.filled = pad && !pad->layers.empty() && p.findSample(pad->layers.front().sample) != nullptr;
    }
    return cells;
}

bool GridScreenA::padPicture(std::array<PadColor, 16>& out, int) const {
    using namespace padlights;
    // Waiting out the tap time keeps a tap from flashing the pick page; a pick or bank step shows
    // it at once.
    bool const late = pickUsed || host.millis() - host.softKeyDownMs(0) >= kTapMs;
    if (pickHeld && late && !nav.clip) {
        std::array<GridCell, 16> const cells = pickCells();
        return fill(out, [&](int i) {
            GridCell const& c = cells[static_cast<std::size_t>(i)];
            return c.lit ? kBlue : !c.label.empty() ? kDimBlue : kOff;
        });
    }
    EngineStatus const& st = host.status();
    // -1 equals no step, so nothing is marked as playing while stopped.
    int playing = -1;
    if (st.state != 0) {
        double t = std::max(st.position, 0.0);
        if (Track const* shown = nav.track(); shown && !shown->lenFollows && shown->len != 0)
            t = std::fmod(std::max(std::floor(st.transportPosition), 0.0), static_cast<double>(shown->len));
        playing = nav.playingStep(static_cast<unsigned>(std::min(t, 4294967295.0)));
    }
    int const page = nav.pageInUse();
    int const total = nav.totalSteps();
    std::uint16_t const rowNote = nav.rowNote(nav.row);
    return fill(out, [&](int i) {
        int const s = page + i;
        // Tested first so that the copied note's mark wins over the note and playing colors.
        if (nav.clip && nav.clip->n == rowNote && s == nav.clipStep)
            return kOrange;
        if (s >= total)
            return kOff;
        if (nav.noteAt(nav.row, s) >= 0)
            return s == playing ? kBlue : kDimBlue;
        return s == playing ? kWhite : kOff;
    });
}

void GridScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool) {
    ScreenHost::UiHold hold(host);
    int const tc = main ? main->timeCorrect() : 3;
    std::string const tcText = main && tc >= 0 && tc < kTimeCorrectChoices ? timeCorrectLabel(tc) : "1/16";
    int const swing = MainNav::swingOf(host.project());
    int playStep = -1;
    if (host.status().state != 0)
        playStep = nav.playingStep(static_cast<unsigned>(std::clamp(host.status().position, 0.0, 4294967295.0)));
    drawGridEdit(g, nav, w, h, shift, tcText, swing, playStep, follow, pickTracks);
    bool const late = pickUsed || host.millis() - host.softKeyDownMs(0) >= kTapMs;
    if (pickHeld && !shift && !nav.clip && late) {
        g.setColour(theme().base);
        // The pick page covers the grid already drawn, leaving the top 28 pixels visible.
        g.fillRect(0, 28, w, h - 28);
        g.setColour(theme().text);
        g.setFont(kitFont(kFontValue));
        g.drawText(pickTracks ? "Tap a pad to select a track" : "Tap a pad to select", 8, 28, w - 16, 26,
                   juce::Justification::centredLeft, false);
        drawCellGrid(g, w, 56, h - 4, pickCells());
    }
}

}  // namespace orvl
