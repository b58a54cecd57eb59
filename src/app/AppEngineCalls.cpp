/*
 * Turns the UI's requests into small functions that App::eng runs on the engine. Since a command
 * may be queued and run later, the functions capture their arguments by value and test the
 * transport state inside, when they run, not when they are sent. A few calls bypass this and read
 * or write the sequencer or sampler directly. In the transport state, 0 is stopped and 2 is
 * recording; a song is active while the song player's project pointer is set.
 */
#include "app/AppEngineCalls.h"

#include "app/App.h"

namespace orvl {

void AppEngineCalls::setOutputRate(unsigned rate) {
    app_.eng([rate](Engine& engine) { engine.sampler().setOutputRate(rate); });
}

void AppEngineCalls::setMuteType(TrackMuteType type) {
    // The sequencer and the sampler each keep their own mute type, so both are set in one command
    // and can't differ between blocks.
    app_.eng([type](Engine& engine) {
        engine.sequencer().muteType = type;
        engine.sampler().setMuteType(type);
    });
}

bool AppEngineCalls::commandsQueued() const { return app_.asyncEngine(); }

void AppEngineCalls::sendMetro(MetroSettings const& settings) {
    // The settings are copied into the command, because the caller's reference may be gone by the
    // time it runs.
    app_.eng([m = settings](Engine& engine) { engine.sequencer().metro = m; });
}

// Writes the sequencer's settings at once, without a command, unlike sendMetro().
void AppEngineCalls::setMetroInPlace(MetroSettings const& settings) { app_.sequencer().metro = settings; }

void AppEngineCalls::applyMidiConfig(bool stopClock, bool resetSync, int previousPorts) {
    app_.applyMidiConfig(stopClock, resetSync, previousPorts);
}

// Three separate relaxed loads: each value is whole, but a change made in between can leave the
// three from different moments.
storage::FlexBeat AppEngineCalls::flexBeat() const {
    Sampler const& sampler = app_.sampler();
    storage::FlexBeat f;
    f.timeCorrect = sampler.flexSwitch[0].load(std::memory_order_relaxed);
    f.loop = sampler.flexSwitch[1].load(std::memory_order_relaxed);
    f.mix = sampler.flexAmount.load(std::memory_order_relaxed);
    return f;
}

void AppEngineCalls::setAudioHelpers(int helpers) {
    // The helper count doesn't touch the project, so the command goes by the route that needs
    // none.
    app_.engNoProject([helpers](Engine& engine) { engine.sampler().jobHelpers = helpers; });
}

void AppEngineCalls::stopAudition() { app_.stopAudition(); }


// --- the transport's commands ---------------------------------------------------

EngineStatus const& AppEngineCalls::status() const { return app_.status(); }

void AppEngineCalls::play() { app_.enginePlay(); }

void AppEngineCalls::playOn() {
    app_.eng([](Engine& engine) {
        if (engine.transport().state == 0)
            engine.transport().play();
    });
}

void AppEngineCalls::recordFromStop(bool fromTop, bool replace) {
    app_.eng([fromTop, replace](Engine& engine) {
        if (engine.transport().state != 0)
            return;
        // The move to the top has to come before record(), which starts from the current position.
        if (fromTop)
            engine.sequencer().locate(0, 0);
        engine.transport().record(replace, true);
    });
}

void AppEngineCalls::record(MetroSettings const& metro, bool applyMetro, bool replace) {
    app_.eng([m = metro, applyMetro, replace](Engine& engine) {
        // The metronome is applied before the state test, so a new setting takes effect even when
        // recording already runs and the rest is skipped.
        if (applyMetro)
            engine.sequencer().metro = m;
        if (engine.transport().state == 2)
            return;
        engine.transport().record(replace, true);
    });
}

void AppEngineCalls::punchOut() {
    app_.eng([](Engine& engine) { engine.transport().punchOut(); });
}

void AppEngineCalls::stop() {
    app_.eng([](Engine& engine) { engine.stopBody(true); });
}

void AppEngineCalls::armTrack(std::uint32_t sequenceId, int track, bool changed) {
    app_.eng([sequenceId, track, changed](Engine& engine) {
        Sequencer& s = engine.sequencer();
        // An open take is flushed while the recorder still points at the old track; after the
        // change below, its held notes would end up in the wrong one.
        if (changed && engine.recorder().sequenceId != 0)
            engine.recorder().flush(engine.transport().stopTick());
        // Choosing the current sequence cancels a queued change. Another one is queued as next
        // while playing, or becomes current at once when stopped. An unknown id leaves the
        // sequence alone, though the track below is still armed.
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
        // While recording, the recorder follows the armed track but stays on the sequence now
        // playing, even if another was just queued.
        if (engine.transport().state == 2 && s.current && s.current->id != 0) {
            engine.recorder().sequenceId = s.current->id;
            engine.recorder().trackIndex = track;
        }
    });
}

void AppEngineCalls::songPlay(int song, int step, double songTempo, bool restartIfPlaying) {
    app_.eng([song, step, songTempo, restartIfPlaying](Engine& engine) {
        Transport& tr = engine.transport();
        Sequencer& s = engine.sequencer();
        SongPlayer& sp = engine.songPlayer();
        // With the transport running, the requested song and step are ignored: at most the song
        // already active restarts from the top.
        if (tr.state != 0) {
            if (restartIfPlaying && sp.project)
                engine.restartFromTop();
            return;
        }
        Project& p = *s.project;
        // Setting the project marks the song as active, so it is cleared again below if the step
        // gives no sequence to play.
        sp.project = &p;
        sp.song = song;
        sp.step = step;
        sp.pass = 1;
        sp.skip = false;
        Sequence const* seq = nullptr;
        if (song >= 0 && song < static_cast<int>(p.songs.size())) {
            Song const& sg = p.songs[static_cast<std::size_t>(song)];
            if (step >= 0 && static_cast<std::size_t>(step) < sg.steps.size() &&
                sg.steps[static_cast<std::size_t>(step)].rep != SongStep::kEnd)
                seq = p.findSequence(sg.steps[static_cast<std::size_t>(step)].seq);
        }
        if (!seq) {
            sp.project = nullptr;
            return;
        }
        s.setSequence(seq->id);
        s.songNext = [&sp]() { return sp.nextSequence(); };
        s.songTempo = songTempo;
        // The position is reset only when the sequencer is idle, so one that is already running
        // keeps its tick.
        if (!s.playing)
            s.tick = s.runTick = 0;
        engine.transport().play();
    });
}

void AppEngineCalls::songNext() {
    app_.eng([](Engine& engine) {
        // Only leaves a request for the song player; the sequence isn't switched here, as it is in
        // songSudden().
        if (SongPlayer& sp = engine.songPlayer(); sp.project)
            sp.skip = true;
    });
}

void AppEngineCalls::songSudden() {
    app_.eng([](Engine& engine) {
        Sequencer& s = engine.sequencer();
        if (SongPlayer& sp = engine.songPlayer(); sp.project) {
            // Without an active song, or when advance() has no further sequence, control falls
            // through to engineStop().
            if (Sequence* next = sp.advance()) {
                // Pending output of the old sequence is flushed before current changes. The new
                // one then starts at tick 0 with its chase and start check requested, and a queued
                // sequence is dropped so it can't take over afterwards.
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

}  // namespace orvl
