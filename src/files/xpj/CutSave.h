#pragma once
// A project save cut off in its data folder (by the card's going, the power,
// a failed undo), settled from what the folder shows: the load, the record's
// sweep and the next save all settle it here.
//
// The project file's temporary beside the folder says whether the commit
// landed: while it is there the old project file stands, so every backup
// goes back over its sample (the only case in which a file under a sample's
// name is replaced). With it gone the new project file stands: a backup goes
// back only where its sample is missing. Staged files and aside copies are
// of no use either way; they and the temporary go once every backup is
// settled. A file it cannot place stays: a sample that no project names costs
// space and loses nothing. Its looks and moves go through `files`, so a card
// that goes (or is changed for another, inside a SaveCard) at any of them
// leaves it unsettled, to be taken up again from what the card then shows.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files/xpj/XpjFiles.h"

namespace orvl {

struct CutSaveLook {
    // Sample file names whose backups to look for beside those the folder's
    // listing names (a backup of a long name is hashed).
    std::vector<std::string> targets;
    // A staged or aside name (or one of its writers' temporaries) that may
    // go: none of the project's samples is kept under it.
    std::function<bool(std::string const& name)> mayRemove;
    // A backup beside its sample once the commit landed is of a save that
    // is no more, and goes. The load leaves it: the project file it read may
    // have been renamed away from the temporary that named its save.
    bool dropLandedBackups = false;
};

enum class CutSaveEnd {
    settled,    // nothing of a cut-off save is left that it could tell
    unsettled,  // a step failed or the folder could not be read: try again later
};

// What a settle that did not end leaves in doubt: files of the folder that
// may hold the cut-off save's sound under a sample's name. A reader that
// must never give one sample's sound for another's leaves them unread.
struct CutSaveDoubt {
    bool wholeFolder = false;     // it could not look, or the card went at the end: any of them
    std::set<std::string> names;  // the samples' file names (folded) whose backups are still to go back
};

CutSaveEnd settleCutSave(std::string const& dataFolder, CutSaveLook const& look, XpjFileOps& files,
                         CutSaveDoubt* doubt = nullptr);

// Tests: called as a settle begins, with the data folder.
std::function<void(std::string const& folder)>& settleCutSaveHook();

}  // namespace orvl
