#pragma once
// The running project on disk: the disk-job runner, the project save's job
// (the save screens run it and it lands in the project's document), the
// default template, the auto-save timer, and the progression list with the
// convert screen's saves; putting another project in place, reading files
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
#include "files/xpj/ProjectDocument.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "pads/Progression.h"
#include "screens/browse/ProjectWindow.h"

namespace orvl {

class App;
class ScreenHost;
struct AllFile;
struct ProgramFile;
struct SequenceFile;

class AppFiles final : public ProjectSaver {
public:
    AppFiles(App& app, ProjectDocument& document) : app_(app), document_(document) {}

    using DiskWork = std::function<bool(std::atomic<float>&, std::string&)>;
    using DiskDone = std::function<void(App&, bool, std::string const&)>;
    void runDiskJob(std::string title, DiskWork work, DiskDone done);
    void prepareSave();
    ProjectSaveJob projectSave(std::string const& path) override;
    void saveDefaultTemplate();
    void clearDefaultTemplate();
    void openSavePreview();
    void autoSaveTick();
    // A project opened at start that has an auto-save: the question Load
    // Project asks, over the screen shown. False when there is none.
    bool offerRecovery(std::string const& projectFile);
    // A save still running that must not be cut short: the auto-save, a disk job or a render.
    bool saveInProgress() const;
    bool autoSaveRunning() const { return document_.autoSaver.running(); }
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

    std::vector<PPProgression> progressions;  // the built-ins, then the card's
    int progressionMapCount = -1;  // the pad-perform map's cached count; -1 rebuilds it

private:
    friend class App;  // its constructor and destructor hand the preview to the sampler and take it back

    using ReadLock = AppReadLock;
    using Lock = AppEditLock;
    using RenderLock = AppRenderLock;

    void clearEngineForReplace();

    App& app_;
    ProjectDocument& document_;
    std::unique_ptr<FileStream> preview_;  // in the sampler's fileStream while the App lives
};

}  // namespace orvl
