#pragma once
// The auto-save: a copy of the project written beside its file on a
// background thread, skipping the sample files the last auto-save left that
// are still current. The owner decides when a run starts and polls for its end.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "files/xpj/XpjExport.h"
#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// The project exporter's signature (exportXpj's: the sample filter and the
// list of samples written under new paths); tests put a fake in its place.
using ProjectExportFn = std::function<bool(Project const&, AudioPool const&, std::string const&, std::string*,
                                           std::atomic<float>*, XpjSampleSkip const&, XpjWritten*)>;

// The exporter given, or exportXpj when it is empty.
ProjectExportFn exporterOr(ProjectExportFn const& seam);

// Moves the auto-save folder of `projectFile`, whole, to a free
// keptAutoSaveFolder beside it, stamped with the time its project was
// written; `keptFolder` is where it went. Empty, and a success, only when the
// project's folder is there without one. False, with the reason, when it
// stays where it is or the folder cannot be looked at (the card away).
bool keepAutoSaveAside(std::string const& projectFile, std::string& keptFolder, std::string& error,
                       XpjFileOps& files = plainFileOps());

class AutoSaver {
public:
    // What an auto-save knows of one sample file it wrote.
    struct SavedSample {
        std::weak_ptr<SampleAudio const> audio;  // identity only
        std::vector<std::uint64_t> slices;
        std::string path;
    };
    using SavedMap = std::map<std::uint32_t, SavedSample>;

    // How the last run ended, as poll() reports it once.
    enum class End {
        none,        // no run was started
        running,     // still writing
        superseded,  // a save covered a newer state meanwhile: its copy is removed
        failed,      // try again later
        stale,       // another project or file is in place now: the copy is not recorded
        saved,
    };

    AutoSaver() = default;
    ~AutoSaver() { join(); }
    AutoSaver(AutoSaver const&) = delete;
    AutoSaver& operator=(AutoSaver const&) = delete;

    ProjectExportFn exporter;  // empty: exportXpj
    XpjFileOps* files = nullptr;  // the folder it makes and the discard's removals; null: the plain ones
    SavedMap saved;            // the files of the last successful auto-save

    // One export with `exporter` (or exportXpj).
    bool exportProject(Project const& project, AudioPool const& pool, std::string const& path, std::string* error,
                       std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written) const;

    bool running() const { return thread_.joinable(); }
    // Writes a copy of the project (the pool's audio shared) for the project
    // file, noting the edit count and project generation it stands for. It
    // makes the auto-save folder and the project's where that is gone; on a
    // card that is away the run fails and makes nothing.
    void start(Project const& project, AudioPool const& pool, std::string const& projectFile,
               std::uint64_t editCount, std::uint64_t generation);
    // Once the thread is done: joins it and weighs its result against the
    // owner's state now (the edit count its last save covered, the file and
    // the generation in place).
    End poll(std::uint64_t savedEditCount, std::string const& projectFile, std::uint64_t generation);
    // The edit count the last started run stands for.
    std::uint64_t runCount() const { return runCount_; }
    // The project file the last started run copied.
    std::string const& runPath() const { return runPath_; }
    // Why the last run failed (the caller tells and logs it), once poll() has
    // reported its end; empty after a run that wrote.
    std::string const& lastError() const { return error_; }
    // The project was saved at `projectFile`: its auto-saved copy is gone,
    // its project file first, so that a removal cut off leaves none to offer.
    void discard(std::string const& projectFile);
    void join();

private:
    std::thread thread_;
    std::atomic<bool> done_{false};
    bool ok_ = false;
    std::uint64_t runCount_ = 0;
    std::string runPath_;
    std::uint64_t runGeneration_ = 0;
    std::string error_;  // written by the thread before done_
    SavedMap worker_;  // the running thread's alone until it is joined
};

}  // namespace orvl
