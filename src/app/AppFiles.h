#pragma once
// The running project on disk: the disk-job runner, saving (Save, Save As, the
// default template), the auto-save timer, and the progression list with the
// convert screen's saves, plus the record of where the project lives and how
// far its saves have got. It reaches into the App's screens, undo and pool, so
// it keeps the App itself. UI thread; the jobs copy what they write.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/AppLocks.h"
#include "files/xpj/AutoSave.h"
#include "files/xpj/ProjectFiles.h"
#include "pads/Progression.h"

namespace orvl {

class App;

class AppFiles {
public:
    explicit AppFiles(App& app) : app_(app) {}

    using DiskWork = std::function<bool(std::atomic<float>&, std::string&)>;
    using DiskDone = std::function<void(App&, bool, std::string const&)>;
    void runDiskJob(std::string title, DiskWork work, DiskDone done);
    void prepareSave();
    void saveProjectAsync(std::string const& path, std::function<void(App&)> done);
    void saveProject();
    // The save screen's answer for Save As (the number beside the path is not used).
    void saveProjectAs(std::string const& path, int unused = 0);
    void saveDefaultTemplate();
    void clearDefaultTemplate();
    void openSavePreview();
    void autoSaveTick();
    // A save still running that must not be cut short: the auto-save, a disk job or a render.
    bool saveInProgress() const;
    bool autoSaveRunning() const { return autoSaver.running(); }
    void loadProgressions();
    void writeProgression(PPProgression const& progression);

    std::string projectFile;      // empty: never saved, or imported from an older format
    bool projectOnCard = false;   // the project's home is the card
    std::uint64_t savedEditCount = 0;
    std::uint64_t autoSavedEditCount = 0;
    std::uint64_t projectGeneration = 0;  // raised whenever another project is put in place
    bool failedSave = false;      // a disk job failed: a waiting power-off stays on
    bool shuttingDown = false;    // the power-off waits for saves
    std::vector<PPProgression> progressions;  // the built-ins, then the card's
    int progressionMapCount = -1;  // the pad-perform map's cached count; -1 rebuilds it
    AutoSaver autoSaver;          // its exporter is every save's; tests put a fake there
    // Renames of the template folders; empty: std::filesystem::rename.
    FolderRename renameFolder;

private:
    using ReadLock = AppReadLock;
    using Lock = AppEditLock;

    App& app_;
};

}  // namespace orvl
