#pragma once
// The lane type lives with the transform, in the library below the engine.
#include "engine/dsp/Float4.h"
