#pragma once
// ".progression" files: one chord progression as JSON, written with 4-space
// indents and keys in a fixed order; read also in the maker's forms.

#include <cstddef>
#include <string>
#include <vector>

#include "files/Progression.h"

namespace orvl {

// Card files larger than this are not read: a progression is a few KiB.
inline constexpr std::size_t kMaxProgressionFile = std::size_t{1} << 20;

// The file's text, without a trailing newline.
std::string ppProgressionFile(PPProgression const& progression);

// Fills `into` (the caller sets the starting values); true when at least one
// chord with a note was read. Bad JSON or a value of the wrong kind gives false.
bool ppParseProgression(std::string const& text, PPProgression& into);

// The card root + "/Orvelin/Progressions" (on the unit the card's mount point,
// as for every other file on the card).
std::string progressionFolder();

// The file name for a progression's name inside the folder: a "/", a "\" or
// a NUL becomes "_", and so do leading dots, so the file stays in the folder.
std::string progressionFileName(std::string const& name);

// Adds the folder's ".progression" files (searched recursively, in path order)
// to the list: a file whose name is already listed replaces that entry in
// place. Returns how many such files were found, read or not.
std::size_t addCardProgressions(std::string const& folder, std::vector<PPProgression>& list);

// The built-in progressions, then the folder's (none when the folder is
// empty), with a log line of the counts.
std::vector<PPProgression> allProgressions(std::string const& folder);

// Where a progression of this name is saved in the folder: the card file of
// a listed one of that name, else the file named after it. `replaces` when
// that file is there or the name is listed already.
struct ProgressionTarget {
    std::string file;
    bool replaces = false;
};
ProgressionTarget progressionTarget(std::string const& folder, std::string const& name,
                                    std::vector<PPProgression> const& list);

// Writes the progression as `file`, the folder made first; false when the write
// failed or the folder lies on a card that is away.
bool saveProgressionFile(PPProgression const& progression, std::string const& folder, std::string const& file);

}  // namespace orvl
