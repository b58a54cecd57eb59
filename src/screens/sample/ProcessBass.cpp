// The process screen's bass tone: analysis of the range, the looping preview
// of the tone between its crossings, and its extraction into a new looping
// sample, optionally on a pad of the current drum program. UI thread, under
// the UI lock (the App's key and encoder handlers hold it).

#include <algorithm>

#include "model/Project.h"
#include "screens/ScreenHost.h"
#include "screens/sample/LoadSampleScreen.h"
#include "screens/sample/ProcessScreen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl {

void ProcessScreenA::analyseBass() {
    auto const [from, to] = editRange();
    if (SampleAudio const* audio = host_.pool().get(sampleScreen->nav.sampleId))
        nav.bassTone.analyse(*audio, from, to, nav.cutoffHz);
    SampleEditCalls* const c = sampleScreen->calls();
    if (c)
        c->killAudition();
    {
        ScreenHost::UiHold hold(host_);
        host_.pool().set(kProcessPreviewId, nav.bassTone.tone);
        host_.markEdited();  // the engine takes the new pool with the hand-off
    }
    long long const last = std::max(nav.bassTone.startCount(nav.oscillations) - 1, 0LL);
    nav.startCrossing = int(std::clamp<long long>(nav.startCrossing, 0, last));
}

void ProcessScreenA::toggleBassPreview() {
    if (busy)
        return;
    SampleEditCalls* const c = sampleScreen->calls();
    if (bassPreviewing) {
        bassPreviewing = false;
        if (c)
            c->stopAudition();
        return;
    }
    std::uint64_t a = 0, b = 0;
    if (!nav.bassTone.span(nav.startCrossing, nav.oscillations, a, b))
        return;
    bassPreviewing = true;
    if (c)
        c->audition(kProcessPreviewId, a, b, std::int64_t(a), previewGain());
}

void ProcessScreenA::restartBassPreview() {
    std::uint64_t a = 0, b = 0;
    if (!bassPreviewing || !nav.bassTone.span(nav.startCrossing, nav.oscillations, a, b))
        return;
    SampleEditCalls* const c = sampleScreen->calls();
    if (c)
        c->audition(kProcessPreviewId, a, b, std::int64_t(a), previewGain());
}

void ProcessScreenA::extractBassTone() {
    SampleEditCalls* const c = sampleScreen->calls();
    if (bassPreviewing) {
        bassPreviewing = false;
        if (c)
            c->stopAudition();
    }
    std::uint64_t a = 0, b = 0;
    if (!nav.bassTone.span(nav.startCrossing, nav.oscillations, a, b))
        return;
    SampleAudio const& tone = nav.bassTone.tone;
    SampleAudio audio;
    audio.rate = tone.rate;
    audio.channels = 1;
    std::size_t const end = std::min<std::size_t>(std::size_t(b), tone.data.size());
    std::size_t const begin = std::min<std::size_t>(std::size_t(a), end);
    audio.data.assign(tone.data.begin() + std::ptrdiff_t(begin), tone.data.begin() + std::ptrdiff_t(end));
    if (audio.data.empty())
        return;

    Project& project = host_.project();
    std::uint32_t const id = registerSample(project, host_.pool(), std::move(audio), finalName(""));
    Sample* made = project.findSample(id);
    if (!made)
        return;
    made->loopAt = 0;
    made->lm = 1;

    bool notOnPad = false;
    if (nav.bassPad >= 0) {
        Program* program = project.findProgram(host_.currentProgramId());
        if (program && program->type == ProgramType::Drum && nav.bassPad < int(program->pads.size())) {
            Pad& pad = program->pads[std::size_t(nav.bassPad)];
            pad.layers.clear();
            Layer layer;
            pointLayerAt(layer, *made);
            pad.layers.push_back(layer);
            pad.trig = 2;  // Note On: holding the pad holds the tone
        } else {
            notOnPad = true;
        }
    }
    sampleScreen->showSample(id);
    NavHost& navHost = host_;
    navHost.popScreen();  // this screen is gone afterwards
    if (notOnPad)
        navHost.showMessage("EXTRACT",
                         "The tone is in the sample pool. It was not put on a pad: the track has no drum program.");
}

}  // namespace orvl
