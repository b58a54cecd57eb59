#pragma once
// The projects the unit makes from nothing. A new project is the model's
// defaults with the own reverb and delay on the first two returns; the model
// knows nothing of the catalogue, so whoever makes a project a musician will
// see starts from newProject().

#include "model/Project.h"

namespace orvl {

// Return 1 holds the own reverb and return 2 the own delay, each with every
// parameter at its default and its mix at the maximum; returns 3 and 4 are empty.
Project newProject();

namespace usbtest {
// Replaces the project with a new one holding the USB output test: 16 pads,
// each a tone on its own USB channel.
void build(Project& project, AudioPool& pool, unsigned rate);
}  // namespace usbtest

}  // namespace orvl
