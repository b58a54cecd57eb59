/*
 * Plays a patch onto a project and its pool: setters, then sample runs, then audio swaps.
 */
#include "model/UndoPatch.h"

namespace orvl {

void UndoPatch::apply(Project& project, AudioPool& pool, bool undo) const {
    if (undo) {
        // Last setter first, so that one building on another's result is unwound before it.
        for (auto it = setters.rbegin(); it != setters.rend(); ++it)
            (*it)(project, true);
    } else {
        for (Setter const& set : setters)
            set(project, false);
    }
    applyRuns(project.samples, sampleRuns, undo);
    for (AudioSwap const& swap : audioSwaps) {
        std::shared_ptr<SampleAudio const> const& audio = undo ? swap.before : swap.after;
        // An empty pointer means the id had no audio on that side.
        if (audio)
            pool.put(swap.id, audio);
        else
            pool.erase(swap.id);
    }
}

}  // namespace orvl
