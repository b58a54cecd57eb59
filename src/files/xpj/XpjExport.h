#pragma once
// Saving a project as a maker .xpj: the maker document it came from (or the
// skeleton) filled with the project, the program's own document embedded,
// and the sample files committed beside it in the data folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "files/xpj/SaveLeftovers.h"
#include "files/xpj/XpjFiles.h"
#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

// ORVL_XPJ_SKELETON when set (even when empty), else the stock system's project.
std::string stockXpjSkeletonPath();

// Asked per sample with its target; true: nothing is written for it.
using XpjSampleSkip = std::function<bool(Sample const&, std::string const&)>;
// (sample id, file in the data folder) of samples that only exist as files.
using XpjWritten = std::vector<std::pair<std::uint32_t, std::string>>;

// Seams for tests: the file operations, a step run among the fills, and the
// record of leftovers (null: the program's).
struct XpjExportSeams {
    XpjFileOps* files = nullptr;
    std::function<void(nlohmann::json& projectObject)> fill;
    SaveLeftovers* leftovers = nullptr;
};

// The save. False with the message in *error on failure; the old .xpj and its
// samples are then as they were. What a card that went kept it from removing
// is recorded for a later sweep, which also runs as the save starts.
bool exportXpj(Project const& project, AudioPool const& pool, std::string const& path, std::string* error,
               std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written,
               XpjExportSeams const& seams = {});

// The body of the save; throws what the JSON library throws on a mistyped
// base member. `useKept` false builds on the skeleton alone.
bool writeXpjProject(Project const& project, AudioPool const& pool, std::string const& path, std::string* error,
                     std::atomic<float>* progress, XpjSampleSkip const& skip, XpjWritten* written,
                     XpjExportSeams const& seams, bool useKept = true);

// The data folder beside a project file: <stem>_[ProjectData].
std::string xpjDataFolder(std::string const& xpjPath);

// Removes stage, aside and backup leftovers of interrupted saves from the
// folder, except files whose folded names are in `keep`.
void removeLeftovers(std::string const& folder, std::set<std::string> const& keep, XpjFileOps& files = plainFileOps());
bool isLeftoverName(std::string const& name);

// One save's moves in the data folder: staged files renamed over their
// targets with backups, undone on failure.
class XpjCommit {
public:
    XpjCommit(std::string folder, std::set<std::string> keep, XpjFileOps& files)
        : folder_(std::move(folder)), keep_(std::move(keep)), files_(files) {}

    // Where an abandoned save records what the card's going kept it from
    // removing, and what it is: the project file it writes, whether it made
    // the folder, the card it is on.
    void recordLeftoversIn(SaveLeftovers* record, std::string xpjPath, bool madeFolder, std::string card) {
        record_ = record;
        xpjPath_ = std::move(xpjPath);
        madeFolder_ = madeFolder;
        card_ = std::move(card);
    }
    // The project file's temporary is being written: an abandon removes it too.
    void writingProjectFile(std::string temp) { tempProject_ = std::move(temp); }

    // A free ".orvl-stage-<n>.wav" or ".orvl-aside-<n>.wav" name of the folder.
    std::string unusedDataName(bool aside);
    // The staged path for a target, remembered for the commit.
    std::string stageFile(std::string const& target);
    // Moves an aside copy of `origin` in; false when the copy fails.
    bool copyAside(std::uint32_t id, std::string const& origin);
    std::string const* asideOf(std::uint32_t id) const;

    // Renames every staged file over its target and the project file into
    // place; on failure undoes all of it, unless it can no longer see the card
    // (then it stops, and the card settles it once back). False too when the
    // card went as it cleaned up after the project file moved: see
    // landedAsTheCardWent.
    bool commit(std::string const& tempProject, std::string const& xpjPath);
    // The project file moved into place, and then the card was found away:
    // what is on it cannot be known to be stored.
    bool landedAsTheCardWent() const { return landedAway_; }
    // Records what the card's going left of a commit that moved the project
    // file into place and stores the card's message; false.
    bool endLandedAway(std::string* error);
    // Undoes the moves of the commit so far, newest first.
    void rollBackCommit();
    // Removes staged files and the project file's temporary (kept while an
    // undo of the commit did not hold), puts aside copies back and removes a
    // folder it made that is left empty; stores the message, or the card's
    // when the card is away. What it could not remove or undo on a card that
    // is away is recorded; after a commit that stopped at a card it could not
    // see, all it began is, and nothing more is tried.
    bool abandonExport(std::string const& message, std::string* error);
    void removeAsideCopies();

    std::vector<std::pair<std::string, std::string>> const& staging() const { return staging_; }

private:
    std::string folder_;
    std::set<std::string> keep_;
    XpjFileOps& files_;
    unsigned stageCount_ = 0;
    unsigned asideCount_ = 0;
    std::vector<std::pair<std::string, std::string>> staging_;  // staged file, target
    std::vector<std::pair<std::string, std::string>> journal_;  // target, backup ("" = none)
    std::vector<std::pair<std::uint32_t, std::pair<std::string, std::string>>> asides_;  // id, aside, origin
    void record(SaveLeftovers::Save save);

    SaveLeftovers* record_ = nullptr;
    std::string xpjPath_;
    bool madeFolder_ = false;
    std::string card_;
    std::string tempProject_;
    std::vector<std::string> asidesUnsure_;   // aside copies whose removal the card may have kept from it
    std::vector<SaveLeftovers::Move> moves_;  // every move the commit began, for the record
    bool cutOff_ = false;  // the commit stopped at a card it could not see
    bool undoneAll_ = true;  // every undo of the commit held
    bool landedAway_ = false;
};

}  // namespace orvl
