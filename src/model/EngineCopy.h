#pragma once
// The audio side's copy of the project.
//
// A copy of the project shares its note, automation, tempo, keygroup and
// slice lists and its programs' pads with the UI project. The audio thread
// only reads the shared lists, except for one it writes through automation
// and the Q-Link targets: the pads (mute, solo, level, filter, envelope,
// sends, layer tune and reverse, insert-effect values). The other members it
// writes come with every copy as plain values or plain lists of their own:
// tracks, each program's own fields and effect slots, mixer channels,
// buses, returns and the main effects.

#include "model/Project.h"

namespace orvl {

// Gives a fresh copy of the UI project buffers of its own for every list the
// audio thread writes, so that the audio thread never copies a shared list
// or allocates. Runs on the UI thread, on a copy no other thread sees yet,
// and needs no hold of the UI lock: shared buffers never change. The copy
// may hold the last reference to a buffer, so it is destroyed off the
// audio thread as well.
void prepareForEngine(Project& copy);

// A copy of the UI project made ready for the audio side.
Project engineCopyOf(Project const& uiProject);

}  // namespace orvl
