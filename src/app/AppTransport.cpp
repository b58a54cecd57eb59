// PLAY, STOP and REC, song play, arming, tempo: the UI side decides and
// hands the engine side one command each.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "screens/sequence/SongScreen.h"
#include "sequencer/TimeBase.h"

namespace orvl {

// Turns the transport buttons, song play, arming and tempo edits into changes of the UI's state
// plus commands to the engine. Decisions rest on the status the engine reports, in which state 0
// is stopped, 1 playing and 2 recording. Edits of the project, the picks or the metronome settings
// are made under the edit lock, and plain decisions under the read lock. A tempo edit first asks
// where the shown tempo comes from and writes it back to that place.
void AppTransport::transportPlay() {
    AppReadLock hold(l_.locks);
    if (auto* songScreen = dynamic_cast<SongScreenA*>(l_.screens.topScreen())) {
        // The song from its first step, or with SHIFT from the focused one.
        int const song = songScreen->nav.song();
        // With SHIFT the song starts at the focused step, where a negative focus counts as 0, and
        // a song already playing is not restarted.
        int const step = l_.ui.shiftHeld ? std::max(songScreen->nav.focusStep(), 0) : 0;
        songPlay(song, step, songTempoOf(song), !l_.ui.shiftHeld);
        return;
    }
    if (l_.ui.recArmed) {
        // The arming is used up even when the transport turns out to be running and nothing gets
        // recorded.
        l_.ui.recArmed = false;
        if (l_.engine.status().state != 0)
            return;
        l_.screens.undoBegin("Record Events", l_.screens.undoKey(UndoInput::kButton, 0), true);
        // recArmKind was stored as "SHIFT not held" when REC armed, so arming with SHIFT records
        // in replace mode. SHIFT held now, at PLAY, decides instead whether recording starts from
        // the top.
        l_.engine.recordFromStop(!l_.ui.shiftHeld, !l_.ui.recArmKind);
        return;
    }
    if (l_.ui.shiftHeld) {
        l_.engine.playOn();
        return;
    }
    l_.engine.play();
}

void App::enginePlay() {
    eng([](Engine& engine) {
        if (engine.transport().state != 0) {
            engine.restartFromTop();
            return;
        }
        // Locating comes first, so a stopped transport starts at tick 0 rather than where it last
        // stood.
        engine.sequencer().locate(0, 0);
        engine.transport().play();
    });
}

void AppTransport::transportStop() {
    AppReadLock hold(l_.locks);
    if (IScreen const* top = l_.screens.topScreen(); top && top->id() == ScreenId::sampleRecord)
        l_.sampling.leaveRecord();
    l_.ui.recArmed = false;
    l_.engine.stop();
}

void AppTransport::onSeqRecordButton() {
    AppReadLock hold(l_.locks);
    if (l_.ui.shiftHeld)
        l_.ui.heldKeys.shiftAlone = false;
    switch (l_.engine.status().state) {
    case 2: l_.engine.punchOut(); break;
    // A count of -1 leaves the metronome settings untouched; SHIFT passes 0 for overdub, which
    // means replace.
    case 1: transportRecord(-1, l_.ui.shiftHeld ? 0 : 1); break;
    default:
        if (l_.ui.recArmed) {
            l_.ui.recArmed = false;
        } else {
            l_.ui.recArmed = true;
            l_.ui.recArmKind = !l_.ui.shiftHeld;
        }
        break;
    }
}

// A negative overdub lets SHIFT choose, 0 replaces and a positive value overdubs. A negative
// countBars keeps the metronome settings, 0 turns the count-in off, and 2 turns it on with two
// bars.
void AppTransport::transportRecord(int countBars, int overdub) {
    std::optional<AppEditLock> edit;
    edit.emplace(l_.locks);
    if (l_.ui.shiftHeld)
        l_.ui.heldKeys.shiftAlone = false;
    bool const replace = overdub < 0 ? l_.ui.shiftHeld : overdub == 0;
    bool const applyMetro = countBars >= 0;
    if (applyMetro) {
        l_.prefs.metroSettings.countIn = countBars > 0 ? 1 : 0;
        l_.prefs.metroSettings.countBars = countBars;
    }
    l_.screens.undoBegin("Record Events", l_.screens.undoKey(UndoInput::kButton, 0), true);
    l_.engine.record(l_.prefs.metroSettings, applyMetro, replace);
}

void AppTransport::armTrack(std::uint32_t sequenceId, int track) {
    std::optional<AppEditLock> edit;
    edit.emplace(l_.locks);
    bool const changed = sequenceId != l_.ui.currentSequenceId || track != l_.ui.currentTrack;
    // A program chosen by hand gives way when the armed track changes, so currentProgramId falls
    // back to the new track's program. Arming the same track again keeps the choice.
    if (changed)
        l_.ui.chosenProgramId = 0;
    l_.ui.currentSequenceId = sequenceId;
    l_.ui.currentTrack = track;
    l_.engine.armTrack(sequenceId, track, changed);
}

namespace {

// Gives null for an unknown sequence or a track index out of range, so callers must check. The
// pointer leads into the sequence's track vector and does not survive a change of that vector's
// size.
Track* trackIn(Project& p, std::uint32_t sequenceId, int track) {
    Sequence* s = p.findSequence(sequenceId);
    if (!s || track < 0 || static_cast<std::size_t>(track) >= s->tracks.size())
        return nullptr;
    return &s->tracks[static_cast<std::size_t>(track)];
}

}  // namespace

Track* AppTransport::armedTrack() { return trackIn(l_.project, l_.ui.currentSequenceId, l_.ui.currentTrack); }

Program* AppTransport::armedProgram() {
    Track* t = armedTrack();
    return t ? l_.project.findProgram(t->program) : nullptr;
}

std::uint32_t AppTransport::currentProgramId() {
    AppReadLock hold(l_.locks);
    if (l_.ui.chosenProgramId != 0 && l_.project.findProgram(l_.ui.chosenProgramId))
        return l_.ui.chosenProgramId;
    Program* p = armedProgram();
    return p ? p->id : 0;
}

// This is more than a query: when the answer is true it also puts up the notice.
bool AppTransport::tempoFollowsClock() {
    if (shownTempo().owner != TempoOwner::midiClock)
        return false;
    l_.screens.notify("Tempo", "The tempo follows the MIDI clock.", 1500);
    return true;
}

bool AppTransport::setTempoBpm(double bpm) {
    if (tempoFollowsClock())
        return false;
    if (shownTempo().owner == TempoOwner::song)
        setSongTempo(bpm);
    else
        setProjectTempo(bpm);
    return true;
}

// Writes the tempo to the first place that applies: the project when it is master or no sequence
// is found, a tempo change at the position while recording, the last change at or before the
// position, the sequence's own tempo, then the project's.
void AppTransport::setProjectTempo(double bpm) {
    std::optional<AppEditLock> edit;
    edit.emplace(l_.locks);
    bpm = std::clamp(bpm, Transport::kMinBpm, Transport::kMaxBpm);
    EngineStatus const st = l_.engine.status();
    Sequence* s = l_.project.findSequence(st.currentSequenceId);
    if (!s || l_.project.bpmIsMaster) {
        l_.project.bpm = bpm;
        return;
    }
    if (st.state == 2 && st.recorderActive && !st.countIn && !st.songRunning) {
        // Integer division rounds down to a multiple of ten ticks, so position 1237 writes at
        // 1230.
        std::uint32_t const at = st.position > 0 ? static_cast<std::uint32_t>(st.position) / 10 * 10 : 0;
        s->setTempoChange(at, bpm);
        return;
    }
    TempoChange* last = nullptr;
    // The loop keeps overwriting its pick, so it relies on the changes being in time order. With
    // changes at 0 and 960 and the position at 500, the one at 0 is edited.
    for (TempoChange& c : s->tempo)
        if (c.t <= st.position)
            last = &c;
    if (last) {
        last->bpm = bpm;
        last->stock = SharedText();
    } else if (s->bpm > 0) {
        s->bpm = bpm;
    } else {
        l_.project.bpm = bpm;
    }
}

double AppTransport::tempo() const { return l_.engine.status().tempo; }

double AppTransport::projectTempo() const {
    EngineStatus const& st = l_.engine.status();
    return tempoAt(l_.project, l_.project.findSequence(st.currentSequenceId), st.position);
}

ShownTempo AppTransport::shownTempo() const {
    AppReadLock hold(l_.locks);
    return shownTempoHeld();
}

// A followed clock wins over the song's single tempo, and that over the project's. If the clock
// has no measured tempo yet, the engine's tempo is shown but still marked as the clock's.
ShownTempo AppTransport::shownTempoHeld() const {
    EngineStatus const& st = l_.engine.status();
    if (st.clockFollowed)
        return {st.clockTempo > 0 ? st.clockTempo : st.tempo, TempoOwner::midiClock};
    if (st.oneSongTempo)
        if (double const t = songOneTempo(l_.project, st.songIndex); t > 0)
            return {t, TempoOwner::song};
    return {projectTempo(), TempoOwner::project};
}

void AppTransport::setSongTempo(double bpm) {
    // Where the song takes its one tempo from; the engine follows the project's copy.
    AppEditLock edit(l_.locks);
    bpm = std::clamp(bpm, Transport::kMinBpm, Transport::kMaxBpm);
    Song const& song = l_.project.songs[static_cast<std::size_t>(std::clamp(l_.engine.status().songIndex, 0, kSongCount - 1))];
    Sequence* first = nullptr;
    for (SongStep const& step : song.steps)
        if ((first = l_.project.findSequence(step.seq)) != nullptr)
            break;
    // The first step whose sequence still exists supplies the tempo; the project takes it when
    // there is none, when it is master, or when that sequence has no tempo of its own.
    if (!first || l_.project.bpmIsMaster || first->bpm <= 0)
        l_.project.bpm = bpm;
    else
        first->bpm = bpm;
}

SongState AppTransport::songState() const {
    AppReadLock hold(l_.locks);
    SongState out;
    EngineStatus const& st = l_.engine.status();
    if (!st.songActive || st.state == 0)
        return out;
    out.playing = true;
    out.step = st.songStep;
    out.pass = st.songPass;
    out.next = st.songState != 0;
    out.position = st.position > 0 ? static_cast<std::uint32_t>(st.position) : 0;
    out.song = st.songIndex;
    Song const& song = l_.project.songs[static_cast<std::size_t>(std::clamp(st.songIndex, 0, kSongCount - 1))];
    // The reported step may lie outside the UI's copy of the song; repeats then keeps its default.
    if (out.step >= 0 && static_cast<std::size_t>(out.step) < song.steps.size())
        out.repeats = song.steps[static_cast<std::size_t>(out.step)].rep;
    return out;
}

double AppTransport::songTempoOf(int song) const { return songOneTempo(l_.project, song); }

void AppTransport::songPlay(int song, int step, double songTempo, bool restartIfPlaying) {
    l_.engine.songPlay(song, step, songTempo, restartIfPlaying);
}

void AppTransport::songNext() { l_.engine.songNext(); }

void AppTransport::songSudden() { l_.engine.songSudden(); }

void AppTransport::recordUiAutomation(Track& track, std::uint32_t target, float value) {
    EngineStatus const st = l_.engine.status();
    if (st.state != 2)
        return;
    AutoEvent e;
    e.t = st.position > 0 ? static_cast<std::uint32_t>(st.position) : 0;
    e.p = target;
    e.v = value;
    // upper_bound keeps the list sorted by time and places the new event after those at the same
    // tick, so with events at 0, 480 and 960 a new one at 480 goes in third.
    auto at = std::upper_bound(track.automation.begin(), track.automation.end(), e.t,
                               [](std::uint32_t t, AutoEvent const& a) { return t < a.t; });
    track.automation.insert(at, e);
    l_.takeList.push_back({track.id, e.t, target, true});
    tUiEdit = true;
}

}  // namespace orvl
