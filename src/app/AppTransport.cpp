// PLAY, STOP and REC, song play, arming, tempo: the UI side decides and
// hands the engine side one command each.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "screens/sequence/SongScreen.h"
#include "sequencer/TimeBase.h"

namespace orvl {

void AppTransport::transportPlay() {
    App::ReadLock hold(app_.locks_);
    if (auto* songScreen = dynamic_cast<SongScreenA*>(app_.topScreen())) {
        // The song from its first step, or with SHIFT from the focused one.
        int const song = songScreen->nav.song();
        int const step = app_.shiftHeld ? std::max(songScreen->nav.focusStep(), 0) : 0;
        songPlay(song, step, songTempoOf(song), !app_.shiftHeld);
        return;
    }
    if (app_.recArmed) {
        app_.recArmed = false;
        if (app_.status().state != 0)
            return;
        app_.undoBegin("Record Events", app_.undoKey(UndoInput::kButton, 0), true);
        bool const fromTop = !app_.shiftHeld;
        bool const replace = !app_.recArmKind;
        app_.eng([fromTop, replace](Engine& engine) {
            if (engine.transport().state != 0)
                return;
            if (fromTop)
                engine.sequencer().locate(0, 0);
            engine.transport().record(replace, true);
        });
        return;
    }
    if (app_.shiftHeld) {
        app_.eng([](Engine& engine) {
            if (engine.transport().state == 0)
                engine.transport().play();
        });
        return;
    }
    app_.enginePlay();
}

void App::enginePlay() {
    eng([](Engine& engine) {
        if (engine.transport().state != 0) {
            engine.restartFromTop();
            return;
        }
        engine.sequencer().locate(0, 0);
        engine.transport().play();
    });
}

void AppTransport::transportStop() {
    App::ReadLock hold(app_.locks_);
    if (IScreen const* top = app_.topScreen(); top && top->id() == ScreenId::sampleRecord)
        app_.sampling.leaveRecord();
    app_.recArmed = false;
    app_.eng([](Engine& engine) { engine.stopBody(true); });
}

void AppTransport::onSeqRecordButton() {
    App::ReadLock hold(app_.locks_);
    if (app_.shiftHeld)
        app_.heldKeys.shiftAlone = false;
    switch (app_.status().state) {
    case 2: app_.eng([](Engine& engine) { engine.transport().punchOut(); }); break;
    case 1: transportRecord(-1, app_.shiftHeld ? 0 : 1); break;
    default:
        if (app_.recArmed) {
            app_.recArmed = false;
        } else {
            app_.recArmed = true;
            app_.recArmKind = !app_.shiftHeld;
        }
        break;
    }
}

void AppTransport::transportRecord(int countBars, int overdub) {
    std::optional<App::Lock> edit;
    edit.emplace(app_.locks_);
    if (app_.shiftHeld)
        app_.heldKeys.shiftAlone = false;
    bool const replace = overdub < 0 ? app_.shiftHeld : overdub == 0;
    bool const applyMetro = countBars >= 0;
    if (applyMetro) {
        app_.prefs.metroSettings.countIn = countBars > 0 ? 1 : 0;
        app_.prefs.metroSettings.countBars = countBars;
    }
    app_.undoBegin("Record Events", app_.undoKey(UndoInput::kButton, 0), true);
    MetroSettings const m = app_.prefs.metroSettings;
    app_.eng([m, applyMetro, replace](Engine& engine) {
        if (applyMetro)
            engine.sequencer().metro = m;
        if (engine.transport().state == 2)
            return;
        engine.transport().record(replace, true);
    });
}

void AppTransport::armTrack(std::uint32_t sequenceId, int track) {
    std::optional<App::Lock> edit;
    edit.emplace(app_.locks_);
    bool const changed = sequenceId != app_.currentSequenceId || track != app_.currentTrack;
    if (changed)
        app_.chosenProgramId = 0;
    app_.currentSequenceId = sequenceId;
    app_.currentTrack = track;
    app_.eng([sequenceId, track, changed](Engine& engine) {
        Sequencer& s = engine.sequencer();
        if (changed && engine.recorder().sequenceId != 0)
            engine.recorder().flush(engine.transport().stopTick());
        if (Sequence* target = s.project->findSequence(sequenceId)) {
            if (target == s.current)
                s.next = nullptr;
            else if (s.playing)
                s.next = target;
            else
                s.setSequence(sequenceId);
            engine.sampler().sequence = s.current;
        }
        engine.transport().armedTrack = track;
        if (engine.transport().state == 2 && s.current && s.current->id != 0) {
            engine.recorder().sequenceId = s.current->id;
            engine.recorder().trackIndex = track;
        }
    });
}

namespace {

Track* trackIn(Project& p, std::uint32_t sequenceId, int track) {
    Sequence* s = p.findSequence(sequenceId);
    if (!s || track < 0 || static_cast<std::size_t>(track) >= s->tracks.size())
        return nullptr;
    return &s->tracks[static_cast<std::size_t>(track)];
}

}  // namespace

Track* AppTransport::armedTrack() { return trackIn(app_.project_, app_.currentSequenceId, app_.currentTrack); }

Program* AppTransport::armedProgram() {
    Track* t = armedTrack();
    return t ? app_.project_.findProgram(t->program) : nullptr;
}

std::uint32_t AppTransport::currentProgramId() {
    App::ReadLock hold(app_.locks_);
    if (app_.chosenProgramId != 0 && app_.project_.findProgram(app_.chosenProgramId))
        return app_.chosenProgramId;
    Program* p = armedProgram();
    return p ? p->id : 0;
}

void AppTransport::setTempoBpm(double bpm) {
    std::optional<App::Lock> edit;
    edit.emplace(app_.locks_);
    bpm = std::clamp(bpm, Transport::kMinBpm, Transport::kMaxBpm);
    EngineStatus const st = app_.status();
    Sequence* s = app_.project_.findSequence(st.currentSequenceId);
    if (!s || app_.project_.bpmIsMaster) {
        app_.project_.bpm = bpm;
        return;
    }
    if (st.state == 2 && st.recorderActive && !st.countIn && !st.songRunning) {
        std::uint32_t const at = st.position > 0 ? static_cast<std::uint32_t>(st.position) / 10 * 10 : 0;
        s->setTempoChange(at, bpm);
        return;
    }
    TempoChange* last = nullptr;
    for (TempoChange& c : s->tempo)
        if (c.t <= st.position)
            last = &c;
    if (last) {
        last->bpm = bpm;
        last->stock = SharedText();
    } else if (s->bpm > 0) {
        s->bpm = bpm;
    } else {
        app_.project_.bpm = bpm;
    }
}

double AppTransport::tempo() const { return app_.status().tempo; }

SongState AppTransport::songState() const {
    auto& locks = const_cast<AppLocks&>(app_.locks_);
    App::ReadLock hold(locks);
    SongState out;
    EngineStatus const& st = app_.status();
    if (!st.songActive || st.state == 0)
        return out;
    out.playing = true;
    out.step = st.songStep;
    out.pass = st.songPass;
    out.next = st.songState != 0;
    out.position = st.position > 0 ? static_cast<std::uint32_t>(st.position) : 0;
    out.song = st.songIndex;
    Song const& song = app_.project_.songs[static_cast<std::size_t>(std::clamp(st.songIndex, 0, kSongCount - 1))];
    if (out.step >= 0 && static_cast<std::size_t>(out.step) < song.steps.size())
        out.repeats = song.steps[static_cast<std::size_t>(out.step)].rep;
    return out;
}

double AppTransport::songTempoOf(int song) const {
    if (song < 0 || static_cast<std::size_t>(song) >= app_.project_.songs.size())
        return 0.0;
    Song const& sg = app_.project_.songs[static_cast<std::size_t>(song)];
    if (!sg.ignoreTempo)
        return 0.0;  // each step plays at its own sequence's tempo
    // One tempo for the song: the first existing step sequence's own, unless master tempo rules.
    for (SongStep const& st : sg.steps)
        if (Sequence const* q = app_.project_.findSequence(st.seq))
            return !app_.project_.bpmIsMaster && q->bpm > 0.0 ? q->bpm : app_.project_.bpm;
    return app_.project_.bpm;
}

void AppTransport::songPlay(int song, int step, double songTempo, bool restartIfPlaying) {
    app_.eng([song, step, songTempo, restartIfPlaying](Engine& engine) {
        Transport& tr = engine.transport();
        Sequencer& s = engine.sequencer();
        if (tr.state != 0) {
            if (restartIfPlaying && engine.songPlayer().project)
                engine.restartFromTop();
            return;
        }
        Project& p = *s.project;
        engine.songPlayer().project = &p;
        engine.songPlayer().song = song;
        engine.songPlayer().step = step;
        engine.songPlayer().pass = 1;
        engine.songPlayer().skip = false;
        Sequence const* seq = nullptr;
        if (song >= 0 && song < static_cast<int>(p.songs.size())) {
            Song const& sg = p.songs[static_cast<std::size_t>(song)];
            if (step >= 0 && static_cast<std::size_t>(step) < sg.steps.size() &&
                sg.steps[static_cast<std::size_t>(step)].rep != SongStep::kEnd)
                seq = p.findSequence(sg.steps[static_cast<std::size_t>(step)].seq);
        }
        if (!seq) {
            engine.songPlayer().project = nullptr;
            return;
        }
        s.setSequence(seq->id);
        s.songNext = [&sp = engine.songPlayer()]() { return sp.nextSequence(); };
        s.songTempo = songTempo;
        if (!s.playing)
            s.tick = s.runTick = 0;
        engine.transport().play();
    });
}

void AppTransport::songNext() {
    app_.eng([](Engine& engine) {
        if (engine.songPlayer().project)
            engine.songPlayer().skip = true;
    });
}

void AppTransport::songSudden() {
    app_.eng([](Engine& engine) {
        Sequencer& s = engine.sequencer();
        if (engine.songPlayer().project) {
            if (Sequence* next = engine.songPlayer().advance()) {
                if (s.defaultSink)
                    s.flushPending(*s.defaultSink);
                s.current = next;
                s.next = nullptr;
                s.tick = s.runTick = 0;
                s.needsChase = true;
                s.checkStart = true;
                return;
            }
        }
        engine.engineStop();
    });
}

void AppTransport::recordUiAutomation(Track& track, std::uint32_t target, float value) {
    EngineStatus const st = app_.status();
    if (st.state != 2)
        return;
    AutoEvent e;
    e.t = st.position > 0 ? static_cast<std::uint32_t>(st.position) : 0;
    e.p = target;
    e.v = value;
    auto at = std::upper_bound(track.automation.begin(), track.automation.end(), e.t,
                               [](std::uint32_t t, AutoEvent const& a) { return t < a.t; });
    track.automation.insert(at, e);
    app_.takeList_.push_back({track.id, e.t, target, true});
    tUiEdit = true;
}

}  // namespace orvl
