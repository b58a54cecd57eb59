#pragma once
// The Demucs v3 weights file: the magic 0x646D6333, then named half-precision
// records to the end of the file in the record form of the v4 file
// (DemucsRecords.h), 395 names in all. Progress lines go to standard output,
// failures to the error stream, each prefixed with "load_demucs_v3_model".

#include <string>

#include "stems/DemucsV3Model.h"

namespace demucs_v3 {

// Reads the file at path into model (every field already at its shape, as
// the constructor leaves it). True when the file was read to its end with
// every record accepted (whether or not every name came); false when it
// cannot be opened, has another magic, or holds a record whose name is not
// one of the model's or whose size differs from its field's, or that a damaged
// header makes unreadable (more than four dimensions, a name longer than the
// rest of the file, a count past 32 bits). A name given twice keeps its last
// values. A negative name length throws std::length_error.
bool load_demucs_v3_model(std::string const& path, demucs_v3_model* model);

}  // namespace demucs_v3
