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

bool App::deleteCurrentTrack() {
    Lock hold(locks_);
    Sequence* s = project_.findSequence(currentSequenceId);
    if (!s || currentTrack < 0 || static_cast<std::size_t>(currentTrack) >= s->tracks.size())
        return false;
    std::uint32_t const sequenceId = s->id;
    std::uint32_t const trackId = s->tracks[static_cast<std::size_t>(currentTrack)].id;
    int const position = currentTrack;
    eng([trackId](App& app) {
        if (!app.recorder_.open.empty())
            app.recorder_.flush(static_cast<unsigned>(std::max(0.0, app.sequencer_.tick)));
        for (int slot = 0; slot < 128; ++slot)
            if (app.pads_.padNoteRoutes()[static_cast<std::size_t>(slot)].trackId == trackId)
                app.pads_.releasePad(slot);
        silenceTrackVoices(app.sampler_, trackId);
    });
    removeTrack(project_, sequenceId, position);
    if (MainScreenA* main = mainScreen()) {
        main->nav.select(padKeys.sequenceIndex(sequenceId), position);  // clamped to the tracks; the hook arms it
        return true;
    }
    int const last = static_cast<int>(project_.findSequence(sequenceId)->tracks.size()) - 1;
    play.armTrack(sequenceId, std::clamp(position, 0, last));
    return true;
}

void App::deleteProgram(std::uint32_t id) {
    Lock hold(locks_);
    if (!project_.findProgram(id))
        return;
    eng([](App& app) {
        app.pads_.releaseAll();
        app.sequencer_.flushPending(app.routing_);
        app.sampler_.stopAll();
    });
    removeProgram(project_, id);
    if (chosenProgramId == id)
        chosenProgramId = 0;
}

bool App::deleteCurrentSequence() {
    Lock hold(locks_);
    Sequence const* found = project_.findSequence(currentSequenceId);
    if (!found)
        return false;
    Sequence const old = *found;  // its shape before the stop below
    std::uint32_t const id = old.id;
    EngineStatus const st = status();
    if (st.currentSequenceId == id && st.state != 0) {
        play.transportStop();
        play.transportStop();
    }
    // Without the audio thread the engine plays this project itself: its
    // pointers into the sequences go with the erase.
    EngineIds const ids = asyncEngine_ ? EngineIds{} : noteEngineIds();
    SequenceRemoval const removal = removeSequence(project_, old);
    if (!asyncEngine_) {
        repointEngine(project_, &pool_.map(), ids);
        sequencer_.indexProject = nullptr;
    }

    // The following sequence takes S's place, the previous one when S was last.
    if (MainScreenA* main = mainScreen())
        main->nav.select(static_cast<int>(removal.position), 0);
    else
        play.armTrack(project_.sequences.front().id, 0);

    if (st.songActive)
        for (RemovedSongSteps const& rec : removal.steps) {
            if (rec.song != st.songIndex)
                continue;
            eng([rec](App& app) {
                if (app.songPlayer_.song == rec.song)
                    app.songPlayer_.step = rec.stepAfter(app.songPlayer_.step);
            });
        }
    return true;
}

void App::confirmDeleteTrack(std::string const& name) {
    if (deleteCurrentTrack())
        notify("Track deleted", name, 1500);
}

void App::confirmDeleteProgram(std::uint32_t id, std::string const& name) {
    // Only a program that was there is reported as deleted.
    bool const there = project_.findProgram(id) != nullptr;
    deleteProgram(id);
    if (there)
        notify("Program deleted", name, 1500);
}

void App::confirmDeleteSequence(std::string const& name) {
    if (deleteCurrentSequence())
        notify("Sequence deleted", name, 1500);
}

}  // namespace orvl
