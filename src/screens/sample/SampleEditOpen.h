#pragma once
// The ways into the sample editor: a sample, a pad layer (chop mode on the
// slice it plays, trim mode on its own points), program mode's focused
// layer, and the loop window of the LOOP key. Main thread; each takes an
// edit hold of its own.

#include <cstdint>
#include <string>

#include "screens/sample/LoopWindow.h"

namespace orvl {

class NavHost;
class ProjectHost;
class ScreenHost;
class SampleScreenA;
struct Pad;
struct Project;

// The host's sample edit screen, or null.
SampleScreenA* sampleScreen(NavHost& host);

// Shows the sample edit screen on a sample (0: the one it has); with setMode, in trim (0) or chop (1) mode.
void openSampleEdit(ScreenHost& host, std::uint32_t sampleId, int mode, bool setMode);
// On a pad layer's sample: chop mode on its slice when it plays one, else trim mode.
void openPadInSampleEdit(ScreenHost& host, Pad const* pad, int layer);
// Trim mode bound to the layer's own points.
void openPadTrim(ScreenHost& host, std::uint32_t programId, int pad, int layer);
// The program edit screen's focused layer in the editor (its double push).
void openProgramLayerInSampleEdit(ScreenHost& host);
// Program mode's current pad and its focused layer row, when that screen is the one shown.
bool programModeLayer(ProjectHost& host, NavHost& screens, Pad const*& pad, int& row);

// "Pad A01 Layer 1", or "Keygroup 2 Layer 1" for a keygroup program.
std::string layerTargetName(Project const& project, std::uint32_t programId, int pad, int layer);
// What the loop window edits from the screen shown: the editor's sample,
// slice or bound layer, or program mode's focused layer. False: nothing.
bool loopWindowTarget(ProjectHost& host, NavHost& screens, LoopTarget& target);
void openLoopWindow(ProjectHost& host, NavHost& screens, LoopTarget const& target);

}  // namespace orvl
