// Deleting the current track, a program or the current sequence: the engine
// is quieted first, references are repaired, and a default track or
// sequence takes the place of the last one. UI thread, under the UI lock.

#include <algorithm>

#include "app/App.h"
#include "model/ProjectEdits.h"
#include "screens/sequence/MainScreen.h"

namespace orvl {

namespace {

void silenceTrackVoices(Sampler& sampler, std::uint32_t trackId) {
    for (Voice& v : sampler.voices)
        if (v.active && v.owner == trackId) {
            v.active = false;
            v.releaseStretcher();  // back to the pool, or later warp pads would have to resample
        }
}

}  // namespace

bool AppFiles::deleteCurrentTrack() {
    Lock hold(app_.locks_);
    Sequence* s = app_.project_.findSequence(app_.ui.currentSequenceId);
    if (!s || app_.ui.currentTrack < 0 || static_cast<std::size_t>(app_.ui.currentTrack) >= s->tracks.size())
        return false;
    std::uint32_t const sequenceId = s->id;
    std::uint32_t const trackId = s->tracks[static_cast<std::size_t>(app_.ui.currentTrack)].id;
    int const position = app_.ui.currentTrack;
    app_.eng([trackId](Engine& engine) {
        if (!engine.recorder().open.empty())
            engine.recorder().flush(static_cast<unsigned>(std::max(0.0, engine.sequencer().tick)));
        for (int slot = 0; slot < 128; ++slot)
            if (engine.pads().padNoteRoutes()[static_cast<std::size_t>(slot)].trackId == trackId)
                engine.pads().releasePad(slot);
        silenceTrackVoices(engine.sampler(), trackId);
    });
    removeTrack(app_.project_, sequenceId, position);
    if (MainScreenA* main = app_.mainScreen()) {
        main->nav.select(app_.project_.sequenceIndex(sequenceId), position);  // clamped to the tracks; the hook arms it
        return true;
    }
    int const last = static_cast<int>(app_.project_.findSequence(sequenceId)->tracks.size()) - 1;
    app_.play.armTrack(sequenceId, std::clamp(position, 0, last));
    return true;
}

void AppFiles::deleteProgram(std::uint32_t id) {
    Lock hold(app_.locks_);
    if (!app_.project_.findProgram(id))
        return;
    app_.eng([](Engine& engine) {
        engine.pads().releaseAll();
        engine.sequencer().flushPending(engine.routing());
        engine.sampler().stopAll();
    });
    removeProgram(app_.project_, id);
    if (app_.ui.chosenProgramId == id)
        app_.ui.chosenProgramId = 0;
}

bool AppFiles::deleteCurrentSequence() {
    Lock hold(app_.locks_);
    Sequence const* found = app_.project_.findSequence(app_.ui.currentSequenceId);
    if (!found)
        return false;
    Sequence const old = *found;  // its shape before the stop below
    std::uint32_t const id = old.id;
    EngineStatus const st = app_.status();
    if (st.currentSequenceId == id && st.state != 0) {
        app_.play.transportStop();
        app_.play.transportStop();
    }
    // Without the audio thread the engine plays this project itself: its
    // pointers into the sequences go with the erase.
    EngineIds const ids = app_.engine().asyncEngine() ? EngineIds{} : app_.engine().noteEngineIds();
    SequenceRemoval const removal = removeSequence(app_.project_, old);
    if (!app_.engine().asyncEngine()) {
        app_.engine().repointEngine(app_.project_, &app_.pool_.map(), ids);
        app_.engine().sequencer().indexProject = nullptr;
    }

    // The following sequence takes S's place, the previous one when S was last.
    if (MainScreenA* main = app_.mainScreen())
        main->nav.select(static_cast<int>(removal.position), 0);
    else
        app_.play.armTrack(app_.project_.sequences.front().id, 0);

    if (st.songActive)
        for (RemovedSongSteps const& rec : removal.steps) {
            if (rec.song != st.songIndex)
                continue;
            app_.eng([rec](Engine& engine) {
                if (engine.songPlayer().song == rec.song)
                    engine.songPlayer().step = rec.stepAfter(engine.songPlayer().step);
            });
        }
    return true;
}

void AppFiles::confirmDeleteTrack(std::string const& name) {
    if (deleteCurrentTrack())
        app_.notify("Track deleted", name, 1500);
}

void AppFiles::confirmDeleteProgram(std::uint32_t id, std::string const& name) {
    // Only a program that was there is reported as deleted.
    bool const there = app_.project_.findProgram(id) != nullptr;
    deleteProgram(id);
    if (there)
        app_.notify("Program deleted", name, 1500);
}

void AppFiles::confirmDeleteSequence(std::string const& name) {
    if (deleteCurrentSequence())
        app_.notify("Sequence deleted", name, 1500);
}

}  // namespace orvl
