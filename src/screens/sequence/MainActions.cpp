// SEQUENCE ACTIONS and TRACK ACTIONS of the Main screen: the windows and what
// DO IT carries out. The undo step is opened by the soft key before DO IT
// runs and is named after the chosen action.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "screens/ActionsScreen.h"
#include "screens/PadParams.h"
#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/sequence/MainScreen.h"
#include "sequencer/BarEdits.h"
#include "sequencer/CopyEvents.h"
#include "sequencer/ExplodeTrack.h"
#include "sequencer/TimeBase.h"
#include "ui/NameField.h"

namespace orvl {

namespace {

using namespace actions_detail;

std::string upper(std::string s) {
    // toupper is undefined for negative values, which a plain char can hold, hence the cast to
    // unsigned char.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Builds title and text from one phrase: "Copy bars" gives the title "COPY BARS" and the text
// "Copy bars failed."
void failed(NavHost& host, std::string const& what) { host.showMessage(upper(what), what + " failed."); }

void refreshSelection(NavHost& screens, int seq, int track) {
    // The Main screen may not exist; then there is no selection to refresh.
    if (MainScreenA* m = mainScreenOf(screens))
        m->nav.select(seq, track);
}

// Pad position of a note: (note - 36) mod 128 on note programs, the note itself otherwise; -1 above 127.
int padOfNote(int note, bool noteProgram) {
    if (note < 0 || note > 127)
        return -1;
    return noteProgram ? padOfPitchedNote(note) : note;
}

// The tempo in force after the deleted bars survives the cut: the last change inside moves to their end.
void keepTempoAfterCut(Sequence& s, std::uint32_t from, std::uint32_t to) {
    // Has to run before the cut removes the changes in the range, and relies on the list being in
    // tick order. For a cut from 3840 to 7680 with changes at 3840 and 5760, the one at 5760 moves
    // to 7680.
    auto& list = s.tempo;
    // A change exactly at the end already sets the tempo there, and moving another onto it would
    // make two at one tick.
    for (TempoChange const& c : list)
        if (c.t == to)
            return;
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].t >= from && list[i].t < to) {
            list[i].t = to;
            return;
        }
    }
}

// false: the "At least one bar has to stay." stop.
bool deleteBars(Sequence& s, int first, int last) {
    // Bars count from 0 here, and the two ends may come in either order. Nothing is changed before
    // the check that a bar remains.
    int const bars = s.bars;
    int const lo = std::max(std::min(first, last), 0);
    int const hi = std::min(std::max(first, last), bars - 1);
    int const n = hi - lo + 1;
    if (n < 1 || n >= bars)
        return false;
    // Both ticks are taken while the bar count and signatures are still the old ones; the cuts
    // below all depend on them. The end is the start of the bar after the last deleted one.
    std::uint32_t const v = barStart(s, static_cast<unsigned>(lo));
    std::uint32_t const u = barStart(s, static_cast<unsigned>(hi + 1));
    keepTempoAfterCut(s, v, u);
    for (Track& t : s.tracks) {
        seqedit::detail::cut(t.events, v, u);
        seqedit::detail::cut(t.automation, v, u);
    }
    seqedit::detail::cut(s.tempo, v, u);
    seqedit::detail::cut(s.seqAuto, v, u);
    // The signatures are taken as one entry per bar, so the deleted bars' entries can be removed.
    // The new bar count is set before they are written back, so that list and count agree.
    std::vector<TimeSignature> sigs = barSigs(s);
    sigs.erase(sigs.begin() + lo, sigs.begin() + hi + 1);
    s.bars = static_cast<std::uint16_t>(bars - n);
    setBarSigs(s, sigs);
    auto const un = static_cast<std::uint32_t>(n);
    auto const ulo = static_cast<std::uint32_t>(lo);
    auto const uhi1 = static_cast<std::uint32_t>(hi + 1);
    // A loop point behind the deleted bars moves up by their number; one inside them falls back to
    // the first deleted bar. Deleting bars 2 to 4 of 8 turns a loop from 3 to 7 into 2 to 4.
    if (ulo < s.loopStart)
        s.loopStart = uhi1 <= s.loopStart ? s.loopStart - un : ulo;
    // Deleting the tail can leave the start past the end: removing bars 5 to 7 of 8 with a loop
    // from 6 to 8 gives 5, capped to 4. At least one bar remains, so the subtraction cannot go
    // below zero.
    s.loopStart = std::min<std::uint32_t>(s.loopStart, s.bars - 1u);
    if (ulo < s.loopEnd)
        s.loopEnd = uhi1 <= s.loopEnd ? s.loopEnd - un : ulo;
    s.loopEnd = std::min<std::uint32_t>(s.loopEnd, s.bars);
    // A loop whose bars were all deleted collapses to nothing and is widened to one bar. The start
    // is at most the last bar, so the new end still fits.
    if (s.loopEnd <= s.loopStart)
        s.loopEnd = s.loopStart + 1;
    return true;
}

// Joins the names of the notes with spaces, as pitches or as pads depending on the program. The
// result is filtered to the characters allowed in track names.
std::string explodeName(Project const& p, Program const* program, std::vector<int> const& notes) {
    bool const noteProgram = playsNotes(program);
    std::string name;
    for (int n : notes) {
        if (!name.empty())
            name += ' ';
        name += noteProgram ? noteName(n) : padLabel(n);
    }
    // Only a single pad gets its sample name added, and the index is checked before it reaches the
    // pad array.
    if (notes.size() == 1 && program && !noteProgram && notes[0] >= 0 && notes[0] < Program::kPads) {
        Pad const& pad = program->pads[static_cast<std::size_t>(notes[0])];
        if (!pad.layers.empty())
            if (Sample const* sample = p.findSample(pad.layers.front().sample))
                name += ' ' + sample->name;
    }
    return filteredName(name, seqTrackCharset());
}

// Works from the sequence id taken when the window opened and looks it up again, so it does
// nothing if that sequence is gone. A refused delete or bar copy returns early and skips the
// selection refresh at the end; the cases that call failed() still reach it.
void runSequenceAction(OverlayModel const& m, ProjectHost& project, SelectionHost& selection, NavHost& screens,
                       std::uint32_t seqId, int seqPos) {
    ProjectHost::UiHold hold(project);
    Project& p = project.project();
    Sequence* s = p.findSequence(seqId);
    if (!s)
        return;
    project.markEdited();
    // The fields count bars from 1, the edits from 0.
    int const first = m.intValue("first") - 1;
    int const last = m.intValue("last") - 1;
    // Copied up front, so the notices need not read through s after a case has added to or
    // overwritten the sequences.
    std::string const name = s->name;
    // The case numbers are positions in the Action list of openSequenceActions, which also uses
    // them to tie fields to actions. Reordering that list means changing all of these together.
    switch (m.listIndex("act")) {
    case 0:
        for (Track& t : s->tracks) {
            t.events.clear();
            t.automation.clear();
        }
        s->tempo.clear();
        s->seqAuto.clear();
        screens.notify("Sequence cleared", name);
        break;
    case 1:
        if (!deleteBars(*s, first, last)) {
            screens.showMessage("DELETE BARS", "At least one bar has to stay.");
            return;
        }
        screens.notify("Bars deleted", name);
        break;
    case 2:
        // The list index is already the 0-based bar to insert before; its last entry, End, equals
        // the bar count.
        if (seqedit::insertBars(*s, m.listIndex("before"), m.intValue("count"), nullptr))
            screens.notify("Bars inserted", name);
        else
            failed(screens, "Insert bars");
        break;
    case 3: {
        int const to = m.listIndex("seqTo");
        int const count = static_cast<int>(p.sequences.size());
        // An index past the existing sequences means a new one, which is allowed only below the
        // maximum.
        if (to < 0 || to >= count) {
            if (count >= MainNav::kMaxSequences) {
                failed(screens, "Copy sequence");
                break;
            }
            // Copied to a local first, because s points into the list that is about to grow. The
            // sequence and its tracks get fresh ids, so none is shared with the source.
            Sequence copy = *s;
            for (Track& t : copy.tracks)
                t.id = p.newId();
            copy.id = p.newId();
            p.sequences.push_back(std::move(copy));
        } else if (&p.sequences[static_cast<std::size_t>(to)] != s) {
            Sequence copy = *s;
            for (Track& t : copy.tracks)
                t.id = p.newId();
            Sequence& target = p.sequences[static_cast<std::size_t>(to)];
            // An overwritten sequence keeps its own id, so lookups by that id now find the copied
            // content; its tracks get new ids. Choosing the source itself copies nothing.
            copy.id = target.id;
            target = std::move(copy);
        }
        screens.notify("Sequence copied", name);
        break;
    }
    case 4: {
        Sequence* to = p.sequenceAt(m.listIndex("toSeq"));
        if (!to) {
            failed(screens, "Copy bars");
            break;
        }
        // "after" goes in as entered, where 0 is a valid choice, while first and last were already
        // lowered by one.
        if (!seqedit::copyBars(p, *s, first, last, *to, m.intValue("after"), m.intValue("copies"))) {
            screens.showMessage("COPY BARS", "A sequence holds 999 bars at most.");
            return;
        }
        screens.notify("Bars copied", name);
        break;
    }
    case 5: {
        Sequence* to = p.sequenceAt(m.listIndex("toSeq"));
        if (!to) {
            failed(screens, "Copy events");
            break;
        }
        // Capped to the track count of the target; an index equal to that count is the extra entry
        // after its existing tracks.
        int const track = std::min(m.listIndex("toTrk"), static_cast<int>(to->tracks.size()));
        if (seqedit::copyEvents(p, *s, m.listIndex("fromTrk"), first, last, *to, track, m.intValue("at") - 1,
                                m.listIndex("mode") == 1, m.intValue("copies")))
            screens.notify("Events copied", name);
        else
            failed(screens, "Copy events");
        break;
    }
    case 6: {
        // The clamp keeps the table index within 0 to 63 whatever the field returns.
        TimeSignature const sig = MainNav::kTimeSigTable[static_cast<std::size_t>(std::clamp(m.listIndex("ts"), 0, 63))];
        if (seqedit::changeTimeSig(*s, first, last, sig))
            screens.notify("Time signature changed", name);
        else
            failed(screens, "Change time signature");
        break;
    }
    default:
        return;
    }
    refreshSelection(screens, seqPos, selection.currentTrack());
}

// What the track window hands to DO IT. It holds an id and indexes instead of pointers, because
// the window stays open after the function that made it returns.
struct TrackCapture {
    std::uint32_t seqId = 0;
    int track = 0;
    int seqPos = 0;
    bool noteProgram = false;
    // Shared with the open window, so groups tapped there are seen when the action runs.
    std::shared_ptr<PadGroups> pads;
};

void runTrackAction(OverlayModel const& m, ScreenHost& host, TrackCapture const& c) {
    ScreenHost::UiHold hold(host);
    Project& p = host.project();
    Sequence* s = p.findSequence(c.seqId);
    // The track index is from when the window opened, so it is checked against the tracks present
    // now.
    if (!s || c.track < 0 || c.track >= static_cast<int>(s->tracks.size()))
        return;
    int const act = m.listIndex("act");
    // Opening the conversion window changes nothing itself, so this leaves before the project is
    // marked as edited.
    if (act == 4) {
        host.screens().open(kOpenConvertProgression, host, c.seqId, {.value = c.track});
        return;
    }
    host.markEdited();
    Track& track = s->tracks[static_cast<std::size_t>(c.track)];
    switch (act) {
    case 0:
        track.events.clear();
        host.notify("Track cleared", track.name);
        break;
    case 1:
        track.automation.clear();
        host.notify("Automation cleared", track.name);
        break;
    case 2: {
        // Explode adds tracks, so it is refused when the sequence is already full.
        if (s->tracks.size() >= static_cast<std::size_t>(MainNav::kMaxTracks)) {
            host.showMessage("EXPLODE", "There are already 128 tracks.");
            return;
        }
        Program const* program = p.findProgram(track.program);
        std::shared_ptr<PadGroups> const groups = c.pads;
        bool const noteProgram = c.noteProgram;
        // The first callback sorts notes into groups and gives -1 for a note without a pad; the
        // second names each new track from its notes.
        int const added = seqedit::explodeTrack(
            p, *s, c.track,
            [groups, noteProgram](int note) {
                int const pad = padOfNote(note, noteProgram);
                return pad < 0 || !groups ? -1 : groups->group[static_cast<std::size_t>(pad)];
            },
            [&p, program](std::vector<int> const& notes) { return explodeName(p, program, notes); });
        // No added track means there were no notes, so the window reports that and leaves the
        // selection alone.
        if (added == 0) {
            host.showMessage("EXPLODE", "The track has no notes.");
            return;
        }
        host.notify("Explode", std::to_string(added) + (added == 1 ? " track added to " : " tracks added to ") + s->name);
        break;
    }
    case 3: {
        Sequence* to = p.sequenceAt(m.listIndex("toSeq"));
        if (!to)
            break;
        int const count = static_cast<int>(to->tracks.size());
        // An index at or above the track count means a new track at the end.
        int const d = std::min(m.listIndex("toTrk"), count);
        // Taken before the list is touched: when source and target are the same sequence, adding a
        // track may move the one that track refers to.
        Track copy = track;
        if (d < count) {
            Track& target = to->tracks[static_cast<std::size_t>(d)];
            // Copying a track onto itself is skipped. Any other target keeps its own id and takes
            // over the rest.
            if (&target != &track) {
                copy.id = target.id;
                target = std::move(copy);
            }
        } else {
            if (count >= MainNav::kMaxTracks) {
                host.showMessage("COPY TRACK", "There are already 128 tracks.");
                return;
            }
            // A new track gets a fresh id, since the copy still carries the source's.
            copy.id = p.newId();
            to->tracks.push_back(std::move(copy));
        }
        host.notify("Track copied", to->name);
        break;
    }
    default:
        return;
    }
    refreshSelection(host, c.seqPos, c.track);
}

// Keeps the order of the table, because the chosen list index is used directly to read the
// signature back.
std::vector<std::string> timeSigOptions() {
    std::vector<std::string> out;
    for (TimeSignature const& t : MainNav::kTimeSigTable)
        out.push_back(std::to_string(t.num) + "/" + std::to_string(t.den));
    return out;
}

}  // namespace

// Collects the choices for all seven actions in one window. The braces that end each field hold
// the action numbers that use it, matching the cases in runSequenceAction: {4, 5} are Copy Bars
// and Copy Events.
void openSequenceActions(ScreenHost& host) {
    ScreenHost::UiHold hold(host);
    Project& project = host.project();
    Sequence const* s = project.findSequence(host.currentSequenceId());
    if (!s)
        return;
    int const bars = s->bars;
    int const pos = project.sequenceIndex(s->id);
    int const track = std::max(host.currentTrack(), 0);
    OverlayModel m;
    m.title = "SEQUENCE ACTIONS";
    m.fields.push_back(listField("act", "Action",
                                 {"Clear", "Delete Bars", "Insert Bars", "Copy Sequence", "Copy Bars", "Copy Events",
                                  "Change Time Sig"},
                                 0, {}));
    m.fields.push_back(intField("first", "First Bar", 1, 1, bars, {1, 4, 5, 6}));
    // The default range is the whole sequence, so Delete Bars refuses until it is narrowed.
    m.fields.push_back(intField("last", "Last Bar", bars, 1, bars, {1, 4, 5, 6}));
    // A signature missing from the table gives a negative index, and the field then starts on
    // entry 3.
    int const ts = MainNav::timeSigIndex(TimeSignature{s->num, s->den});
    m.fields.push_back(listField("ts", "Time Sig", timeSigOptions(), ts < 0 ? 3 : ts, {6}));
    // The upper limit keeps the total at 999 bars: with 8 bars, up to 991 can be added.
    m.fields.push_back(intField("count", "Bars", 1, 1, 999 - bars, {2}));
    std::vector<std::string> before;
    for (int b = 1; b <= bars; ++b)
        before.push_back(std::to_string(b));
    before.emplace_back("End");
    // Starts on End: with 4 bars the entries 1 to 4 have indexes 0 to 3, and End has index 4.
    m.fields.push_back(listField("before", "Before Bar", std::move(before), bars, {2}));
    // Starts one past the last existing sequence, which runSequenceAction takes as a new one.
    m.fields.push_back(listField("seqTo", "To", sequenceOptions(project, true),
                                 static_cast<int>(project.sequences.size()), {3}));
    m.fields.push_back(listField("fromTrk", "From Track", trackOptions(*s, false), track, {5}));
    m.fields.push_back(listField("toSeq", "To Seq", sequenceOptions(project, false), pos, {4, 5}));
    m.fields.push_back(listField("toTrk", "To Track", trackOptions(*s, true), track, {5}));
    m.fields.push_back(intField("after", "After Bar", bars, 0, 999, {4}));
    m.fields.push_back(intField("at", "At Bar", 1, 1, 999, {5}));
    m.fields.push_back(listField("mode", "Mode", {"Merge", "Replace"}, 0, {5}));
    m.fields.push_back(intField("copies", "Copies", 1, 1, 99, {4, 5}));
    m.setFocusFirst();
    // The action captures the id instead of s, which may no longer be valid by the time DO IT
    // runs.
    std::uint32_t const id = s->id;
    auto screen = std::make_unique<ActionsScreenA>(host, std::move(m), [id, pos, &host](OverlayModel const& done) {
        runSequenceAction(done, host, host, host, id, pos);
    });
    Project const* const shown = &project;
    screen->onChange = [shown](OverlayModel& model) { followToSeq(model, *shown); };
    host.pushScreen(std::move(screen));
}

void openTrackActions(ScreenHost& host) {
    ScreenHost::UiHold hold(host);
    Project& project = host.project();
    Sequence const* s = project.findSequence(host.currentSequenceId());
    int const currentTrack = host.currentTrack();
    if (!s || currentTrack < 0 || currentTrack >= static_cast<int>(s->tracks.size()))
        return;
    Track const& track = s->tracks[static_cast<std::size_t>(currentTrack)];
    TrackCapture c;
    c.seqId = s->id;
    c.track = currentTrack;
    c.seqPos = project.sequenceIndex(s->id);
    c.noteProgram = playsNotes(project.findProgram(track.program));
    c.pads = std::make_shared<PadGroups>();
    // Marks the pads that the track's notes fall on as usable for grouping; notes without a pad
    // are skipped.
    for (NoteEvent const& e : track.events)
        if (int const pad = padOfNote(e.n, c.noteProgram); pad >= 0)
            c.pads->usable[static_cast<std::size_t>(pad)] = true;

    OverlayModel m;
    m.title = "TRACK ACTIONS";
    m.fields.push_back(listField("act", "Action",
                                 {"Clear All Events", "Clear All Automation", "Explode", "Copy Track",
                                  "Convert to Progression"},
                                 0, {}));
    m.fields.push_back(listField("toSeq", "To Seq", sequenceOptions(project, false), c.seqPos, {3}));
    std::vector<std::string> tracks = trackOptions(*s, true);
    // The list has one entry more than there are tracks, so the default is its last entry, a new
    // track.
    int const onNew = static_cast<int>(tracks.size()) - 1;
    m.fields.push_back(listField("toTrk", "To Track", std::move(tracks), onNew, {3}));
    m.setFocusFirst();
    auto screen = std::make_unique<ActionsScreenA>(
        host, std::move(m), [c, &host](OverlayModel const& done) { runTrackAction(done, host, c); });
    Project const* const shown = &project;
    screen->onChange = [shown](OverlayModel& model) { followToSeq(model, *shown); };
    screen->padGroups = c.pads;
    // Action 2 is Explode, the only one that uses the pad groups.
    screen->padsActive = [](OverlayModel const& model) { return model.listIndex("act") == 2; };
    screen->hint = [](OverlayModel const& model) {
        return model.listIndex("act") == 2 ? std::string("Each pad gets its own track, or tap pads to group by color.")
                                           : std::string();
    };
    host.pushScreen(std::move(screen));
}

}  // namespace orvl
