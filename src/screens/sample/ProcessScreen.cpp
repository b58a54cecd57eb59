/*
 * Runs the selected process on a copy of the edited sample and either plays the result or puts it
 * into the project. Keys and encoders change the settings in nav; start() saves the range, length
 * and flags of the run and hands the copy to a worker. The worker reports through the atomics
 * progress, cancel and done, and tick() joins it before it reads ok and results. A preview goes
 * into the pool under its own id, while a final run is applied as one undo step and closes the
 * screen. While busy is set, input is ignored apart from cancelling and releasing the preview key.
 */
#include "screens/sample/ProcessScreen.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "model/Project.h"
#include "platform/SystemProbes.h"
#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/ProcessDraw.h"
#include "screens/sample/SampleScreen.h"
#include "screens/sample/SliceCompute.h"
#include "sequencer/FxTravel.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl {

namespace {

std::uint64_t framesOf(SampleAudio const& audio) { return audio.channels ? audio.data.size() / audio.channels : 0; }

// The bytes a run needs beside the sample: copies of the audio, some of them grown by the process.
double memoryNeed(ProcessNav const& nav, SampleAudio const& audio) {
    // This counts the values of all channels, not frames; the result below takes four bytes for
    // each.
    double const n = static_cast<double>(audio.data.size());
    ProcessNav::Entry const& e = nav.entry();
    double copies = 3, factor = 1;
    if (e.kind == 1 || e.kind == 2) {
        int count = 0;
        // Separate Stems needs room for the chosen stems, Remove Stems for those it keeps.
        // Removing one stem keeps three, which makes 3 + 6 = 9 copies.
        for (int i = 0; i < 4; ++i)
            count += e.kind == 1 ? nav.separateStems[i] : !nav.removeStems[i];
        copies = std::max(count, 1) + 6;
    } else if (e.plugin) {
        copies = e.plugin->builtin ? 3 : 4;
        // Parameters are read by their place in the plug-in's list, and a missing one reads as 0.
        auto param = [&](std::size_t i) {
            return i < e.plugin->params.size() ? nav.value(e.plugin->params[i].id) : 0.0;
        };
        if (e.plugin->id == "orvelin.process.resample") {
            // Going from 44100 to 88200 doubles the grown copies: with 3 copies that is (3 - 1) *
            // 2 + 1 = 5 times the audio. A lower rate never brings the estimate below the plain
            // copies.
            factor = std::max(1.0, param(0) / (audio.rate ? double(audio.rate) : 1.0));
        } else if (e.plugin->id == "orvelin.process.time_stretch") {
            // The first parameter chooses between a percentage, where 150 gives 1.5, and a ratio
            // of two values, where the small floor avoids division by zero.
            if (param(0) >= 0.5)
                factor = std::max(1.0, param(3) / 100.0);
            else
                factor = std::max(1.0, param(1) / std::max(param(2), 1e-9));
        }
    }
    return std::min(((copies - 1) * factor + 1) * n * 4, 1.8e19);
}

}  // namespace

// --- building and closing ---------------------------------------------------------------------------------

ProcessScreenA::ProcessScreenA(ScreenHost& host, SampleScreenA& editor, bool forSlice, StemCalls* separations)
    : sampleScreen(&editor), stemCalls(separations), nav(forSlice), host_(host) {
    for (SampleAudio& s : stems) {
        s.rate = 44100;
        s.channels = 1;
    }
    std::uint32_t const id = editor.nav.sampleId;
    // Every plug-in gets suggested settings up front, so that switching entries later keeps
    // whatever the user has changed. A sample tempo of 0 stands for unknown.
    if (SampleAudio const* audio = host.pool().get(id)) {
        Sample const* sample = host.project().findSample(id);
        double const sampleTempo = sample && sample->bpm > 0 ? sample->bpm : 0.0;
        for (ProcessNav::Entry const& e : nav.entries) {
            if (!e.plugin)
                continue;
            FxSlot& slot = nav.slots[e.plugin->id];
            slot.id = e.plugin->id;
            processSuggest(*e.plugin, slot, *audio, host.tempo(), sampleTempo);
        }
    }
    // This comes last because the suggested name can depend on process flags, which are worked out
    // from the settings filled in above.
    refreshName();
}

ProcessScreenA::~ProcessScreenA() {
    // The order matters. The flag lets a running process stop at its next progress report, the
    // join ends the worker's use of its bare pointer to process, and only then can that object go.
    // The audition is killed before its audio leaves the pool.
    cancel.store(true);
    worker.join();
    process.reset();
    SampleEditCalls* const c = sampleScreen->calls();
    if (c)
        c->killAudition();
    host_.pool().erase(kProcessPreviewId);
}

// --- the model's screen side --------------------------------------------------------------------------------

std::string ProcessScreenA::sampleName() const {
    Sample const* s = host_.project().findSample(sampleScreen->nav.sampleId);
    return s ? s->name : std::string();
}

std::pair<std::uint64_t, std::uint64_t> ProcessScreenA::sliceRange() const {
    std::uint32_t const id = sampleScreen->nav.sampleId;
    return processSliceRange(host_.project().findSample(id), host_.pool().get(id), sampleScreen->nav.slice);
}

// A slice job works on the selected slice; otherwise the range is the editor's trim.
std::pair<std::uint64_t, std::uint64_t> ProcessScreenA::editRange() const {
    if (nav.forSlice)
        return sliceRange();
    SampleEditNav const& e = sampleScreen->nav;
    return {e.sample() ? e.trimStart() : 0, e.endFrame()};
}

// Uses the range, length and flags saved by start(), so call it before the next run replaces them.
PointMap ProcessScreenA::pointMap(ProcessResult const& result) const {
    return processPointMap(result, rangeStart, rangeEnd, totalFrames, flags, nav.makesNewSample());
}

std::string ProcessScreenA::suggestedName() const { return nav.suggestedName(sampleName()); }

std::string ProcessScreenA::finalName(std::string const& suffix) const {
    return nav.finalName(host_.project(), sampleName(), suffix);
}

void ProcessScreenA::refreshName() { nav.refreshName(host_.project(), sampleName()); }

NameFieldSpec ProcessScreenA::nameField() { return nav.nameRequest(busy); }

void ProcessScreenA::eraseName(bool all) { nav.eraseName(all); }

void ProcessScreenA::flipNameCase() { nav.flipNameCase(); }

float ProcessScreenA::previewGain() const {
    float const v = float(std::clamp(host_.browserSettings().previewVolume, 0, 100)) / 100.f;
    // Squaring gives finer control at the quiet end: a volume of 50 plays at a gain of 0.25.
    return v * v;
}

// --- running --------------------------------------------------------------------------------------------------

void ProcessScreenA::start(bool preview) {
    if (busy)
        return;
    std::uint32_t const id = sampleScreen->nav.sampleId;
    SampleAudio const* audio = host_.pool().get(id);
    if (!audio)
        return;
    // Tested before the copy below is made, as that copy is part of the need.
    if (memoryNeed(nav, *audio) > double(mem::available())) {
        host_.showMessage("LOW MEMORY", kEditMsg);
        return;
    }
    // The last worker must be finished before its flags and results are reset for the new run.
    worker.join();
    previewRun = preview;
    stopPreviewWhenDone = false;
    done.store(false);
    ok = false;
    // Saved now because the preview range and the point map are worked out after the run and must
    // match the audio that went in.
    std::tie(rangeStart, rangeEnd) = editRange();
    totalFrames = framesOf(*audio);
    SampleAudio copy;
    {
        // The hold covers just the copy. From then on the worker has its own audio and doesn't
        // read the pool.
        ScreenHost::UiHold hold(host_);
        copy = *audio;
    }
    ProcessNav::Entry const& e = nav.entry();
    if (e.kind == 1 || e.kind == 2) {
        busy = true;
        stemsJob = true;
        startStems(std::move(copy));
        return;
    }
    // An entry without a plug-in ends here, before busy is set; otherwise tick() would wait for a
    // worker that never started.
    if (!e.plugin)
        return;
    stemsJob = false;
    process = ClapProcess::create(*e.plugin, nav.slot());
    if (!process) {
        host_.showMessage("PROCESS", failedText(e.name, "the plugin did not start"));
        return;
    }
    busy = true;
    flags = processFlags(*e.plugin, nav.slot());
    // A negative value means no progress has been reported yet, and draw() then shows a plain
    // working text instead of a bar.
    progress.store(-1.f);
    cancel.store(false);
    results.clear();
    // The input and range are captured by value, but the process is a bare pointer and results
    // belongs to the screen, so both must stay untouched until the join.
    worker.start("process", [this, input = std::move(copy), run = process.get(), from = rangeStart,
                             to = rangeEnd](ScreenJob&, ScreenJob::Outcome&) {
        bool good = false;
        bool const clean = workerGuard("process", [&] {
            good = run->run(input, from, to, results, [this](float p) {
                progress.store(p);
                // Returning false asks the process to stop.
                return !cancel.load();
            });
        });
        // The run counts as good only if the guard reports a clean finish and the process itself
        // reports success.
        ok = clean && good;
        // Must be the worker's last write. The release pairs with the acquire in tick(), which
        // makes ok and results visible there.
        done.store(true, std::memory_order_release);
    });
}

void ProcessScreenA::tick() {
    if (!busy || !done.load(std::memory_order_acquire))
        return;
    worker.join();
    busy = false;
    if (stemsJob) {
        finishStems();
        return;
    }
    process.reset();
    // Results of a cancelled run are dropped even if the process had finished by then.
    if (cancel.load()) {
        results.clear();
        return;
    }
    if (ok && !results.empty() && !previewRun) {
        // Applying can destroy this screen, so nothing may touch a member after this call.
        applyInOneStep(&ProcessScreenA::apply);
        return;
    }
    if (ok && !results.empty()) {
        // The preview key was held and let go while the process was still running, so the result
        // is not played.
        if (stopPreviewWhenDone)
            return;
        SampleEditCalls* const c = sampleScreen->calls();
        // The old preview must stop before its audio in the pool is replaced.
        if (c)
            c->killAudition();
        SampleAudio const& audio = results.front().audio;
        std::uint64_t const f = framesOf(audio);
        std::uint64_t from = 0, to = f;
        // When the result holds the whole sample, only the processed part is played. For a resized
        // range of 200 to 400 in 1000 frames and a result of 900, that is 200 to 300. Comparing
        // sums before subtracting keeps the unsigned value from wrapping.
        if (flags & (ORVL_PROCESS_SAME_LENGTH | ORVL_PROCESS_RANGE_RESIZES)) {
            from = rangeStart;
            if (!audio.channels)
                to = 0;
            else if (flags & ORVL_PROCESS_SAME_LENGTH)
                to = std::min(f, rangeEnd);
            else
                to = std::min(f, rangeEnd + f > totalFrames ? rangeEnd + f - totalFrames : 0);
        }
        {
            ScreenHost::UiHold hold(host_);
            host_.pool().set(kProcessPreviewId, audio);
            host_.markEdited();  // the engine takes the new pool with the hand-off
        }
        if (c)
            c->audition(kProcessPreviewId, from, to, -1, previewGain());
        return;
    }
    // An empty range is the likely cause unless the process takes the whole sample and ignores the
    // range.
    if (!(flags & ORVL_PROCESS_WHOLE_SAMPLE) && rangeEnd <= rangeStart)
        host_.showMessage("PROCESS", "Set START before END first.");
    else
        host_.showMessage("PROCESS", nav.entry().name + " failed.");
}

// --- applying -------------------------------------------------------------------------------------------------

void ProcessScreenA::applyInOneStep(void (ProcessScreenA::*take)()) {
    ProjectHost& projectHost = host_;  // the screen may be gone after the apply
    ProjectHost::UiHold hold(projectHost);
    // Opened before the first change to the project and committed after the last, so a single undo
    // takes back the whole apply.
    projectHost.undoBegin("Process Sample", projectHost.undoKey(UndoInput::kButton, 2), true);
    (this->*take)();  // closes the screen when it takes the results
    projectHost.markEdited();
    projectHost.undoCommit();
}

void ProcessScreenA::apply() {
    Project& project = host_.project();
    std::uint32_t const id = sampleScreen->nav.sampleId;
    if (!project.findSample(id) || results.empty())
        return;
    ProcessNav::Entry const& e = nav.entry();
    // Several results can't replace one sample, so they are added even when RESULT says Replace.
    // The flags are those of the run.
    bool const adds = e.kind == 1 || e.kind == 3 || (e.kind == 0 && e.plugin && (flags & ORVL_PROCESS_ALWAYS_NEW)) ||
                      !nav.replace || results.size() > 1;
    if (!adds) {
        // Worked out before the audio is moved out of the result, because the map may need its
        // frame count.
        PointMap const map = pointMap(results.front());
        SampleEditCalls* const c = sampleScreen->calls();
        if (c)
            c->stopAudition();
        host_.pool().set(id, std::move(results.front().audio));
        // The result's audio has been moved away, so rate, channels and length are read back from
        // the pool.
        SampleAudio const* now = host_.pool().get(id);
        std::uint64_t const frames = now ? framesOf(*now) : 0;
        Sample* sample = project.findSample(id);
        if (now) {
            sample->rate = now->rate;
            sample->ch = now->channels;
        }
        sample->frames = frames;
        // Points in the sample and in the layers that use it are moved with the same map, so they
        // keep marking the same places in the sound.
        mapSamplePoints(*sample, map, totalFrames, frames);
        mapLayerPoints(project, id, map, totalFrames, frames);
    } else {
        std::uint32_t first = 0;
        for (ProcessResult& r : results) {
            PointMap const map = pointMap(r);  // its own map, or one of its own frame count
            std::string const name = finalName(results.size() > 1 ? r.name : std::string());
            std::uint32_t const added = registerSample(project, host_.pool(), std::move(r.audio), name);
            // Both are looked up after the new sample is registered, since adding one may move the
            // samples in memory.
            Sample const* source = project.findSample(id);
            Sample* made = project.findSample(added);
            if (!source || !made)
                continue;
            // The new sample takes over the source's settings, but keeps its own id, name, file
            // and audio format. The points copied with them still refer to the old audio until
            // they are mapped below.
            Sample inherited = *source;
            inherited.id = made->id;
            inherited.name = made->name;
            inherited.file = made->file;
            inherited.rate = made->rate;
            inherited.ch = made->ch;
            inherited.frames = made->frames;
            *made = inherited;
            mapSamplePoints(*made, map, totalFrames, made->frames);
            // The first added sample is the one shown in the editor; 0 means none has been added
            // yet.
            if (first == 0)
                first = added;
        }
        if (first != 0)
            sampleScreen->showSample(first);
    }
    // Closing comes last because it may destroy this screen.
    results.clear();
    host_.popScreen();
}

// --- input ----------------------------------------------------------------------------------------------------

void ProcessScreenA::softKey(int key, bool) {
    if (busy) {
        if (key == 0)
            cancel.store(true);
        return;
    }
    int const kind = nav.entry().kind;
    // Handled before edit mode is switched off, so the tone can be previewed while a value is
    // being edited.
    if (kind == 3 && key == 1) {
        toggleBassPreview();
        return;
    }
    host_.setEditing(false);
    if (key == 0) {
        // A bass preview would otherwise go on playing after the screen has closed.
        if (bassPreviewing) {
            bassPreviewing = false;
            SampleEditCalls* const c = sampleScreen->calls();
            if (c)
                c->stopAudition();
        }
        host_.popScreen();
        return;
    }
    if (kind == 3) {
        if (key == 2)
            extractBassTone();
        return;
    }
    if (kind == 0) {
        if (key == 1)
            start(true);
        else if (key == 2)
            start(false);
        return;
    }
    if (key == 2)
        start(false);
}

void ProcessScreenA::softKeyUp(int key) {
    if (key != 1)
        return;
    // A press under 500 ms leaves the preview playing to its end; a longer one works as
    // hold-to-listen and stops on release.
    std::uint32_t const held = host_.millis() - host_.softKeyDownMs(key);
    if (held < 500)
        return;
    SampleEditCalls* const c = sampleScreen->calls();
    if (nav.entry().kind == 3) {
        if (bassPreviewing) {
            bassPreviewing = false;
            if (c)
                c->stopAudition();
        }
        return;
    }
    // Nothing is playing yet, so tick() is told to skip the playback once the result is ready.
    if (busy && previewRun)
        stopPreviewWhenDone = true;
    else if (c)
        c->stopAudition();
}

void ProcessScreenA::shiftEncoder(int delta) {
    if (busy)
        return;
    std::vector<PField> const fields = nav.fields();
    int const last = int(fields.size()) - 1;
    int i = std::clamp(nav.focusIndex + delta, 0, last);
    // Kind 6 is a computed pitch with nothing to edit, so the focus steps over it in the direction
    // of the turn: from kind 5 one step on lands on kind 7.
    if (fields[std::size_t(i)].kind == 6)
        i = std::clamp(i + (delta >= 1 ? 1 : -1), 0, last);
    nav.focusIndex = i;
}

void ProcessScreenA::encoder(int delta) {
    if (busy)
        return;
    PField const f = nav.focus();
    int const crossings = int(nav.bassTone.crossings.size());
    // A tone of n oscillations spans 2n + 1 crossings. With 11 crossings and 2 oscillations the
    // last start is 11 - 4 - 1 = 6, which uses crossings 6 to 10.
    auto clampStart = [&] {
        nav.startCrossing =
            std::clamp(nav.startCrossing, 0, std::max(crossings - 2 * std::max(nav.oscillations, 1) - 1, 0));
    };
    switch (f.kind) {
    case 0: {
        bool const wasBass = nav.entry().kind == 3;
        nav.row = std::clamp(nav.row + delta, 0, std::max(int(nav.entries.size()) - 1, 0));
        nav.focusIndex = 0;
        // The analysis runs when the entry is reached, not on further turns that stay on it.
        if (!wasBass && nav.entry().kind == 3)
            analyseBass();
        break;
    }
    case 1: {
        FxPlugin const* p = nav.entry().plugin;
        FxParam const* param = p ? p->param(f.param) : nullptr;
        if (param) {
            FxSlot& slot = nav.slot();
            slot.set(f.param, fxk::stepped(*param, nav.value(f.param), delta));
        }
        break;
    }
    case 2:
        if (delta > 0)
            nav.replace = true;
        else if (delta < 0)
            nav.replace = false;
        break;
    case 3:
        // Steps are even in pitch: 24 of them double the cutoff, so 150 Hz becomes 300 Hz. The
        // crossings depend on the cutoff and are found again.
        nav.cutoffHz = std::clamp(nav.cutoffHz * std::pow(2.f, float(delta) / 24.f), 20.f, 1000.f);
        analyseBass();
        break;
    case 4:
        nav.oscillations = std::clamp(nav.oscillations + delta, 1, 64);
        clampStart();
        break;
    case 5:
        nav.startCrossing += delta;
        clampStart();
        break;
    case 7:
    case 14: {
        int& padRef = f.kind == 7 ? nav.bassPad : nav.stemsPad;
        // Anything below pad 0 becomes -1, shown as None, so one step up from None gives pad 0.
        padRef = std::min(padRef + delta, 127);
        if (padRef < 0)
            padRef = -1;
        break;
    }
    case 8: {
        if (delta != 0) {
            std::string const& set = nameCharset();
            ProjectSaveNav& name = nav.name;
            // A character still being typed takes precedence over the one under the cursor. The
            // lookup is in lower case, and a character outside the set starts from its first
            // entry.
            char const from = name.typed != 0 ? name.typed : name.text[std::size_t(name.cursor)];
            std::size_t const at = set.find(char(std::tolower(static_cast<unsigned char>(from))));
            int const index = at == std::string::npos ? 0 : int(at);
            name.put(set[std::size_t(std::clamp(index + delta, 0, int(set.size()) - 1))]);
        }
        nav.nameEdited = true;
        // Returns early because an edited name must not be replaced by a suggestion, and the name
        // has no effect on a preview that is playing.
        return;
    }
    case 9:
        if (delta != 0)
            nav.model = nav.model == 1 ? 0 : 1;
        break;
    case 10:
    case 11:
    case 12:
    case 13:
        if (delta != 0) {
            // Must match the order in which ProcessNav shows the stems, or a turn would switch a
            // different stem from the one on the row.
            static constexpr int kStem[4] = {1, 2, 0, 3};
            int const stem = kStem[f.kind - 10];
            if (nav.entry().kind == 1)
                nav.separateStems[stem] = !nav.separateStems[stem];
            else if (nav.entry().kind == 2)
                nav.removeStems[stem] = !nav.removeStems[stem];
        }
        break;
    default: break;
    }
    // Most settings can change the suggested name, so it is renewed here for all of them, and a
    // playing bass preview starts again with the new values.
    refreshName();
    if (bassPreviewing)
        restartBassPreview();
}

void ProcessScreenA::pad(int p) {
    if (busy)
        return;
    int const kind = nav.focus().kind;
    if (kind != 7 && kind != 14)
        return;
    int bank = 0;
    {
        // The hold is kept just long enough to read the bank. Pad 3 in bank 2 gives 3 + 16 * 2 =
        // 35.
        ScreenHost::UiHold hold(host_);
        bank = host_.padBank();
    }
    (kind == 7 ? nav.bassPad : nav.stemsPad) = std::clamp(p + 16 * bank, 0, 127);
}

// --- drawing ----------------------------------------------------------------------------------------------------

void ProcessScreenA::draw(juce::Graphics& g, int w, int h, bool, bool edit) {
    drawProcessScreen(g, nav, w, h, edit);
    if (!busy)
        return;
    // Drawn over the page's own labels, because cancelling is the one soft key action left during
    // a run.
    drawSoftKeyLabels(g, w, "CANCEL", "", "");
    bool const separating = nav.isStems();
    std::string const title = separating ? "Separating stems" : "Processing";
    float const p = progress.load();
    if (p >= 0) {
        int const top = dlg::frame(g, title, w, h);
        dlg::progress(g, top, p);
        if (separating) {
            g.setColour(theme().textDim);
            g.setFont(juce::Font(kFontLabel, juce::Font::bold));
            g.drawText(juce::String::fromUTF8(stemsProgressLine().c_str()), 30, top + 48, 260, 20,
                       juce::Justification::centred, true);
        }
    } else {
        int const top = dlg::frame(g, title, w, h);
        dlg::text(g, "Working\xE2\x80\xA6", top, 1000);
    }
}

// --- opening ------------------------------------------------------------------------------------------------------

void addProcess(ScreenRegistry& registry, StemCalls* stems) {
    // The screen opens only over a sample editor whose sample has audio in the pool. It keeps a
    // pointer to that editor, which must stay alive beneath it, and stems must outlive the
    // registered function.
    registry.set(ScreenId::process, [stems](ScreenHost& host, OpenArgs const& args) {
        auto* editor = dynamic_cast<SampleScreenA*>(host.baseScreen(ScreenId::sampleEdit));
        if (!editor || !editor->nav.sample() || !host.pool().get(editor->nav.sampleId))
            return;
        host.pushScreen(std::make_unique<ProcessScreenA>(host, *editor, args.flag, stems));
        host.setEditing(false);
    });
}

}  // namespace orvl
