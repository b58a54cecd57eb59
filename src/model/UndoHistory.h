#pragma once
// The undo history of one project: the step being edited (a copy of the
// project and pool from when it opened), the closed steps as patches, and the
// steps undone since the last edit. Edits join the open step by key: the same
// key within a pause of 1499 ms, a key with kKeepsMerging at any pause (and it
// folds into the newest step across a commit). UI thread, under the UI lock.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/AudioPool.h"
#include "model/Project.h"
#include "model/UndoPatch.h"

namespace orvl {

class UndoHistory {
public:
    static constexpr std::size_t kMaxSteps = 100;
    static constexpr std::uint64_t kKeepsMerging = std::uint64_t{1} << 62;
    static constexpr std::uint64_t kNeverMerges = std::uint64_t{1} << 63;
    // The longest pause within which an edit of the same key joins the open step.
    static constexpr std::uint32_t kJoinMs = 1499;

    struct Step {
        std::string name;
        UndoPatch patch;
    };

    struct OpenStep {
        std::string name;
        std::uint64_t key = 0;
        Project project;
        AudioPool audio;  // the pool's entries without the reserved ids; audio shared
        std::uint32_t lastEditMs = 0;
        bool force = false;
        std::uint64_t serial = 0;  // which opening of a step this is
    };

    // The key of an edit from input `kind` (its index, the screen it was made on
    // counted from 1, 0 for none, and whether an overlay was up): equal inputs merge.
    static std::uint64_t inputKey(int kind, int index, std::uint64_t screen, bool overlay);
    // A key no other edit has.
    std::uint64_t uniqueKey() const { return ++serial_ | kNeverMerges; }
    // A key no other gesture has, merging across pauses: a press and its release.
    std::uint64_t gestureKey() { return ++serial_ | kKeepsMerging; }

    // True when an edit with `key` joins the open step (its pause restarts);
    // a forced step takes every edit while `recording`.
    bool joins(std::uint64_t key, bool force, std::uint32_t nowMs, bool recording);
    // An open step whose input may still go on into it: not a recording's,
    // and its last edit within kJoinMs. Closing it now would cut a gesture in two.
    bool joining(std::uint32_t nowMs) const;
    // The open step would change the project if it closed now (a comparison
    // with its copy, kept as known once true for that step).
    bool openStepChanges(Project& project, AudioPool const& pool) const;
    // Opens a step on copies of the project and of the pool without its reserved ids.
    void open(std::string name, std::uint64_t key, bool force, std::uint32_t nowMs, Project const& project,
              AudioPool const& pool);
    // Closes the open step into a patch against the live project and pool: a
    // step that changed nothing is dropped, the oldest goes past kMaxSteps, and
    // a new step empties the redo list. Nothing without an open step.
    void commit(Project& project, AudioPool const& pool);
    // Takes the newest step back (or puts the newest undone one again) on the
    // project and pool; its name, or nothing when there is none.
    std::optional<std::string> undo(Project& project, AudioPool& pool);
    std::optional<std::string> redo(Project& project, AudioPool& pool);
    // Another project: no steps, nothing open (the edit count stays).
    void clear();
    void resetEditCount() { editCount_ = 0; }

    std::vector<Step> const& steps() const { return undo_; }
    std::vector<Step> const& undone() const { return redo_; }
    std::optional<OpenStep> const& openStep() const { return open_; }
    OpenStep* openStep() { return open_ ? &*open_ : nullptr; }
    std::uint64_t lastKey() const { return lastKey_; }
    // Raised by every commit that changed something, every undo and every redo.
    std::uint64_t editCount() const { return editCount_; }

    // Every sample the kept steps hold, before and after, both lists.
    template <class F>
    void forEachStepSample(F&& f) {
        for (std::vector<Step>* list : {&undo_, &redo_})
            for (Step& step : *list)
                for (UndoPatch::Run<Sample>& run : step.patch.sampleRuns) {
                    for (Sample& s : run.before)
                        f(s);
                    for (Sample& s : run.after)
                        f(s);
                }
    }

private:
    std::optional<std::string> step(std::vector<Step>& from, std::vector<Step>& to, Project& project, AudioPool& pool,
                                    bool undo);

    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::optional<OpenStep> open_;
    std::uint64_t lastKey_ = 0;
    std::uint64_t editCount_ = 0;
    mutable std::uint64_t serial_ = 0;
    std::uint64_t opened_ = 0;
    mutable std::uint64_t knownChanged_ = 0;  // the serial of an open step seen to change the project
};

}  // namespace orvl
