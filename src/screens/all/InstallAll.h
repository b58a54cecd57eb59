#pragma once
// Every screen family's entries in the registry, installed once by whoever
// hosts the screens. A family that needs more of its host than ScreenHost
// gives receives that here.

#include "screens/browse/Install.h"

namespace orvl {

class PerformHost;
class ProgramCalls;
class SamplePickCalls;
class ScreenRegistry;
struct SampleFamilyCalls;

struct ScreenFamilies {
    // Null: that family's entries are not installed.
    PerformHost* perform = nullptr;
    ProgramCalls* program = nullptr;
    SamplePickCalls* samplePick = nullptr;  // null: a silent pick that loads nothing from disk
    BrowseCalls browse;
    // Null: the sample family is installed without its host's calls.
    SampleFamilyCalls const* sample = nullptr;
};

void installAllScreens(ScreenRegistry& registry, ScreenFamilies const& families);

}  // namespace orvl
