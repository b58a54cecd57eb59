/*
 * Opens the steps of the mixdown workflow and builds the plan they pass along. The registry
 * entries turn open requests into screens; the start page and the stem map also get a plan maker,
 * which calls newResamplePlan when a plan is wanted. A plan holds its own copy of the project,
 * taken under the UI hold, so later edits do not reach the render. A negative song number stands
 * for the current sequence throughout.
 */
#include "screens/sample/ResampleOpen.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/Mixdown.h"
#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/ResampleFolderScreen.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleRenderScreen.h"
#include "screens/sample/ResampleStartScreen.h"
#include "screens/sample/ResampleStemMapScreen.h"
#include "screens/sequence/SongScreen.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

constexpr std::size_t kMostTrackRows = 124;

// Keeps references, so both hosts must outlive the maker. Each call reads the project and the
// current sequence as they are at that moment.
ResamplePlanMaker planMaker(ProjectHost& host, SelectionHost& selection) {
    return [&host, &selection](int song, std::string const& name) {
        return newResamplePlan(host, selection, song, name);
    };
}

}  // namespace

std::size_t mixdownTrackCount(ProjectHost& host, SelectionHost& selection, int song) {
    Project const& p = host.project();
    std::size_t most = 0;
    // The current sequence may be missing and the list may hold null entries, which are skipped.
    // Sequences of 12 and 130 tracks give 130, cut to 124 below.
    for (Sequence const* seq : mixdownSequences(p, p.findSequence(selection.currentSequenceId()), song))
        if (seq)
            most = std::max(most, seq->tracks.size());
    return std::min(most, kMostTrackRows);
}

ResamplePlan newResamplePlan(ProjectHost& host, SelectionHost& selection, int song, std::string const& name) {
    ProjectHost::UiHold hold(host);
    Project const& project = host.project();
    ResamplePlan plan;
    plan.project = project;
    if (song >= 0) {
        plan.name = name;
    } else {
        Sequence const* seq = project.findSequence(selection.currentSequenceId());
        // Without a current sequence the plan goes back with just the project copy filled in.
        if (!seq)
            return plan;
        plan.name = seq->name;
        // Works on the plan's copy, so the live project gains no song. The sequence is then
        // rendered as song 0 of that copy.
        songForSequence(plan.project, seq->id);
        song = 0;
    }
    plan.song = song;
    // Also fills in the plan's tempo through the pointer.
    plan.seconds = songSeconds(plan.project, song, &plan.tempo);
    return plan;
}

void openResample(ScreenHost& host, int song, std::string const& name) {
    ScreenHost::UiHold hold(host);
    IScreen* const top = host.topScreen();
    // Keeps a second request from stacking another workflow on a running one.
    if (top && (top->id() == ScreenId::resample || top->id() == ScreenId::render))
        return;
    host.closeOverlay();
    if (song < 0 && !host.project().findSequence(host.currentSequenceId())) {
        host.showMessage("MIXDOWN", "There is no sequence to play.");
        return;
    }
    // The one host serves the plan maker both as project host and as selection host.
    host.pushScreen(std::make_unique<ResampleStartScreenA>(host, song, name, planMaker(host, host)));
}

void addResampleScreens(ScreenRegistry& registry, ResampleRenderCalls* calls) {
    // A request by screen id carries no name, so an empty one is passed; kOpenMixdown below brings
    // its own.
    registry.set(ScreenId::resample, [](ScreenHost& host, OpenArgs const& args) { openResample(host, args.value, {}); });
    registry.add(kOpenMixdown, [](ScreenHost& host, OpenArgs const& args, std::string const& name) {
        openResample(host, args.value, name);
    });
    registry.add(kOpenResamplePlace, [](ScreenHost& host, OpenArgs const&, ResamplePlaceAsk const& place) {
        host.pushScreen(std::make_unique<ResamplePlaceScreenA>(host, place.plan, place.choice));
    });
    registry.add(kOpenResampleStems, [](ScreenHost& host, OpenArgs const&, ResampleStemsAsk const& stems) {
        ScreenHost::UiHold hold(host);  // the map reads the live project as it is built
        host.pushScreen(std::make_unique<ResampleStemMapScreenA>(
            host, stems.song, stems.name, mixdownTrackCount(host, host, stems.song), planMaker(host, host)));
    });
    registry.add(kOpenResampleFolder, [](ScreenHost& host, OpenArgs const&, ResampleFolderAsk const& disk) {
        host.pushScreen(std::make_unique<ResampleFolderScreenA>(host, disk.plan, disk.folder));
    });
    // The calls pointer is kept in the entry and handed to each render screen, so its object must
    // live as long as the entry can be used.
    registry.add(kOpenRender, [calls](ScreenHost& host, OpenArgs const&, ResampleRenderAsk const& request) {
        ResampleRenderAsk const* ask = &request;
        ScreenHost::UiHold hold(host);
        IScreen const* const top = host.topScreen();
        if (top && top->id() == ScreenId::render)
            return;  // one render at a time
        host.pushScreen(std::make_unique<ResampleRenderScreenA>(host, host, ask->plan, ask->done, calls));
    });
}

}  // namespace orvl
