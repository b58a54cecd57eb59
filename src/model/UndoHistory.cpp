/*
 * Turns runs of edits into undo steps. open() snapshots the project and pool, joins() says whether
 * a further edit still belongs to that step, and commit() compares the snapshot with the live
 * state to make a patch. Undo and redo apply a patch and move it to the other list. An open step
 * has to be committed before the next open(), which would otherwise drop it.
 */
#include "model/UndoHistory.h"

#include <utility>

namespace orvl {

std::uint64_t UndoHistory::inputKey(int kind, int index, std::uint64_t screen, bool overlay) {
    std::uint64_t const overlayBit = overlay ? 1 : 0;
    // Kind 2, index 5, screen 1 without an overlay give 0x0002000001000005. The 32-bit cast keeps
    // a negative index from spreading its sign into the upper bits.
    return (static_cast<std::uint64_t>(kind) << 48) ^ (screen << 24) ^
           ((overlayBit << 60) | static_cast<std::uint32_t>(index));
}

bool UndoHistory::joins(std::uint64_t key, bool force, std::uint32_t nowMs, bool recording) {
    if (!open_)
        return false;
    OpenStep& open = *open_;
    if (open.force)
        return recording;  // the edit joins the recording step
    // Unsigned subtraction survives the clock's wrap: from 4294967290 to 10 is 16 ms.
    if (!force && key == open.key &&
        ((key & kKeepsMerging) != 0 || static_cast<std::uint32_t>(nowMs - open.lastEditMs) <= kJoinMs)) {
        open.lastEditMs = nowMs;
        return true;
    }
    return false;
}

bool UndoHistory::joining(std::uint32_t nowMs) const {
    return open_ && !open_->force && static_cast<std::uint32_t>(nowMs - open_->lastEditMs) <= kJoinMs;
}

void UndoHistory::open(std::string name, std::uint64_t key, bool force, std::uint32_t nowMs, Project const& project,
                       AudioPool const& pool) {
    open_.reset();
    AudioPool audio;
    for (auto const& [id, a] : pool.map())
        if (!isReservedAudioId(id))
            audio.put(id, a);
    open_.emplace(OpenStep{std::move(name), key, project, std::move(audio), nowMs, force, ++opened_});
}

bool UndoHistory::openStepChanges(Project& project, AudioPool const& pool) const {
    if (!open_)
        return false;
    // Stays true for this opening even if later edits return to the start; serials begin at 1, so
    // the initial 0 matches none.
    if (knownChanged_ == open_->serial)
        return true;
    Project before = open_->project;  // the comparison consumes its copy
    if (UndoPatch::make(before, project, open_->audio, pool).empty())
        return false;
    knownChanged_ = open_->serial;
    return true;
}

void UndoHistory::commit(Project& project, AudioPool const& pool) {
    if (!open_)
        return;
    OpenStep step = std::move(*open_);
    open_.reset();
    bool const merge = (step.key & kKeepsMerging) != 0 && step.key == lastKey_ && !undo_.empty() && redo_.empty();
    // Takes the snapshot back to where the newest step began, so the one patch made next spans
    // both.
    if (merge)
        undo_.back().patch.apply(step.project, step.audio, true);
    UndoPatch patch = UndoPatch::make(step.project, project, step.audio, pool);
    if (merge) {
        undo_.pop_back();
        if (patch.empty()) {  // the gesture came back to where the newest step began
            // The step this gesture had made is gone, so a further edit of it must not fold into
            // the one before.
            lastKey_ = 0;
            ++editCount_;
            return;
        }
    } else if (patch.empty()) {
        // A step without changes leaves the redo list and lastKey_ as they were.
        return;
    }
    lastKey_ = step.key;
    undo_.push_back(Step{std::move(step.name), std::move(patch)});
    ++editCount_;
    if (undo_.size() > kMaxSteps)
        undo_.erase(undo_.begin());
    redo_.clear();
}

std::optional<std::string> UndoHistory::step(std::vector<Step>& from, std::vector<Step>& to, Project& project,
                                             AudioPool& pool, bool undo) {
    if (from.empty())
        return std::nullopt;
    Step step = std::move(from.back());
    from.pop_back();
    step.patch.apply(project, pool, undo);
    // Keeps a gesture that goes on after an undo or redo from folding into an older step.
    lastKey_ = 0;
    std::string name = step.name;
    to.push_back(std::move(step));
    ++editCount_;
    return name;
}

std::optional<std::string> UndoHistory::undo(Project& project, AudioPool& pool) {
    return step(undo_, redo_, project, pool, true);
}

std::optional<std::string> UndoHistory::redo(Project& project, AudioPool& pool) {
    return step(redo_, undo_, project, pool, false);
}

void UndoHistory::clear() {
    undo_.clear();
    redo_.clear();
    open_.reset();
    lastKey_ = 0;
}

}  // namespace orvl
