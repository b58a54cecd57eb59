#pragma once
// The running project on disk: the disk-job runner, saving (Save, Save As, the
// default template), the auto-save timer, and the progression list with the
// convert screen's saves, plus the record of where the project lives and how
// far its saves have got; putting another project in place, reading files
// into it, the deletes, the loop takes and the browsers' file preview. It
// reaches into the App's screens, undo, engine and pool, so it keeps the App
// itself. UI thread; the jobs copy what they write.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppLocks.h"
#include "engine/FileStream.h"
#include "files/xpj/AutoSave.h"
#include "files/xpj/ProjectFiles.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "pads/Progression.h"

namespace orvl {

class App;
class ScreenHost;
struct AllFile;
struct ProgramFile;
struct SequenceFile;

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
    // A project opened at start that has an auto-save: the question Load
    // Project asks, over the screen shown. False when there is none.
    bool offerRecovery(std::string const& projectFile);
    // A save still running that must not be cut short: the auto-save, a disk job or a render.
    bool saveInProgress() const;
    bool autoSaveRunning() const { return autoSaver.running(); }
    void loadProgressions();
    void writeProgression(PPProgression const& progression);

    // SHIFT + pad 16: the project window (the registry's projectWindow entry).
    void openProjectWindow();
    void replaceProject(Project&& project, AudioPool&& pool);
    // The file browsers' preview: the audition voices silenced, then the file
    // started (or ended) on the App's preview stream.
    void playFile(std::string const& path);
    void stopFile();
    FileStream& previewStream() { return *preview_; }
    // SAMPLE SELECT (SHIFT: the sample save), through the screens' openers;
    // `loaded` goes to the load that a file pushed in the browser starts.
    void openSampleSelect(std::function<void(ScreenHost&, std::uint32_t)> loaded = {});
    // A loaded project in place, with its file (empty: none of our own form);
    // the change counts and the auto-save record start afresh.
    void installLoadedProject(Project&& project, AudioPool&& pool, std::string path);
    bool loadProjectFile(std::string const& path, std::string* error);
    // Read files into the running project (UI thread; AppLoadFiles.cpp).
    // A sequence is added and selected; a program is added and given to the
    // Main screen's track, in one undo step; an ALL file replaces every
    // sequence and song, after the question confirmLoadAll asks.
    void adoptSequence(SequenceFile&& file);
    void adoptProgramFile(ProgramFile&& file, std::string const& path);
    void confirmLoadAll(std::string const& path);
    void adoptAllFile(AllFile&& file);
    void newProject();
    void setProjectPath(std::string path);
    std::string projectPath() const;
    void moveSourcePaths(std::string const& from, std::string const& to);
    bool deleteCurrentTrack();
    void deleteProgram(std::uint32_t id);
    bool deleteCurrentSequence();
    // The DO IT handlers of the three delete questions.
    void confirmDeleteTrack(std::string const& name);
    void confirmDeleteProgram(std::uint32_t id, std::string const& name);
    void confirmDeleteSequence(std::string const& name);
    void landLoopTake(SampleAudio audio, int pad);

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
    friend class App;  // its constructor and destructor hand the preview to the sampler and take it back

    using ReadLock = AppReadLock;
    using Lock = AppEditLock;
    using RenderLock = AppRenderLock;

    // Edits every sample record: the project's, the undo and redo steps' and the open step's.
    void editSampleRecords(std::function<void(Sample&)> const& edit);
    void clearEngineForReplace();

    App& app_;
    std::unique_ptr<FileStream> preview_;  // in the sampler's fileStream while the App lives
};

}  // namespace orvl
