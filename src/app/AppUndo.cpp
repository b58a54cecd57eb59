// The App's side of undo: the keys its inputs give, the engine around a step
// back or forth, and what the screens keep after one.

#include <chrono>
#include <cstdio>

#include "app/App.h"
#include "platform/Log.h"

namespace orvl {

// Groups edits into named undo steps and brings the screens and the engine into line after a step
// back or forth. undoBegin either joins the open step, by its key, or commits it and opens a new
// one; undoCommit has the history compare the project with the step's start. Some inputs get a key
// made from the control and screen, so that repeated turns can share a step, and the rest get a
// unique one.
std::uint64_t App::undoKey(UndoInput kind, int index) const {
    int const k = static_cast<int>(kind);
    if (k == 0 || k == 1 || k == 2 || (k == 8 && index != 0)) {
        IScreen const* const top = stack.top();
        // The id is raised by one so that 0 is left to mean no screen.
        std::uint64_t const screen = top ? static_cast<std::uint64_t>(static_cast<std::int64_t>(top->id() + 1)) : 0;
        return UndoHistory::inputKey(k, index, screen, stack.overlay.has_value());
    }
    return undo_.uniqueKey();
}

void App::undoBegin(std::string name, std::uint64_t key, bool force) {
    std::uint32_t const now = nowMs();
    if (UndoHistory::OpenStep const* open = undo_.openStep()) {
        if (undo_.joins(key, force, now, open->force && status().state == 2))
            return;
        undoCommit();
    }
    undo_.open(std::move(name), key, force, now, project_, pool_);
}

void App::undoCommit() {
    if (!undo_.openStep())
        return;
    // A forced step stays open while recording, so the take is not cut into several steps.
    if (undo_.openStep()->force && status().state == 2)
        return;
    // What the engine has reported must be in the project before the comparison, or it would miss
    // this step.
    applyEngineEvents();
    std::string const name = undo_.openStep()->name;
    std::uint64_t const t0 = nowUs();
    undo_.commit(project_, pool_);
    std::uint64_t const t1 = nowUs();
    if (t1 - t0 > 10000)
        logLine("undo: '%s' compared in %.1f ms", name.c_str(), static_cast<double>(t1 - t0) / 1000.0);
}

void App::undo() { undoStep(true); }

void App::redo() { undoStep(false); }

void App::undoStep(bool back) {
    std::optional<Lock> edit;
    edit.emplace(locks_);
    if (status().state == 2 || modalUp())
        return;
    // Pending edits become a step of their own first, so they are what the first undo takes back.
    undoCommit();
    if ((back ? undo_.steps() : undo_.undone()).empty())
        return;
    eng([](Engine& engine) { engine.pads().releaseAll(); });
    EngineIds ids;
    // An engine running in place points into this very project, so its ids are noted before the
    // history changes it and looked up again afterwards.
    if (!engine_.asyncEngine())
        ids = engine_.noteEngineIds();
    std::string const name = *(back ? undo_.undo(project_, pool_) : undo_.redo(project_, pool_));
    if (!engine_.asyncEngine()) {
        engine_.repointEngine(project_, &pool_.map(), ids);
        engine_.sequencer().indexProject = nullptr;
    }
    afterUndo();
    notify(back ? "Undo" : "Redo", name, 1200);
}

void App::afterUndo() {
    // The stacked screens stay only while each one from the bottom keeps across
    // an undo: the first that does not goes with every screen above it, the top first.
    std::size_t keep = 0;
    while (keep < stack.stacked().size() && stack.stacked()[keep]->keepsOnUndo())
        ++keep;
    if (keep < stack.stacked().size())
        ui.editing = false;
    stack.dropStacked(keep);
    int const track = ui.currentTrack;
    if (ui.chosenProgramId != 0 && !project_.findProgram(ui.chosenProgramId))
        ui.chosenProgramId = 0;
    reselectMainAfterUndo(track);
    if (!project_.findSequence(ui.currentSequenceId) && !project_.sequences.empty())
        play.armTrack(project_.sequences.front().id, ui.currentTrack);
    // The test for banks above 9 also keeps the shift small. Bank 3 with only bits 1 and 2 set
    // falls back to 0.
    if (ui.qlinkBank > 9 || (ui.qlinkBank > 0 && !((project_.qlinkBanksOn >> ui.qlinkBank) & 1u)))
        ui.qlinkBank = 0;
}

}  // namespace orvl
