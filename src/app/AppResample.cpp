/*
 * Opens the steps of the mixdown wizard and builds the plan they work from. One opener serves them
 * all and tells the steps apart by the type held in the request. The start page and the stem map
 * get newResamplePlan as a callback, so a plan is made from the project as it is when they ask. A
 * song below 0 stands for the current sequence throughout.
 */
#include "app/AppResample.h"

#include <algorithm>
#include <any>
#include <memory>
#include <utility>

#include "app/AppMixdown.h"
#include "app/AppScreenHost.h"
#include "engine/Render.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleStartScreen.h"
#include "screens/sample/ResampleStemMapScreen.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {
constexpr std::size_t kMostTrackRows = 124;
}  // namespace

std::size_t mixdownTrackCount(App& app, int song) {
    std::size_t most = 0;
    // Null entries are skipped. Sequences with 60 and 130 tracks give most = 130, which the limit
    // below turns into 124.
    for (Sequence const* seq : mixdownSequences(app, song))
        if (seq)
            most = std::max(most, seq->tracks.size());
    return std::min(most, kMostTrackRows);
}

void App::openResample(int song, std::string const& name) {
    ReadLock hold(locks_);
    IScreen* const top = topScreen();
    // Asking again while the start page or a render is on top changes nothing, and leaves an open
    // overlay alone.
    if (top && (top->id() == ScreenId::resample || top->id() == ScreenId::render))
        return;
    closeOverlay();
    if (song < 0 && !project_.findSequence(currentSequenceId)) {
        showMessage("MIXDOWN", "There is no sequence to play.");
        return;
    }
    pushScreen(std::make_unique<ResampleStartScreenA>(
        host(), song, name, [this](int s, std::string const& n) { return newResamplePlan(s, n); }));
}

// The plan holds a full copy of the project, so later edits do not reach it. If the current
// sequence is gone, the plan comes back with only that copy filled in.
ResamplePlan App::newResamplePlan(int song, std::string const& name) {
    ReadLock hold(locks_);
    ResamplePlan plan;
    plan.project = project_;
    if (song >= 0) {
        plan.name = name;
    } else {
        Sequence const* seq = project_.findSequence(currentSequenceId);
        if (!seq)
            return plan;
        plan.name = seq->name;
        // The song for the lone sequence is put into the plan's copy, not the live project. It is
        // song 0 there, so both cases share the lines below.
        songForSequence(plan.project, seq->id);
        song = 0;
    }
    plan.song = song;
    // Must follow songForSequence, since it measures the song in the copy; the same call fills in
    // the tempo.
    plan.seconds = songSeconds(plan.project, song, &plan.tempo);
    return plan;
}

void App::addResampleOpener() {
    // The pointer form of any_cast gives null on a type mismatch, so the branches can simply be
    // tried in turn. A request of a type not listed opens nothing.
    host().screens().set(ScreenId::resample, [this](ScreenHost&, OpenArgs const& args) {
        // The start page and the placement step; the stem map and the folder step open here too once they exist.
        if (auto const* place = std::any_cast<ResamplePlaceAsk>(&args.request))
            pushScreen(std::make_unique<ResamplePlaceScreenA>(place->plan, place->choice));
        else if (auto const* name = std::any_cast<std::string>(&args.request))
            openResample(args.value, *name);
        else if (!args.request.has_value())
            openResample(args.value, {});
        else if (auto const* stems = std::any_cast<ResampleStemsAsk>(&args.request)) {
            ReadLock hold(locks_);  // the map reads the live project as it is built
            pushScreen(std::make_unique<ResampleStemMapScreenA>(
                host(), stems->song, stems->name, mixdownTrackCount(*this, stems->song),
                [this](int s, std::string const& n) { return newResamplePlan(s, n); }));
        }
    });
}

}  // namespace orvl
