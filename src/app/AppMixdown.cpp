/*
 * Lists what a mixdown plays, starting from the App's current sequence.
 */
#include "app/AppMixdown.h"

namespace orvl {

std::vector<Sequence const*> mixdownSequences(App& app, int song) {
    Project const& p = app.project();
    return mixdownSequences(p, p.findSequence(app.currentSequenceId), song);
}

}  // namespace orvl
