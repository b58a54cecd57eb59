#pragma once
// The running project as a file: where it lives, how far its saves and
// auto-saves have got, the auto-saver that copies it between saves, and the
// sample records that follow files a save or a folder move renamed. It holds
// the project and its undo history, never the application. UI thread, under
// the UI lock; the save job itself copies what it writes.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "files/xpj/AutoSave.h"
#include "files/xpj/ProjectFiles.h"
#include "model/AudioPool.h"
#include "model/Project.h"
#include "model/UndoHistory.h"

namespace orvl {

class ProjectDocument {
public:
    ProjectDocument(Project& project, UndoHistory& undo) : project_(project), undo_(undo) {}
    ProjectDocument(ProjectDocument const&) = delete;
    ProjectDocument& operator=(ProjectDocument const&) = delete;

    // A project save's two halves: the write, over copies taken when it was
    // made (a disk job's thread runs it), and what records the written file.
    struct SaveJob {
        std::function<bool(std::atomic<float>&, std::string&)> write;
        std::function<void()> land;
    };
    // The project as it is now, to be saved at `path`.
    SaveJob saveJob(std::string const& path, AudioPool const& pool);

    // Another project is in place, read from `path` (empty: none of our own
    // form): the change counts and the auto-save record start afresh, and an
    // auto-save already beside it is kept.
    void startAfresh(std::string path);
    // An auto-save of the project file that the open project did not write (the
    // start's question answered CANCEL, the recovery's IGNORE, the same file
    // loaded again while one was written) holds work the musician has not yet
    // chosen to keep or drop: no auto-save goes over it. This run's first
    // auto-save moves it aside, whole (keepAutoSaveAside), and goes on in its
    // place (movedAside) until one of this run's auto-saves is written; a save
    // of the project or another project in place ends it too.
    enum class OlderAutoSave { none, kept, movedAside };
    // Keeps the auto-save of the project file, when there is one.
    void keepOlderAutoSave();
    // Something changed since the last save and the last auto-save.
    bool changed() const;
    // That, or an undo step is open.
    bool unsaved() const { return undo_.openStep() || changed(); }
    // The open undo step may still take the rest of a gesture (a knob still
    // turning) that changed the project: closing it now would cut the gesture
    // in two. Input that changed nothing holds nothing back. Under the UI
    // lock: the comparison sets parts of the live project aside while it runs.
    bool gestureOpen(std::uint32_t nowMs, AudioPool const& pool) const {
        return undo_.joining(nowMs) && undo_.openStepChanges(project_, pool);
    }
    std::uint64_t editCount() const { return undo_.editCount(); }
    // Edits every sample record: the project's, the undo and redo steps' and the open step's.
    void editSampleRecords(std::function<void(Sample&)> const& edit);

    std::string projectFile;      // empty: never saved, or imported from an older format
    bool projectOnCard = false;   // the project's home is the card
    std::uint64_t savedEditCount = 0;
    std::uint64_t autoSavedEditCount = 0;
    std::uint64_t projectGeneration = 0;  // raised whenever another project is put in place
    OlderAutoSave olderAutoSave = OlderAutoSave::none;
    std::string keptAsideFolder;  // where the running auto-save moved an older one, until its end names it
    bool shuttingDown = false;    // the power-off waits for saves
    AutoSaver autoSaver;          // its exporter is every save's; tests put a fake there
    // Renames of the template folders; empty: std::filesystem::rename.
    FolderRename renameFolder;

private:
    Project& project_;
    UndoHistory& undo_;
};

}  // namespace orvl
