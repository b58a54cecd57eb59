#pragma once
// What the readers of older projects share: the context of one running
// import with its progress, the case-blind listing of a project folder, the
// loading of one program or sample file into the project being built, and
// the last step that names the project and makes it playable.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "files/legacy/LegacyProject.h"
#include "files/legacy/ProgramFile.h"
#include "files/legacy/SequenceFile.h"

namespace orvl {

struct LegacyImport {
    LegacyProject& result;
    std::atomic<float>* progress = nullptr;  // may be null
    std::int32_t done = 0;                   // steps finished
    std::int32_t total = 1;                  // steps expected: the files to load + the last step

    // One step done: progress shows done / total, never more than 0.99.
    void tick();
};

// Lower-cased file name to full path, in byte order of the names.
using FolderListing = std::map<std::string, std::string>;

// The regular files of a folder (links followed; no sub-folders, no "._"
// files). Of two names that differ only in case the one met first stays. A
// folder that cannot be read lists nothing.
FolderListing listFolderNoCase(std::filesystem::path const& folder);

// ".pgm" for "Kit.PGM" or "/a/b/kit.pgm"; "" for "kit" and ".pgm".
std::string lowerExtension(std::string const& name);

// The full paths of the listed files with this extension (lower case, with
// its dot), in name order.
std::vector<std::string> filesWithExtension(FolderListing const& listing, std::string const& extension);

// Reads one program file (.xpm or classic .PGM) and adds its program and
// samples; an unreadable file is listed in `missing` by its file name, one
// whose samples did not fit into memory adds nothing and is counted.
void legacyLoadProgram(LegacyImport& import, std::string const& path);

// A program file already read: counted as skipped when a sample did not fit
// into memory, else its missing and cut-short samples listed and the program
// added.
// Returns the new program's id, 0 when none was added.
std::uint32_t legacyTakeProgram(LegacyImport& import, ProgramFile&& file);

// Reads one .wav or .snd file into a sample named after its stem, unless the
// project already has a sample of that name (any case).
void legacyLoadSample(LegacyImport& import, std::string const& path);

// Adopts a read sequence into the project (its tracks held to 128); 0 and
// nothing adopted once the project holds the most sequences it can.
std::uint32_t legacyAdoptSequence(LegacyImport& import, SequenceFile&& file);

// The last step of every import that completes: the project's name, a first
// sequence when there is none, the tempo of the first sequence that has one,
// with `assignDrumProgram` the first drum program on every drum track that
// plays none; then progress 1.0 and `ok`.
void finishLegacyProject(LegacyImport& import, std::string const& projectName, bool assignDrumProgram);

// The name of a project folder: its last component.
std::string legacyFolderName(std::filesystem::path const& folder);

// The readers of the three kinds; each fills the import's result.
void importXmlProject(std::string const& path, LegacyImport& import);
void importMpc1000Project(std::string const& path, LegacyImport& import);
void importMpc2000xlProject(std::string const& path, LegacyImport& import);

}  // namespace orvl
