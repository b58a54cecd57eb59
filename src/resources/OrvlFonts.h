#pragma once
// The font files the program carries inside itself, made into arrays at build
// time (src/resources/CMakeLists.txt).

namespace OrvlFonts {

extern const unsigned char DejaVuSans_ttf[];
extern const int DejaVuSans_ttfSize;
extern const unsigned char DejaVuSansMono_ttf[];
extern const int DejaVuSansMono_ttfSize;
extern const unsigned char ChivoMonoLight_ttf[];
extern const int ChivoMonoLight_ttfSize;
extern const unsigned char OrvlPixelMpc2500_ttf[];
extern const int OrvlPixelMpc2500_ttfSize;

#include "resources/Bundle.h"

}  // namespace OrvlFonts
