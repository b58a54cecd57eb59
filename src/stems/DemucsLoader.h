#pragma once
// The v4 weights file ("htdemucs-4s.bin"): the magic 0x646D6334 (4 sources)
// or 0x646D6336 (6 sources), then named half-precision records to the end of
// the file (DemucsRecords.h). Progress lines go to standard output, failures
// to the error stream, each prefixed with "load_demucs_model".

#include <string>

#include "stems/DemucsModel.h"

namespace demucs {

// How much of the model a load filled: the tensors the file's magic asks for
// (533 for 4 sources, 525 for 6) and how many of them a record filled with
// every value (a record cut short by the end of the file does not count; a
// name given twice counts once, by its last record).
struct weights_coverage {
    int tensors = 0;
    int filled = 0;
    bool complete() const { return tensors > 0 && filled == tensors; }
};

// Reads the file at path into model, which must come straight from its
// constructor. True when the file was read to its end with every record
// accepted (whether or not every tensor was named: see coverage); false when
// it cannot be opened, has another magic, or holds a record whose name is
// unknown or whose size differs from its field's. A negative name length
// throws std::length_error; allocation failures throw std::bad_alloc.
bool load_demucs_model(std::string const& path, demucs_model* model, weights_coverage* coverage = nullptr);

}  // namespace demucs
