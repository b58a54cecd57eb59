/*
 * Answers the file sections' requests by handing them to the App. Requests that touch what is
 * playing go through app_.eng as commands whose lambdas capture their arguments by value, so a
 * command does not depend on its caller's variables when it runs. The object holds just a
 * reference to the App, which must outlive it.
 */
#include "app/AppFileCalls.h"

#include <algorithm>

#include "app/App.h"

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

void AppFileCalls::replaceProject(Project&& project, AudioPool&& pool) {
    app_.replaceProject(std::move(project), std::move(pool));
}

void AppFileCalls::captureFxForSave() { app_.captureFxForSave(); }

MainScreenA* AppFileCalls::mainScreen() const { return app_.mainScreen(); }

MainLink* AppFileCalls::mainLink() const { return app_.mainLink(); }

EngineStatus const& AppFileCalls::status() const { return app_.status(); }

bool AppFileCalls::modalUp() const { return app_.modalUp(); }

// False for an empty stack; a null entry is skipped before the test is called. The test is a plain
// function pointer, so a lambda passed here cannot capture.
bool AppFileCalls::stackHolds(bool (*test)(IScreen const&)) const {
    auto const& stacked = app_.stack.stacked();
    return std::any_of(stacked.begin(), stacked.end(),
                       [test](std::unique_ptr<IScreen> const& s) { return s && test(*s); });
}

bool AppFileCalls::shutdownAsked() const { return app_.shutdownAsked(); }

void AppFileCalls::popAllScreens() {
    while (app_.stack.pushed())
        app_.stack.pop();
}

SampleFamilyCalls const& AppFileCalls::sampleFamily() const { return app_.sampleFamily(); }

void AppFileCalls::killAudition() { app_.killAudition(); }

EngineIds AppFileCalls::engineIdsBeforeEdit() const { return app_.engineIdsBeforeEdit(); }

void AppFileCalls::repointAfterEdit(EngineIds const& ids) { app_.repointAfterEdit(ids); }

void AppFileCalls::releaseTrack(std::uint32_t trackId) {
    app_.eng([trackId](Engine& engine) {
        Recorder& recorder = engine.recorder();
        // The recorder is flushed before the pads and voices are let go. The tick is clamped
        // because converting a negative double to unsigned is undefined: -3.5 becomes 0.
        if (!recorder.open.empty())
            recorder.flush(static_cast<unsigned>(std::max(0.0, engine.sequencer().tick)));
        PadPlayer& pads = engine.pads();
        for (int slot = 0; slot < 128; ++slot)
            if (pads.padNoteRoutes()[static_cast<std::size_t>(slot)].trackId == trackId)
                pads.releasePad(slot);
        // Voices of this track still active after the pad release are cut by their owner.
        silenceTrackVoices(engine.sampler(), trackId);
    });
}

void AppFileCalls::releaseAll() {
    app_.eng([](Engine& engine) {
        engine.pads().releaseAll();
        engine.sequencer().flushPending(engine.routing());
        engine.sampler().stopAll();
    });
}

void AppFileCalls::followRemovedSongSteps(RemovedSongSteps const& removed) {
    app_.eng([rec = removed](Engine& engine) {
        SongPlayer& songs = engine.songPlayer();
        // Compared when the command runs: a player on another song keeps its step.
        if (songs.song == rec.song)
            songs.step = rec.stepAfter(songs.step);
    });
}

void AppFileCalls::startLoopTake(LoopTakeStart const& take) {
    // The transport state is read inside the command, so the take starts by what the engine is
    // doing then.
    app_.eng([take](Engine& engine) {
        startLoopTakeInStep(engine.sampler(), engine.sequencer(), engine.engineSide(), engine.transport().state != 0, take);
    });
}

}  // namespace orvl
