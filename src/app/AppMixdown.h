#pragma once
// What a mixdown of the App's current sequence (song < 0) or of one of its
// songs plays, as the resample screens list it.

#include <vector>

#include "app/App.h"
#include "engine/Mixdown.h"

namespace orvl {

std::vector<Sequence const*> mixdownSequences(App& app, int song);

}  // namespace orvl
