/*
 * Turns the state of a StepEditNav into plain text and numbers for the painter.
 * buildStepEditView() first refreshes the nav, then copies the header values, formats a window of
 * up to eight rows around the selection, and fills the detail fields for the selected event. Rows
 * and details share the same formatters, so a value reads alike in both places. Indices are
 * checked against the model before they are read, and a row without a matching event gives empty
 * text.
 */
#include "screens/sequence/StepEditView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "screens/sequence/NoteKnob.h"
#include "sequencer/TimeBase.h"
#include "ui/NameField.h"

namespace orvl {

BarBeatTick positionOf(Sequence const* seq, std::uint32_t tick) {
    if (!seq)
        return {tick / kTicksPerBar4, (tick % kTicksPerBar4) / kTicksPerQuarter, tick % kTicksPerQuarter};
    unsigned const bar = barAt(*seq, tick);
    std::uint32_t const start = barStart(*seq, bar);
    // A tick before the bar start counts as 0, since the unsigned subtraction would otherwise wrap
    // to a huge remainder.
    std::uint32_t const rem = tick >= start ? tick - start : 0;
    unsigned const den = sigAt(*seq, bar).den;
    // A beat is one unit of the signature's denominator: with 8 it is an eighth of a 4/4 bar. A
    // zero denominator is read as 1, and the lower bound keeps the divisions below from dividing
    // by zero.
    std::uint32_t const beatLen = std::max<std::uint32_t>(1, kTicksPerBar4 / (den ? den : 1));
    return {bar, rem / beatLen, rem % beatLen};
}

std::string positionText(Sequence const* seq, std::uint32_t tick) {
    BarBeatTick const p = positionOf(seq, tick);
    // Bars and beats are stored from 0 and shown from 1; the tick is shown from 0.
    return bbtText(static_cast<int>(p.bar) + 1, static_cast<int>(p.beat) + 1, p.tick);
}

namespace {

std::string noteLabel(StepEditNav const& nav, Track const& track, NoteEvent const& note) {
    Program const* program = nav.trackProgram();
    // Type 2 tracks and programs other than drum ones show a note name. A drum program, or no
    // program on another track type, shows a pad name.
    bool const named = track.type == 2 || (program && program->type != ProgramType::Drum);
    std::string s = named ? noteName(note.n) : StepEditNav::padName(note.n);
    // A negative sl adds nothing; 0 shows as S1.
    if (note.sl >= 0)
        s += " S" + std::to_string(note.sl + 1);
    return s;
}

std::string tempoText(double bpm) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2f", bpm);
    return buf;
}

}  // namespace

std::string seqEventValue(StepEditNav const& nav, AutoEvent const& ev) {
    if (ev.p == autotarget::kFlexPattern) {
        // Maps 0..1 onto sixteen patterns and clamps values outside that range. For example 0.5
        // gives 7.5, which rounds to 8 and reads "9" when no flexName is set.
        int const n = static_cast<int>(std::clamp<long>(std::lround(ev.v * 15.0), 0, 15));
        return nav.flexName ? nav.flexName(n) : std::to_string(n + 1);
    }
    if (ev.p == autotarget::kFlexMix)
        return std::to_string(std::lround(ev.v * 100.0)) + "%";
    return ev.v >= 0.5f ? "Loop" : "One-shot";
}

std::string stepRowText(StepEditNav const& nav, StepEditNav::Item const& item) {
    Track const* track = nav.track();
    Sequence const* seq = nav.sequence();
    if (item.tempo || item.seqEvent) {
        if (!seq)
            return {};
        if (item.tempo)
            return item.index < seq->tempo.size() ? "Tempo: " + tempoText(seq->tempo[item.index].bpm) : "";
        if (item.index >= seq->seqAuto.size())
            return {};
        AutoEvent const& ev = seq->seqAuto[item.index];
        char const* label = ev.p == autotarget::kFlexPattern ? "Flex Beat"
                            : ev.p == autotarget::kFlexMix   ? "Flex Beat Mix"
                                                             : "Flex Beat Mode";
        return std::string(label) + ": " + seqEventValue(nav, ev);
    }
    if (!track)
        return {};
    if (item.automation)
        return item.index < track->automation.size()
                   ? nav.autoName(track->automation[item.index], nav.trackProgram(), true)
                   : "";
    return item.index < track->events.size() ? noteLabel(nav, *track, track->events[item.index]) : "";
}

StepEditView buildStepEditView(StepEditNav& nav, std::string swingText, bool pickLatched) {
    // Must come before selectedItem(): sel points into nav.items, which a rebuild would replace.
    // Nothing below rebuilds the rows, so sel stays valid to the end.
    nav.fresh();
    StepEditView v;
    Track const* track = nav.track();
    Sequence const* seq = nav.sequence();
    StepEditNav::Item const* sel = nav.selectedItem();
    if (nav.editing && (!sel || !sel->isNote()))
        nav.editing = false;
    if (track)
        v.trackName = track->name.empty() ? "Track" : track->name;
    v.nowText = positionText(seq, nav.nowTick);
    v.tcLabel = nav.tcLabel;
    v.swingText = std::move(swingText);
    v.column = nav.column;
    v.editing = nav.editing;
    v.viewFilter = nav.viewFilter;
    v.pickLatched = pickLatched;
    v.rowCount = static_cast<int>(nav.items.size());
    v.selected = nav.selected;
    // Keeps four rows above the selection where possible. With 20 rows and row 18 selected, 14 is
    // cut to 12 and rows 12 to 19 are built; with fewer than eight rows the window starts at 0.
    v.firstRow = std::clamp(nav.selected - 4, 0, std::max(v.rowCount - 8, 0));
    // The clamp keeps the cast within the six knobs: 0 to 2 plain, 3 to 5 with SHIFT.
    auto const knob = static_cast<noteknob::Knob>(std::clamp(nav.valueKind, 0, 5));
    int const end = std::min(v.firstRow + 8, v.rowCount);
    for (int r = v.firstRow; r < end; ++r) {
        StepEditNav::Item const& item = nav.items[static_cast<std::size_t>(r)];
        EventRow row;
        BarBeatTick const p = positionOf(seq, nav.tickOf(item));
        row.bar = p.bar;
        row.beat = p.beat;
        row.tick = p.tick;
        row.text = stepRowText(nav, item);
        if (item.isNote() && track && item.index < track->events.size()) {
            NoteEvent const& note = track->events[item.index];
            row.valueLabel = noteknob::listName(knob);
            row.valueText = noteknob::text(note, knob);
            row.held = nav.held && nav.heldIndex == item.index;
        }
        v.rows.push_back(std::move(row));
    }
    if (!sel)
        return v;
    v.detailTime = positionText(seq, nav.tickOf(*sel));
    if (sel->seqEvent && seq && sel->index < seq->seqAuto.size()) {
        v.detail = StepEditView::Detail::SeqEvent;
        v.detailValue = seqEventValue(nav, seq->seqAuto[sel->index]);
    } else if (sel->tempo && seq && sel->index < seq->tempo.size()) {
        v.detail = StepEditView::Detail::Tempo;
        v.detailValue = tempoText(seq->tempo[sel->index].bpm);
    } else if (sel->automation && track && sel->index < track->automation.size()) {
        v.detail = StepEditView::Detail::Automation;
        v.detailValue = nav.autoValueText(track->automation[sel->index], nav.trackProgram());
    } else if (sel->isNote() && track && sel->index < track->events.size()) {
        v.detail = StepEditView::Detail::Note;
        // Notes fill noteTexts instead, so the time set above is cleared again.
        v.detailTime.clear();
        NoteEvent const& note = track->events[sel->index];
        for (int k = 0; k < 3; ++k) {
            // Knob k pairs with k + 3, its SHIFT function. For k = 1, slots 4 and 5 take knob 1
            // and slots 6 and 7 take knob 4.
            auto const plain = static_cast<noteknob::Knob>(k), shifted = static_cast<noteknob::Knob>(k + 3);
            v.noteTexts[static_cast<std::size_t>(4 * k)] = noteknob::name(plain);
            v.noteTexts[static_cast<std::size_t>(4 * k + 1)] = noteknob::text(note, plain);
            v.noteTexts[static_cast<std::size_t>(4 * k + 2)] = noteknob::name(shifted);
            v.noteTexts[static_cast<std::size_t>(4 * k + 3)] = noteknob::text(note, shifted);
        }
    }
    return v;
}

}  // namespace orvl
