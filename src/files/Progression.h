#pragma once
// The ten built-in chord progressions every unit carries (the records are
// the pad library's).

#include <vector>

#include "pads/Progression.h"

namespace orvl {

// Fresh copies of the built-ins, in their fixed order.
std::vector<PPProgression> ppBuiltinProgressions();

}  // namespace orvl
