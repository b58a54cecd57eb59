#pragma once
// The Demucs separator (StemModel::Demucs), made only through
// StemSeparator::create or this function.

#include <memory>

#include "stems/StemSeparator.h"

namespace orvl {

// A new Demucs separator with no model loaded.
std::unique_ptr<StemSeparator> makeDemucsSeparator();

}  // namespace orvl
