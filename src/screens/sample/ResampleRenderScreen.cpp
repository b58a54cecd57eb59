/*
 * Runs a resample plan on a worker thread behind a modal progress dialog. The constructor gathers
 * what the render reads, then starts the worker; from then on the two sides talk through state_,
 * which carries progress, results and the end of the work out and the cancel request in. tick()
 * sees the end on the UI side, joins the worker, pops the screen and either reports a failure or
 * hands the results to the completion.
 */
#include "screens/sample/ResampleRenderScreen.h"

#include <algorithm>
#include <memory>
#include <system_error>
#include <utility>

#include <juce_graphics/juce_graphics.h>

#include "screens/sample/SampleRecorder.h"
#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"

namespace orvl {

float resampleBarFraction(std::size_t entries, std::int32_t current, float progress) {
    float const n = entries > 1 ? static_cast<float>(entries) : 1.0f;
    // With 4 entries, entry 1 half done gives (1 + 0.5) / 4 = 0.375; a negative current counts as
    // entry 0.
    float const at = static_cast<float>(std::max(current, 0)) + std::clamp(progress, 0.0f, 1.0f);
    return std::clamp(at / n, 0.0f, 1.0f);
}

void drawResampleRender(juce::Graphics& g, int w, int h, std::size_t entries, float fraction) {
    g.fillAll(juce::Colours::black);
    drawSoftKeyLabels(g, w, "CANCEL", "", "");
    int const y = dlg::frame(g, entries > 1 ? "Rendering stems" : "Mixing down", w, h);
    dlg::progress(g, y, fraction);
}

ResampleRenderScreenA::ResampleRenderScreenA(ProjectHost& host, NavHost& nav, ResamplePlan plan,
                                             ResampleCompletion done, ResampleRenderCalls* calls)
    : host_(host), nav_(nav), plan_(std::move(plan)), done_(std::move(done)) {
    {
        // The hold covers the copying of the source and ends before the worker starts.
        ProjectHost::UiHold hold(host);
        if (calls)
            source_ = calls->source();
        if (!source_.pool)
            source_.pool = std::make_shared<AudioPool const>(host.pool());
    }
    try {
        worker_.start(
            "resample render", [this](ScreenJob&, ScreenJob::Outcome&) { resampleRender(state_, plan_, source_); },
            ScreenJob::Priority::inherited);
    } catch (std::system_error const&) {
        state_.done.store(true, std::memory_order_release);  // no thread: a failed render
    }
}

ResampleRenderScreenA::~ResampleRenderScreenA() {
    // Cancel is set before the join, which blocks until the worker has ended; the worker uses
    // members of this object, so it must not outlive them.
    state_.cancel.store(true, std::memory_order_release);
    worker_.join();
}

void ResampleRenderScreenA::softKey(int key, bool) {
    // This asks the worker to stop; the screen stays up until tick() sees it finished.
    if (key == 0)
        state_.cancel.store(true, std::memory_order_release);
}

void ResampleRenderScreenA::draw(juce::Graphics& g, int w, int h, bool, bool) {
    drawResampleRender(g, w, h, entries(), fraction());
}

void ResampleRenderScreenA::tick() {
    // popScreen() takes the top screen, so the end waits while another one lies above.
    if (!finished() || nav_.topScreen() != this)
        return;
    // The join comes before results and error are read, as they are plain members the worker
    // writes.
    worker_.join();
    bool const ok = state_.ok.load(std::memory_order_acquire);
    bool const cancel = state_.cancel.load(std::memory_order_acquire);
    bool const lowMemory = state_.outOfMemory.load(std::memory_order_acquire);
    ResampleCompletion done = std::move(done_);
    std::vector<SampleAudio> results = std::move(state_.results);
    std::string const why = state_.error;
    ProjectHost& host = host_;
    NavHost& nav = nav_;
    nav.popScreen();  // destroys this screen: only locals from here on
    if (!ok) {
        if (lowMemory) {
            nav.markSaveFailed();
            nav.showMessage("LOW MEMORY", mem::kRecordMsg);
        } else if (!cancel) {
            // A cancelled render ends without a message, unless memory ran out.
            nav.markSaveFailed();
            nav.showMessage("MIXDOWN", failedText("Mixdown", why));
        }
        return;
    }
    if (done) {
        ProjectHost::UiHold hold(host);
        host.markEdited();
        done(results);
    }
}

}  // namespace orvl
