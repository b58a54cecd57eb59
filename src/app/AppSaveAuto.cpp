// Auto-save: the main loop's timer step, and the background thread that
// writes a copy of the project beside its file, skipping the sample files
// the last auto-save left that are still current.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "app/App.h"
#include "platform/Log.h"
#include "screens/DiskJob.h"
#include "screens/browse/AutoSaveFoundScreen.h"
#include "files/xpj/XpjExport.h"
#include "platform/ThreadPolicy.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr ScreenId kRecoveryScreenId = AutoSaveFoundScreenA::kId;
constexpr std::uint32_t kRetryMs = 5000;

using AudioMap = std::map<std::uint32_t, std::shared_ptr<SampleAudio const>>;

// True when the known record says the file at `wav` holds this very audio
// object with these slices.
bool fileIsCurrent(App::AutoSavedMap const& known, AudioMap const& audio, Sample const& s, std::string const& wav) {
    auto const k = known.find(s.id);
    auto const a = audio.find(s.id);
    if (k == known.end() || a == audio.end() || !a->second)
        return false;
    App::AutoSavedSample const& r = k->second;
    if (r.path != wav)
        return false;
    std::shared_ptr<SampleAudio const> const alive = r.audio.lock();
    if (!alive || alive != a->second)
        return false;
    if (r.slices.size() != s.slices.size() || !std::equal(r.slices.begin(), r.slices.end(), s.slices.begin()))
        return false;
    std::error_code ec;
    return fs::exists(wav, ec) && !ec;
}

}  // namespace

std::string App::autoSaveFile(std::string const& projectFile) { return orvl::autoSaveFile(projectFile); }

void App::autoSaveTick() {
    std::uint32_t const now = nowMs();
    if (autoSaveThread_.joinable()) {
        if (!autoSaveDone_.load())
            return;
        autoSaveThread_.join();
        if (savedEditCount >= autoSaveRunCount_) {
            // A manual save covered a newer state meanwhile. Whatever the
            // worker left (a failed one too, after the save's completion
            // removed the folder) would be offered over that save.
            std::error_code ec;
            fs::remove_all(autoSaveFolder(autoSaveRunPath_), ec);
            autoSaved.clear();
            return;
        }
        if (!autoSaveOk_) {
            autoSaveDueMs = now + kRetryMs;
            return;
        }
        if (projectFile != autoSaveRunPath_ || projectGeneration != autoSaveRunGeneration_) {
            autoSaved.clear();
            return;
        }
        autoSavedEditCount = autoSaveRunCount_;
        autoSaved = std::move(autoSaveWorker_);
        autoSaveWorker_.clear();
        if (!shuttingDown)
            notify("Project auto-saved", project_.name, 1200);
        return;
    }
    if (shuttingDown || !autoSave.on || projectFile.empty())
        return;
    auto const changed = [this] { return editCount() != savedEditCount && editCount() != autoSavedEditCount; };
    if (!undo_.openStep() && !changed())
        return;
    if (static_cast<std::int32_t>(now - autoSaveDueMs) < 0)
        return;
    IScreen const* top = topScreen();
    bool const modal = std::any_of(screenStack.begin(), screenStack.end(),
                                   [](std::unique_ptr<IScreen> const& s) { return s && s->modal(); });
    if (status().state == 2 || sampleRecArmed.load(std::memory_order_relaxed) || modal ||
        (top && top->id() == kRecoveryScreenId)) {
        autoSaveDueMs = now + kRetryMs;
        return;
    }
    {
        Lock hold(locks_);
        undoCommit();
    }
    autoSaveDueMs = now + static_cast<std::uint32_t>(autoSave.minutes) * 60000u;
    if (!changed())
        return;
    prepareSave();

    auto const project = std::make_shared<Project const>(project_);
    auto const pool = std::make_shared<AudioPool const>(pool_);
    AudioMap audio;
    for (Sample const& s : project_.samples)
        audio[s.id] = pool_.share(s.id);
    autoSaveRunCount_ = editCount();
    autoSaveRunPath_ = projectFile;
    autoSaveRunGeneration_ = projectGeneration;
    autoSaveWorker_.clear();
    autoSaveDone_.store(false);
    autoSaveOk_ = false;
    ExportFn const exporter = exportProject;
    std::string const target = autoSaveFile(projectFile);
    AutoSavedMap known = autoSaved;

    autoSaveThread_ = std::thread([this, project, pool, audio = std::move(audio), target, known = std::move(known),
                                   exporter] {
        prio::background();
        std::error_code ec;
        fs::create_directories(fs::path(target).parent_path(), ec);
        auto filter = [&](Sample const& s, std::string const& wav) {
            auto const a = audio.find(s.id);
            AutoSavedSample& r = autoSaveWorker_[s.id];
            r.audio = a != audio.end() ? a->second : nullptr;
            r.slices.assign(s.slices.begin(), s.slices.end());
            r.path = wav;
            return fileIsCurrent(known, audio, s, wav);
        };
        std::string error;
        bool ok = false;
        bool const returned = workerGuard("auto save", [&] {
            ok = exporter ? exporter(*project, *pool, target, &error, nullptr, filter, nullptr)
                          : exportXpj(*project, *pool, target, &error, nullptr, filter, nullptr);
        });
        autoSaveOk_ = returned && ok;
        if (!autoSaveOk_)
            logLine("auto save failed: %s", error.c_str());
        autoSaveDone_.store(true);  // the thread's last touch of the App
    });
}

bool App::autoSaveDue() const {
    if (shuttingDown || !autoSave.on || projectFile.empty())
        return false;
    bool const changed = editCount() != savedEditCount && editCount() != autoSavedEditCount;
    return (undo_.openStep() || changed) && static_cast<std::int32_t>(nowMs() - autoSaveDueMs) >= 0;
}

}  // namespace orvl
