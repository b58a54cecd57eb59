#include "app/AppEngineCalls.h"

#include "app/App.h"

namespace orvl {

void AppEngineCalls::setOutputRate(unsigned rate) {
    app_.eng([rate](App& app) { app.sampler().setOutputRate(rate); });
}

void AppEngineCalls::setMuteType(TrackMuteType type) {
    app_.eng([type](App& app) {
        app.sequencer().muteType = type;
        app.sampler().setMuteType(type);
    });
}

bool AppEngineCalls::commandsQueued() const { return app_.asyncEngine(); }

void AppEngineCalls::sendMetro(MetroSettings const& settings) {
    app_.eng([m = settings](App& app) { app.sequencer().metro = m; });
}

void AppEngineCalls::setMetroInPlace(MetroSettings const& settings) { app_.sequencer().metro = settings; }

void AppEngineCalls::applyMidiConfig(bool stopClock, bool resetSync, int previousPorts) {
    app_.applyMidiConfig(stopClock, resetSync, previousPorts);
}

storage::FlexBeat AppEngineCalls::flexBeat() const {
    Sampler const& sampler = app_.sampler();
    storage::FlexBeat f;
    f.timeCorrect = sampler.flexSwitch[0].load(std::memory_order_relaxed);
    f.loop = sampler.flexSwitch[1].load(std::memory_order_relaxed);
    f.mix = sampler.flexAmount.load(std::memory_order_relaxed);
    return f;
}

void AppEngineCalls::setAudioHelpers(int helpers) {
    app_.engNoProject([helpers](App& app) { app.sampler().jobHelpers = helpers; });
}

void AppEngineCalls::stopAudition() { app_.stopAudition(); }


// --- the transport's commands ---------------------------------------------------

EngineStatus const& AppEngineCalls::status() const { return app_.status(); }

void AppEngineCalls::play() { app_.enginePlay(); }

void AppEngineCalls::playOn() {
    app_.eng([](App& app) {
        if (app.transport().state == 0)
            app.transport().play();
    });
}

void AppEngineCalls::recordFromStop(bool fromTop, bool replace) {
    app_.eng([fromTop, replace](App& app) {
        if (app.transport().state != 0)
            return;
        if (fromTop)
            app.sequencer().locate(0, 0);
        app.transport().record(replace, true);
    });
}

void AppEngineCalls::record(MetroSettings const& metro, bool applyMetro, bool replace) {
    app_.eng([m = metro, applyMetro, replace](App& app) {
        if (applyMetro)
            app.sequencer().metro = m;
        if (app.transport().state == 2)
            return;
        app.transport().record(replace, true);
    });
}

void AppEngineCalls::punchOut() {
    app_.eng([](App& app) { app.transport().punchOut(); });
}

void AppEngineCalls::stop() {
    app_.eng([](App& app) { app.stopBody(true); });
}

void AppEngineCalls::armTrack(std::uint32_t sequenceId, int track, bool changed) {
    app_.eng([sequenceId, track, changed](App& app) {
        Sequencer& s = app.sequencer();
        if (changed && app.recorder().sequenceId != 0)
            app.recorder().flush(app.transport().stopTick());
        if (Sequence* target = s.project->findSequence(sequenceId)) {
            if (target == s.current)
                s.next = nullptr;
            else if (s.playing)
                s.next = target;
            else
                s.setSequence(sequenceId);
            app.sampler().sequence = s.current;
        }
        app.transport().armedTrack = track;
        if (app.transport().state == 2 && s.current && s.current->id != 0) {
            app.recorder().sequenceId = s.current->id;
            app.recorder().trackIndex = track;
        }
    });
}

double AppEngineCalls::sequencerTempo() const {
    Sequencer& s = app_.sequencer();
    return s.syncTempo > 0 ? s.syncTempo : s.currentBpm();
}

void AppEngineCalls::songPlay(int song, int step, double songTempo, bool restartIfPlaying) {
    app_.eng([song, step, songTempo, restartIfPlaying](App& app) {
        Transport& tr = app.transport();
        Sequencer& s = app.sequencer();
        SongPlayer& sp = app.songPlayer();
        if (tr.state != 0) {
            if (restartIfPlaying && sp.project)
                app.restartFromTop();
            return;
        }
        Project& p = *s.project;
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
        if (!s.playing)
            s.tick = s.runTick = 0;
        app.transport().play();
    });
}

void AppEngineCalls::songNext() {
    app_.eng([](App& app) {
        if (SongPlayer& sp = app.songPlayer(); sp.project)
            sp.skip = true;
    });
}

void AppEngineCalls::songSudden() {
    app_.eng([](App& app) {
        Sequencer& s = app.sequencer();
        if (SongPlayer& sp = app.songPlayer(); sp.project) {
            if (Sequence* next = sp.advance()) {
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
        app.engineStop();
    });
}

}  // namespace orvl
