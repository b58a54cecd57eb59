/*
 * Loads projects, programs and sequences as disk jobs and hands what they read to the FilesHost.
 * The project and program screens start their job in the constructor, draw its progress over the
 * screen beneath, and poll it in tick(), which joins it and then either adopts the result or shows
 * a message. The job writes its results into the screen's members, so tick() reads them only after
 * the join. Sequences have no screen class here: they go through the host's runDiskJob with a
 * shared record.
 */
#include "screens/browse/LoadScreens.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>

#include <juce_graphics/juce_graphics.h>

#include "files/FileKinds.h"
#include "files/legacy/ProgramDispatch.h"
#include "files/legacy/SequenceDispatch.h"
#include "files/xpj/XpjLoad.h"
#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"

namespace orvl {

namespace {

constexpr char const* kUnreadable = "the file could not be read";

// Draws the screen beneath first, then blanks its soft key labels, since its keys do not apply
// during a load, and puts the progress bar where the dialog frame ends. `back` must therefore
// outlive the loading screen.
void drawLoading(juce::Graphics& g, IScreen& back, std::string const& title, float progress, int w, int h,
                 bool editing) {
    back.draw(g, w, h, false, editing);
    drawSoftKeyLabels(g, w, "", "", "");
    int const y = dlg::frame(g, title, w, h);
    dlg::progress(g, y, progress);
}

}  // namespace

std::uint64_t poolAudioBytes(AudioPool const& pool) {
    // Counts sample data only, and skips ids whose audio is null. 1000 float values add 4000
    // bytes.
    std::uint64_t bytes = 0;
    for (auto const& [id, audio] : pool.map())
        if (audio)
            bytes += audio->data.size() * sizeof(float);
    return bytes;
}

std::string missingFilesText(std::size_t notFound, std::size_t cutShort) {
    auto files = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
    // A file that was there but cut short was found: it is not told as not found.
    if (notFound > 0 && cutShort > 0)
        return files(notFound) + " not found, " + std::to_string(cutShort) + " cut short.";
    if (notFound > 0)
        return files(notFound) + " not found.";
    if (cutShort > 0)
        return files(cutShort) + " cut short.";
    return {};
}

LoadedMessage projectLoadedMessage(std::uint64_t skippedForMemory, std::vector<MissingFile> const& missing) {
    // Low memory takes precedence: with 3 samples skipped and 2 files missing, only the 3 are told
    // here. The missing ones are still in the log, written by run().
    if (skippedForMemory > 0)
        return {"LOW MEMORY", std::to_string(skippedForMemory) + mem::kSkippedMsg};
    // `missing` holds both sorts, so the cut-short ones are counted out: 3 entries with 1 cut
    // short give "2 files not found, 1 cut short."
    auto const cut = static_cast<std::size_t>(
        std::count_if(missing.begin(), missing.end(), [](MissingFile const& f) { return f.cutShort; }));
    std::string text = missingFilesText(missing.size() - cut, cut);
    // An empty title tells tick() to show no message.
    if (text.empty())
        return {};
    return {"PROJECT LOADED", std::move(text)};
}

// --- the project load --------------------------------------------------------

ProjectLoadScreenA::Readers ProjectLoadScreenA::defaultReaders() {
    Readers r;
    r.kind = [](std::string const& path) { return legacyProjectKind(path); };
    r.xpj = [](std::string const& path) { return importXpj(path); };
    r.audio = [](Project& project, std::string const& folder, AudioPool& pool, std::atomic<float>* progress,
                 std::uint64_t* skipped, std::uint64_t reclaimable, std::vector<MissingFile>* missing) {
        return loadProjectAudio(project, folder, pool, progress, skipped, reclaimable, missing);
    };
    r.legacy = [](std::string const& path, std::atomic<float>* progress) {
        return importLegacyProject(path, progress);
    };
    return r;
}

ProjectLoadScreenA::ProjectLoadScreenA(NavHost& nav, ProjectHost& project, FilesHost& files, IScreen& back,
                                       std::string path, unsigned long reclaimableBytes, Readers readers)
    : nav_(nav),
      projectHost_(project),
      files_(files),
      back_(back), path_(std::move(path)), reclaimable_(reclaimableBytes), readers_(std::move(readers)) {
    // Started last, when the members that run() reads and fills are already constructed.
    job_.start("project load", [this](ScreenJob& job, ScreenJob::Outcome& outcome) { run(job, outcome); });
}

ProjectLoadScreenA::~ProjectLoadScreenA() = default;

void ProjectLoadScreenA::run(ScreenJob& job, ScreenJob::Outcome& outcome) {
    // A non-zero kind is an older format, whose reader returns project and audio together. Kind 0
    // goes to the XPJ reader, and the audio follows in a second step.
    if (int const kind = readers_.kind(path_); kind != 0) {
        olderProject_ = true;
        LegacyProject r = readers_.legacy(path_, &job.progress());
        outcome.ok = r.ok;
        outcome.reason = r.error;
        if (r.ok) {
            project_ = std::move(r.project);
            audio_ = std::move(r.audio);
            skippedForMemory_ = r.lowMemorySkipped;
            // The two lists become one, with the cut-short names flagged, so that both formats
            // give projectLoadedMessage the same input.
            for (std::string& name : r.missing)
                missing_.push_back({std::move(name)});
            for (std::string& name : r.cutShort)
                missing_.push_back({std::move(name), false, true});
            logMissingFiles(path_, missing_);
        }
        return;
    }
    XpjImport r = readers_.xpj(path_);
    outcome.ok = r.ok;
    outcome.reason = r.error;
    if (!r.ok)
        return;
    project_ = std::move(r.project);
    sampleFolder_ = r.sampleFolder;
    // Needs the project and sample folder from the import above. It is also the only XPJ step
    // given the progress, so the bar waits until the import is done.
    readers_.audio(project_, sampleFolder_, audio_, &job.progress(), &skippedForMemory_, reclaimable_, &missing_);
    logMissingFiles(path_, missing_);
    // The project is named after its file without the last extension: "Beat.one.xpj" gives
    // "Beat.one".
    project_.name = std::filesystem::path(path_).stem().string();
}

void ProjectLoadScreenA::tick() {
    if (!finished())
        return;
    ScreenJob::Outcome const& outcome = job_.join();
    if (!outcome.ok) {
        // Built before the pop, because the job and its outcome go with the screen. A job that
        // threw gets the fixed text in place of a reason.
        std::string const text = failedText("Load", outcome.threw ? std::string(kUnreadable) : outcome.reason);
        NavHost& nav = nav_;
        nav.popScreen();  // destroys this screen
        nav.showMessage("LOAD", text);
        return;
    }
    // Replacing the project destroys this screen: take everything first.
    Project project = std::move(project_);
    AudioPool audio = std::move(audio_);
    LoadedMessage const loaded = projectLoadedMessage(skippedForMemory_, missing_);
    // An older project is handed over with an empty path, so the file it was read from does not
    // become the open project's path.
    std::string path = olderProject_ ? std::string() : path_;
    NavHost& nav = nav_;
    {
        // The hold covers just the replacement; the inner scope ends it before a message is shown.
        ProjectHost::UiHold hold(projectHost_);
        files_.replaceProject(std::move(project), std::move(audio), std::move(path));
    }
    if (!loaded.title.empty())
        nav.showMessage(loaded.title, loaded.text);
}

void ProjectLoadScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    drawLoading(g, back_, "Loading project", job_.progressNow(), w, h, editing);
}

// --- the program load ---------------------------------------------------------

ProgramLoadScreenA::Reader ProgramLoadScreenA::defaultReader() {
    return [](std::string const& path, std::atomic<float>* progress) { return readProgramFile(path, progress); };
}

ProgramLoadScreenA::ProgramLoadScreenA(NavHost& nav, FilesHost& files, IScreen& back, std::string path, Reader reader)
    : nav_(nav), files_(files), back_(back), path_(std::move(path)), reader_(std::move(reader)) {
    job_.start("program load",
               [this](ScreenJob& job, ScreenJob::Outcome&) { result_ = reader_(path_, &job.progress()); });
}

ProgramLoadScreenA::~ProgramLoadScreenA() = default;

void ProgramLoadScreenA::tick() {
    NavHost& nav = nav_;  // the screen may be gone after a pop
    if (!finished())
        return;
    if (job_.join().threw) {
        // A reader that threw may have left no usable result, so a fresh one carrying only the
        // error text takes its place.
        result_ = ProgramFile{};
        result_.error = kUnreadable;
    }
    // Tested before `ok`, so a program that ran short of memory is not adopted even if it is
    // marked as read.
    if (result_.lowMemory) {
        nav.popScreen();
        nav.showMessage("LOW MEMORY", mem::kProgramMsg);
        return;
    }
    if (result_.ok) {
        // File, path and host are taken into locals because the pop destroys the members, and
        // adopting comes after it.
        ProgramFile file = std::move(result_);
        std::string const path = path_;
        FilesHost& files = files_;
        nav.popScreen();  // destroys this screen; the browser stays below
        files.adoptProgramFile(std::move(file), path);
        return;
    }
    std::string const text = failedText("Load", result_.error);
    nav.popScreen();
    nav.showMessage("LOAD", text);
}

void ProgramLoadScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    drawLoading(g, back_, "Loading program", job_.progressNow(), w, h, editing);
}

// --- the sequence load ---------------------------------------------------------

void startSequenceLoad(NavHost& nav, FilesHost& files, std::string const& path, SequenceReader reader) {
    if (!reader)
        reader = [](std::string const& p) { return readSequenceFile(p); };
    // Shared by both callbacks: the job fills the record and the completion moves the sequence out
    // of it, whichever of them is released first. `nav` and `files` are held by reference and must
    // outlive the job.
    auto const record = std::make_shared<SequenceFile>();
    nav.runDiskJob(
        "Loading sequence",
        [record, path, reader = std::move(reader)](std::atomic<float>& progress, std::string& error) {
            *record = reader(path);
            // The reader reports no progress of its own, so the bar jumps to full once it returns,
            // even when the read failed.
            progress.store(1.0f, std::memory_order_relaxed);
            error = record->error;
            return record->ok;
        },
        [record, &nav, &files](bool ok, std::string const& error) {
            if (ok)
                files.adoptSequence(std::move(*record));
            else
                nav.showMessage("LOAD", failedText("Load", error));
        });
}

}  // namespace orvl
