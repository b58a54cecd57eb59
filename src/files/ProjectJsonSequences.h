#pragma once
// Sequences in the project document: settings, tracks with their notes and
// automation, signature and tempo changes, and sequence-level events.

#include <string>

#include <nlohmann/json.hpp>

#include "files/JsonTree.h"

#include "model/Sequence.h"

namespace orvl {

class JsonText;

// Set while the compare text is built on this thread: tracks then give the
// numbers of their notes and automation events instead of the lists.
extern thread_local bool tCompareText;

nlohmann::json sequenceToJson(Sequence const& sequence);
void writeSequence(JsonText& out, Sequence const& sequence);
// Compact text of sequenceToJson; equal sequences give equal texts.
std::string sequenceToJsonText(Sequence const& sequence);
// A new sequence from its object, limited to the sequence's ranges (bars,
// signatures, loop) and to 128 tracks. Throws the library's type error on a
// value of the wrong kind. Tracks arrive with id 0.
Sequence sequenceFromJson(jsonread::Json const& value);

}  // namespace orvl
