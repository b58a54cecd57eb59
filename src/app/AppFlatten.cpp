// Pads of a drum program rendered into new samples and replaced by plain pads
// that play them. The renders run on a disk job over copies of the project and
// the pool; every pad is replaced in the completion, after all of them
// rendered, so a failure leaves the program as it was.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/AppProgramMode.h"
#include "engine/Mixdown.h"
#include "screens/DiskJob.h"
#include "screens/PadParams.h"
#include "ui/Overlay.h"

namespace orvl {

namespace {

constexpr char const* kTitle = "FLATTEN PAD";

// The plain pad that plays the rendered sample: a new pad's values, with the
// old pad's playing and routing fields, and its insert effects unless they
// were rendered into the sample.
Pad flatPad(Pad const& old, std::uint32_t sampleId, bool effectsRendered) {
    Pad pad;
    pad.trig = old.trig;
    pad.polyphony = old.polyphony;
    pad.mg = old.mg;
    pad.cuts = old.cuts;
    pad.plays = old.plays;
    pad.velLvl = old.velLvl;
    pad.outDest = old.outDest;
    pad.outSub = old.outSub;
    pad.sends = old.sends;
    pad.level = old.level;
    pad.pan = old.pan;
    pad.mute = old.mute;
    pad.solo = old.solo;
    if (!effectsRendered)
        pad.fx = old.fx;
    Layer layer;  // the new sample's own points, untuned, full velocity range
    layer.sample = sampleId;
    pad.layers = {layer};
    return pad;
}

// Every pad rendered: each replaced in list order, in one undo step.
void landFlattenedPads(ScreenHost& host, FlattenJob& job) {
    ScreenHost::EditHold edit(host);
    Project& project = host.project();
    Program const* program = project.findProgram(job.programId);
    if (!program || program->type != ProgramType::Drum || job.results.size() != job.pads.size())
        return;
    host.undoBegin("Flatten Pad", UndoHistory::kNeverMerges, true);
    for (std::size_t i = 0; i < job.pads.size(); ++i) {
        int const p = job.pads[i];
        Pad const* old = project.findPad(job.programId, p);
        if (!old)
            continue;
        std::string base = padName(p);
        if (!old->layers.empty())
            if (Sample const* s = project.findSample(old->layers.front().sample))
                base = s->name;
        std::string const name = uniqueSampleName(project, base + " Flat");
        std::uint32_t const sampleId = registerSample(project, host.pool(), std::move(job.results[i]), name);
        Pad* target = project.findPad(job.programId, p);
        *target = flatPad(*target, sampleId, job.includeEffects);
    }
    host.undoCommit();
    host.notify(job.pads.size() == 1 ? "Pad flattened" : "Pads flattened", padRangeText(job.pads));
}

// The pads of the program checked, copied for the job and the job started;
// `rate` is the engine's output rate, which the renders play at.
void startFlatten(ScreenHost& host, unsigned rate, std::uint32_t programId, std::vector<int> const& pads,
                  double tailSeconds, bool renderEffects) {
    auto job = std::make_shared<FlattenJob>();
    {
        ScreenHost::UiHold hold(host);
        Program const* program = host.project().findProgram(programId);
        if (!program || program->type != ProgramType::Drum) {
            host.showMessage(kTitle, "Only a drum program's pads can be flattened.");
            return;
        }
        std::vector<int> kept;
        for (int p : pads) {
            // A pad listed twice would be flattened from its own flattened copy.
            if (p < 0 || p >= Program::kPads || std::find(kept.begin(), kept.end(), p) != kept.end())
                continue;
            if (!program->pads[static_cast<std::size_t>(p)].layers.empty())
                kept.push_back(p);
        }
        for (int p : kept) {
            std::uint8_t const trig = program->pads[static_cast<std::size_t>(p)].trig;
            if (trig == 2 || trig == 3) {
                host.showMessage(kTitle, "Unable to flatten pad with Sample Play set to Note On or Toggle.");
                return;
            }
        }
        if (kept.empty()) {
            host.showMessage(kTitle, "There is no sample on this pad.");
            return;
        }
        job->project = std::make_shared<Project const>(host.project());
        job->pool = std::make_shared<AudioPool const>(host.pool());
        job->programId = programId;
        job->pads = std::move(kept);
        job->tailSeconds = tailSeconds;
        job->includeEffects = renderEffects;
        job->rate = rate;
        job->results.assign(job->pads.size(), SampleAudio{});
    }
    auto work = [job](std::atomic<float>& progress, std::string& error) { return job->run(progress, error); };
    auto done = [job, &h = host](bool ok, std::string const& error) {
        if (!ok) {
            h.showMessage(kTitle, error.empty() ? failedText("Flatten", "") : error);
            return;
        }
        landFlattenedPads(h, *job);
    };
    host.runDiskJob("Flattening pad", std::move(work), std::move(done));
}

}  // namespace

void AppProgramMode::flattenPads(std::uint32_t programId, std::vector<int> const& pads, double tailSeconds,
                                 bool renderEffects) {
    startFlatten(app_.host(), app_.engine().engineRate.load(std::memory_order_relaxed), programId, pads, tailSeconds,
                 renderEffects);
}

}  // namespace orvl
