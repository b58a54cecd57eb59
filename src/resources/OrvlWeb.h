#pragma once
// The remote web page's files, made into arrays at build time
// (src/resources/CMakeLists.txt, from src/resources/web).

namespace OrvlWeb {
#include "resources/Bundle.h"
}  // namespace OrvlWeb
