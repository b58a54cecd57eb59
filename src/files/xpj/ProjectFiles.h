#pragma once
// The running project's own files: reading a project file (ours or an older
// machine's) for putting in place, the factory project, saving the project
// and the default template. The bodies run on a disk job's thread with their
// own copies; they take no lock.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "files/xpj/AutoSave.h"
#include "files/xpj/XpjLoad.h"
#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// A project file read with its audio.
struct ProjectRead {
    bool ok = false;
    std::string error;
    Project project;
    AudioPool pool;
    std::string file;  // the file to save into; empty for an older machine's project
    std::uint64_t skippedForMemory = 0;
    std::vector<MissingFile> missing;  // the sample files that gave no audio, or were cut short
};

// An older machine's project by its kind, else one of ours (named after its
// file). The files it misses go to the log.
ProjectRead readProjectFile(std::string const& path);

// The factory project (one drum program and a two-bar sequence with one
// track), written through `exporter` into a scratch folder and read back.
ProjectRead readFactoryProject(ProjectExportFn const& exporter);

// The log lines of a project put in place: its counts and its tuned layers.
void logProject(Project const& project, AudioPool const& pool);

// Writes the project at `path`. When it had a file before (`previous`) in
// another place, that file's preview is copied beside the new one (through a
// temporary: a copy cut short never stands under the preview's name). A path
// on the card while no card is there fails ("no SD card"), and so does a save
// whose card went as the preview was copied. `seams`: the file operations
// and the record of leftovers (null: the program's), for tests.
bool saveProjectFile(ProjectExportFn const& exporter, Project const& project, AudioPool const& pool,
                     std::string const& path, std::string const& previous, std::string& error,
                     std::atomic<float>& progress, XpjWritten* renames, XpjExportSeams const& seams = {});

// The sample edits that follow files to their new place: the samples a save
// wrote under new paths (by id), and a file or folder moved from `from` to
// `to` (the samples at or under it; names on the card compare folded).
std::function<void(Sample&)> renamedBySave(XpjWritten const& renames);
std::function<void(Sample&)> movedSource(std::string const& from, std::string const& to);

using FolderRename = std::function<void(std::string const&, std::string const&, std::error_code&)>;

// Writes the project as `folder`/Default.xpj: into a staging folder first,
// which then takes the old folder's place. `rename` empty: std::filesystem::rename.
bool saveTemplateFolder(ProjectExportFn const& exporter, FolderRename const& rename, Project const& project,
                        AudioPool const& pool, std::string const& folder, std::string& error,
                        std::atomic<float>& progress);

}  // namespace orvl
