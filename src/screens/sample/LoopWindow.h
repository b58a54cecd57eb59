#pragma once
// The loop window: the loop of a whole sample, of a pad layer's own region or
// of one slice, as a window of rows (mode, layer mode, lock, crossfade and
// tail) over the sample edit screen or Program mode. Main thread.

#include <cstdint>
#include <optional>
#include <string>

#include "model/AudioPool.h"
#include "model/Project.h"
#include "ui/Overlay.h"

namespace orvl {

// What the window edits.
struct LoopTarget {
    std::uint32_t kind = 0;  // 0 the whole sample, 1 a pad layer's own region, 2 one slice
    std::uint32_t sampleId = 0;
    int slice = -1;
    std::uint32_t programId = 0;
    int pad = -1;
    int layer = -1;
    std::string title;
};

namespace loopwin {

struct LoopRefs {
    std::uint64_t* loopPoint = nullptr;
    LoopMode* loopMode = nullptr;
    LoopShape* settings = nullptr;
    std::uint64_t regionStart = 0, regionEnd = 0;
    Layer* layer = nullptr;
    Pad* pad = nullptr;
    Sample* sample = nullptr;
};

// References into the project; a slice target first gets the loop records its sample lacks.
LoopRefs resolve(Project& project, AudioPool const& pool, LoopTarget const& target);

// The window's model and what DO IT needs of the opening.
struct Window {
    OverlayModel model;
    LoopTarget target;
    bool layerKind = false;
    int len = 1, tail = 0, tailStart = 0;  // the starting values
    int maxCrossfade = 0;
};

// The tail row's text of index i (1..100), and the tail start's (0..100).
std::string tailText(int i);
std::string tailStartText(int i);

// Null when the target has no loop to edit.
std::optional<Window> open(Project& project, AudioPool const& pool, LoopTarget const& target, bool loopLock);
// DO IT: writes the rows back; `loopLock` is the App's setting, true when it changed.
bool apply(Project& project, AudioPool const& pool, Window const& window, OverlayModel const& model,
           bool& loopLock);

bool isLoopWindow(OverlayModel const& model);

}  // namespace loopwin
}  // namespace orvl
