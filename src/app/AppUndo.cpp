// Undo steps: opening, merging, closing into a patch, and stepping back and
// forth through the history.

#include <chrono>
#include <cstdio>

#include "app/App.h"
#include "platform/Log.h"

namespace orvl {

std::uint64_t App::undoKey(UndoInput kind, int index) const {
    int const k = static_cast<int>(kind);
    if (k == 0 || k == 1 || k == 2 || (k == 8 && index != 0)) {
        IScreen const* const top = topScreen();
        std::uint64_t const screen = top ? static_cast<std::uint64_t>(static_cast<std::int64_t>(top->id() + 1)) : 0;
        std::uint64_t const overlayBit = overlay ? 1 : 0;
        return (static_cast<std::uint64_t>(k) << 48) ^ (screen << 24) ^
               ((overlayBit << 60) | static_cast<std::uint32_t>(index));
    }
    return ++keySerial_ | kNeverMerges;
}

void App::undoBegin(std::string name, std::uint64_t key, bool force) {
    std::uint32_t const now = nowMs();
    if (openStep_) {
        OpenStep& open = *openStep_;
        if (open.force) {
            if (status().state == 2)
                return;  // the edit joins the recording step
        } else if (!force && key == open.key &&
                   ((key & kKeepsMerging) != 0 || static_cast<std::uint32_t>(now - open.lastEditMs) <= 1499)) {
            open.lastEditMs = now;
            return;
        }
        undoCommit();
        openStep_.reset();
    }
    AudioPool audio;
    for (auto const& [id, a] : pool_.map())
        if (!isReservedAudioId(id))
            audio.put(id, a);
    openStep_.emplace(OpenStep{std::move(name), key, project_, std::move(audio), now, force});
}

void App::undoCommit() {
    if (!openStep_)
        return;
    if (openStep_->force && status().state == 2)
        return;
    applyEngineEvents();
    OpenStep step = std::move(*openStep_);
    openStep_.reset();
    std::uint64_t const t0 = nowUs();
    bool const merge = (step.key & kKeepsMerging) != 0 && step.key == lastStepKey_ && !undoHistory_.empty() &&
                       redoHistory_.empty();
    if (merge)
        undoHistory_.back().patch.apply(step.project, step.audio, true);
    UndoPatch patch = UndoPatch::make(step.project, project_, step.audio, pool_);
    std::uint64_t const t1 = nowUs();
    if (t1 - t0 > 10000)
        logLine("undo: '%s' compared in %.1f ms", step.name.c_str(),
                static_cast<double>(t1 - t0) / 1000.0);
    if (merge) {
        undoHistory_.pop_back();
        if (patch.empty()) {  // the gesture came back to where the newest step began
            lastStepKey_ = 0;
            ++editCount_;
            return;
        }
    } else if (patch.empty()) {
        return;
    }
    lastStepKey_ = step.key;
    undoHistory_.push_back(UndoStep{std::move(step.name), std::move(patch)});
    ++editCount_;
    if (undoHistory_.size() > kMaxUndoSteps)
        undoHistory_.erase(undoHistory_.begin());
    redoHistory_.clear();
}

void App::undo() {
    std::optional<Lock> edit;
    edit.emplace(locks_);
    if (status().state == 2 || modalUp())
        return;
    undoCommit();
    if (undoHistory_.empty())
        return;
    UndoStep step = std::move(undoHistory_.back());
    undoHistory_.pop_back();
    eng([](App& app) { app.pads_.releaseAll(); });
    EngineIds ids;
    if (!asyncEngine_)
        ids = noteEngineIds();
    step.patch.apply(project_, pool_, true);
    if (!asyncEngine_) {
        repointEngine(project_, &pool_.map(), ids);
        sequencer_.indexProject = nullptr;
    }
    lastStepKey_ = 0;
    std::string const name = step.name;
    redoHistory_.push_back(std::move(step));
    ++editCount_;
    afterUndo();
    notify("Undo", name, 1200);
}

void App::redo() {
    std::optional<Lock> edit;
    edit.emplace(locks_);
    if (status().state == 2 || modalUp())
        return;
    undoCommit();
    if (redoHistory_.empty())
        return;
    UndoStep step = std::move(redoHistory_.back());
    redoHistory_.pop_back();
    eng([](App& app) { app.pads_.releaseAll(); });
    EngineIds ids;
    if (!asyncEngine_)
        ids = noteEngineIds();
    step.patch.apply(project_, pool_, false);
    if (!asyncEngine_) {
        repointEngine(project_, &pool_.map(), ids);
        sequencer_.indexProject = nullptr;
    }
    lastStepKey_ = 0;
    std::string const name = step.name;
    undoHistory_.push_back(std::move(step));
    ++editCount_;
    afterUndo();
    notify("Redo", name, 1200);
}

void App::afterUndo() {
    // The stacked screens stay only while each one from the bottom keeps across
    // an undo: the first that does not goes with every screen above it, the top first.
    std::size_t keep = 0;
    while (keep < screenStack.size() && screenStack[keep]->keepsOnUndo())
        ++keep;
    if (keep < screenStack.size())
        editing = false;
    while (screenStack.size() > keep) {
        std::unique_ptr<IScreen> gone = std::move(screenStack.back());
        screenStack.pop_back();
    }
    int const track = currentTrack;
    if (chosenProgramId != 0 && !project_.findProgram(chosenProgramId))
        chosenProgramId = 0;
    reselectMainAfterUndo(track);
    if (!project_.findSequence(currentSequenceId) && !project_.sequences.empty())
        armTrack(project_.sequences.front().id, currentTrack);
    if (qlinkBank > 9 || (qlinkBank > 0 && !((project_.qlinkBanksOn >> qlinkBank) & 1u)))
        qlinkBank = 0;
}

}  // namespace orvl
