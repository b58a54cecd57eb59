/*
 * Splits a save into a write that works on shared copies and a landing that brings the open
 * project up to date, and tracks unsaved work by comparing edit counts. The write fills the rename
 * list that the landing reads, so the landing has to run after it.
 */
#include "files/xpj/ProjectDocument.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "files/ProjectPaths.h"
#include "settings/Storage.h"

namespace orvl {

ProjectDocument::SaveJob ProjectDocument::saveJob(std::string const& given, AudioPool const& pool) {
    std::string const path = storage::normalPath(given);
    // The file carries the name it is saved under; the open project takes it at the completion.
    auto named = std::make_shared<Project>(project_);
    named->name = std::filesystem::path(path).stem().string();
    std::shared_ptr<Project const> const project = std::move(named);
    auto const copy = std::make_shared<AudioPool const>(pool);
    auto const renames = std::make_shared<XpjWritten>();
    std::string const previous = projectFile;
    // Taken with the copies, so edits made during the write stay unsaved: a job made at count 7
    // lands as 7 even if the count is 9 by then.
    std::uint64_t const count = undo_.editCount();
    ProjectExportFn const exporter = autoSaver.exporter;

    SaveJob job;
    job.write = [project, copy, renames, path, previous, exporter](std::atomic<float>& progress, std::string& error) {
        return saveProjectFile(exporter, *project, *copy, path, previous, error, progress, renames.get());
    };
    job.land = [this, path, renames, count] {
        editSampleRecords(renamedBySave(*renames));
        project_.name = std::filesystem::path(path).stem().string();
        projectOnCard = storage::homeFromPath(path).onCard;
        projectFile = path;
        // A job that lands after a newer one must not lower the count.
        savedEditCount = std::max(savedEditCount, count);
        autoSaver.discard(path);
        olderAutoSave = OlderAutoSave::none;  // the save took its place
    };
    return job;
}

void ProjectDocument::startAfresh(std::string path) {
    projectFile = storage::normalPath(path);
    undo_.resetEditCount();
    savedEditCount = 0;
    autoSavedEditCount = 0;
    autoSaver.saved.clear();
    // Cleared before keepOlderAutoSave, which acts only on none and looks beside the projectFile
    // set above.
    olderAutoSave = OlderAutoSave::none;
    keptAsideFolder.clear();
    keepOlderAutoSave();
}

void ProjectDocument::keepOlderAutoSave() {
    std::error_code ec;
    if (olderAutoSave == OlderAutoSave::none && !projectFile.empty() &&
        std::filesystem::is_regular_file(autoSaveFile(projectFile), ec))
        olderAutoSave = OlderAutoSave::kept;
}

bool ProjectDocument::changed() const {
    std::uint64_t const count = undo_.editCount();
    return count != savedEditCount && count != autoSavedEditCount;
}

// Steps hold sample records of their own; one left out would bring back a file's former path on
// undo or redo.
void ProjectDocument::editSampleRecords(std::function<void(Sample&)> const& edit) {
    for (Sample& s : project_.samples)
        edit(s);
    undo_.forEachStepSample(edit);
    if (UndoHistory::OpenStep* open = undo_.openStep())
        for (Sample& s : open->project.samples)
            edit(s);
}

}  // namespace orvl
