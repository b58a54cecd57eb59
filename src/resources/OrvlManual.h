#pragma once
// The operator's manual: its pages, pictures, style sheet and search, made
// into arrays at build time (src/resources/CMakeLists.txt, from src/resources/manual).

namespace OrvlManual {
#include "resources/Bundle.h"
}  // namespace OrvlManual
