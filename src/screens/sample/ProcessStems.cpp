// The process screen's stem separations: starting one on the App's kept
// separator, its end, and taking the stems into the project (new samples,
// optionally the layers of a pad) or, for Remove Stems, their sum in place of
// the sample's audio.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

#include "model/Project.h"
#include "platform/Log.h"
#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "screens/sample/ProcessScreen.h"
#include "screens/sample/SampleScreen.h"
#include "screens/sample/StemCalls.h"
#include "settings/Storage.h"

namespace orvl {

namespace {

// The order the stems become samples and layers: drums, bass, vocals, other.
constexpr int kStemOrder[4] = {1, 2, 0, 3};

// One constant feeds both separate() and the log line, so the logged thread count is the one used.
constexpr int kStemThreads = 3;

char const* modelName(int model) { return model == 0 ? "Demucs" : "Spleeter"; }

// "m:ss" of whole seconds; negative values as 0.
std::string clockText(double seconds) {
    // Rounding comes before the split into minutes, so 59.6 becomes 60 and prints as "1:00", not
    // "0:60".
    long long const s = std::max(0LL, std::llround(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(s / 60), static_cast<int>(s % 60));
    return text;
}

}  // namespace

// Clears what the last run left, picks the stems to compute and hands the run to the worker. The
// clearing has to come before the start: the worker writes ok, error, stems and progress from its
// own thread until it sets done.
void ProcessScreenA::startStems(SampleAudio audio) {
    progress.store(0.f);
    cancel.store(false);
    error.clear();
    ok = false;
    for (SampleAudio& s : stems)
        s.data.clear();
    bool const separate = nav.entry().kind == 1;
    // For a separation the ticked stems are computed. For a removal the ticks mean the opposite,
    // so with only removeStems[0] set, stems 1, 2 and 3 are computed.
    for (int i = 0; i < 4; ++i)
        stemsWanted[std::size_t(i)] = separate ? nav.separateStems[i] : !nav.removeStems[i];
    // No worker starts on this path and done is not set, so busy is cleared here; modal() returns
    // it and would otherwise keep reporting a running job.
    if (!separate && std::none_of(stemsWanted.begin(), stemsWanted.end(), [](bool b) { return b; })) {
        // Nothing would stay: no separation can give a result.
        busy = false;
        host_.showMessage("STEMS", "Keep at least one stem.");
        return;
    }
    StemModel const model = nav.model == 0 ? StemModel::Demucs : StemModel::Spleeter;
    std::shared_ptr<StemSeparator> separator;
    {
        // The hold covers the separator lookup and ends with this block, before the worker starts.
        ScreenHost::UiHold hold(host_);
        if (stemCalls)
            separator = stemCalls->separator(model);
    }
    std::string const path = stemCalls ? stemCalls->weightsPath(model) : std::string();
    started = clock->nowMicros();
    logLine("stems: %s, %.1f s of audio, %d thread(s)", modelName(nav.model),
            double(audio.frames()) / double(std::max<std::uint32_t>(audio.rate, 1)), kStemThreads);
    // Without a separator the job ends at once: done is set as the worker would set it, and ok is
    // still false, so finishStems shows this error text.
    if (!separator) {
        error = "no stem separator";
        done.store(true, std::memory_order_release);
        return;
    }
    // The worker owns the moved audio, and its shared pointer keeps the separator alive for the
    // whole run. The wanted stems are a copy; stems, error, progress and ok are written through
    // this, so the screen must outlive the thread.
    worker.start("stems", [this, separator, path, wanted = stemsWanted,
                           input = std::move(audio)](ScreenJob&, ScreenJob::Outcome&) {
        bool good = false;
        bool const clean = workerGuard("stems", [&] {
            // A separator that is already loaded skips the load. A failed load leaves good false,
            // with error at hand for the reason.
            if (!separator->loaded() && !separator->load(path, &error))
                return;
            good = separator->separate(input, stems, wanted,
                                       [this](float p) {
                                           // Runs during the separation: publishes the progress
                                           // and answers false once cancel is set, which is how a
                                           // stop reaches the separator.
                                           progress.store(p);
                                           return !cancel.load();
                                       },
                                       kStemThreads);
        });
        ok = clean && good;
        // Set last and with release order, so a thread that reads done as true with acquire order
        // also sees ok, error and the stems.
        done.store(true, std::memory_order_release);
    });
}

// Sorts the outcomes in order: stopped, failed, ended well but with four empty stems, usable.
// Cancel is tested before ok, so a run stopped at its very end is still dropped, and without a
// message.
void ProcessScreenA::finishStems() {
    bool const separate = nav.entry().kind == 1;
    bool const stopped = cancel.load();
    double const seconds = double(clock->nowMicros() - started) / 1e6;
    logLine("stems: %s (%s, %.0f s) ok=%d cancel=%d error='%s' frames=%llu/%llu/%llu/%llu",
            separate ? "separate" : "remove", modelName(nav.model), seconds, int(ok), int(stopped),
            error.c_str(), static_cast<unsigned long long>(stems[0].frames()),
            static_cast<unsigned long long>(stems[1].frames()),
            static_cast<unsigned long long>(stems[2].frames()),
            static_cast<unsigned long long>(stems[3].frames()));
    std::fflush(stderr);
    if (stopped) {
        // The user stopped it: nothing of it stays, even when it had just ended well.
        for (SampleAudio& s : stems)
            s.data.clear();
        return;
    }
    if (!ok) {
        host_.showMessage("STEMS", failedText("Stem separation", error));
        return;
    }
    if (std::none_of(stems.begin(), stems.end(), [](SampleAudio const& s) { return s.frames() > 0; })) {
        host_.showMessage("STEMS", failedText("Stem separation", ""));
        return;
    }
    // The apply may close and destroy this screen, so no member may be touched after this call.
    applyInOneStep(&ProcessScreenA::applyStems);
}

std::string ProcessScreenA::stemsProgressLine() const {
    double const elapsed = double(clock->nowMicros() - started) / 1e6;
    float const p = progress.load();
    std::string remaining = "-";
    // Early estimates would jump about, so "-" stays until 2 % and 3 s are reached. The test also
    // keeps a progress of 0 out of the division.
    if (p >= 0.02f && elapsed >= 3.0)
        remaining = clockText((1.0 - double(p)) * elapsed / double(p));
    return "Elapsed " + clockText(elapsed) + "   \xC2\xB7   Remaining " + remaining;
}

void ProcessScreenA::applyStems() {
    Project& project = host_.project();
    std::uint32_t const editedId = sampleScreen->nav.sampleId;
    // Remove Stems adds up the kept stems and passes the sum to apply() as a single whole-sample
    // result, the way a process result is taken in.
    if (nav.entry().kind == 2) {
        SampleAudio sum;
        bool summed = false;
        for (int i = 0; i < 4; ++i) {
            SampleAudio& s = stems[std::size_t(i)];
            if (nav.removeStems[i] || s.frames() == 0)
                continue;
            if (!summed) {
                // The first kept stem is moved, not copied, and becomes the base the later ones
                // are added to.
                sum = std::move(s);
                summed = true;
                continue;
            }
            // Lengths may differ: with 1000 values in the sum and 998 in the stem, 998 are added
            // and the last 2 stay as they were.
            std::size_t const n = std::min(sum.data.size(), s.data.size());
            for (std::size_t k = 0; k < n; ++k)
                sum.data[k] += s.data[k];
        }
        if (!summed) {
            host_.showMessage("STEMS", "Keep at least one stem.");
            return;
        }
        results.clear();
        results.push_back(ProcessResult{std::string(), std::move(sum), false, PointMap{}});
        flags = ORVL_PROCESS_WHOLE_SAMPLE;
        apply();
        return;
    }

    // The tempo is taken as a value before registerSample changes the project, so the source
    // pointer is not needed afterwards. A source that is gone gives 0, and the new samples then
    // keep their own tempo.
    Sample const* source = project.findSample(editedId);
    double const tempo = source ? source->bpm : 0.0;
    std::vector<std::uint32_t> made;
    // The order here fixes the order in made, and so the pad's layers and the sample the editor
    // shows. With stems 0 and 1 ticked, stem 1 is registered first.
    for (int stem : kStemOrder) {
        SampleAudio& s = stems[std::size_t(stem)];
        if (!nav.separateStems[stem] || s.frames() == 0)
            continue;
        std::string suffix = " ";  // appended: GCC warns falsely of an overlap for " " + name
        suffix += stemName(stem);
        std::string const name = finalName(suffix);
        made.push_back(registerSample(project, host_.pool(), std::move(s), name));
    }
    if (made.empty()) {
        host_.showMessage("STEMS", failedText("Stem separation", ""));
        return;
    }
    if (tempo > 20.0)
        for (std::uint32_t id : made)
            if (Sample* s = project.findSample(id))
                s->bpm = tempo;

    int const padIndex = nav.stemsPad;
    // Copied out of the screen because close() destroys it; the message for a missing drum program
    // is sent through navHost after that.
    SampleScreenA* editor = sampleScreen;
    NavHost& navHost = host_;
    auto close = [&] {
        editor->showSample(made.front());
        navHost.popScreen();  // this screen is gone afterwards
    };
    if (padIndex < 0) {
        close();
        return;
    }
    Program* program = project.findProgram(host_.currentProgramId());
    if (!program || program->type != ProgramType::Drum || padIndex >= int(program->pads.size())) {
        close();
        navHost.showMessage("STEMS",
                         "The stems are in the sample pool. They were not put on a pad: the track has no drum program.");
        return;
    }
    // Replaces the pad's layers with one per new sample; apart from sampleBpm below, the pad's
    // other settings stay.
    Pad& pad = program->pads[std::size_t(padIndex)];
    pad.layers.clear();
    for (std::uint32_t id : made) {
        Layer layer;
        layer.sample = id;
        pad.layers.push_back(layer);
    }
    if (Sample const* first = project.findSample(made.front()); first && first->bpm > 20.0)
        pad.sampleBpm = first->bpm;
    close();
}

// A model other than Spleeter counts as Demucs. The variable for the model may name a bare file or
// a path; unset or empty, it gives way to the default file name.
std::string stemWeightsPath(StemModel model) {
    bool const demucs = model != StemModel::Spleeter;
    char const* set = std::getenv(demucs ? "ORVL_DEMUCS_MODEL" : "ORVL_STEM_MODEL");
    std::string file = set && *set ? set : (demucs ? "htdemucs-4s.bin" : "spleeter-4stems.orvlnn");
    if (file.find('/') != std::string::npos)
        return file;  // a path of its own
    // The card is looked at only when ORVL_EXTERNAL is set, and wins if the entry exists, even as
    // a dangling link. Otherwise the internal path is returned without a check that the file is
    // there.
    if (std::getenv("ORVL_EXTERNAL")) {
        std::string const card = storage::cardDataDir() + "/Models/" + file;
        std::error_code ec;
        if (std::filesystem::exists(std::filesystem::symlink_status(card, ec)))
            return card;
    }
    return storage::internalRoot() + "/Orvelin/Models/" + file;
}

}  // namespace orvl
