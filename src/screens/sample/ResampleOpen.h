#pragma once
// The resample wizard's ways in: its start page over a song or the current
// sequence, the plan of its single mixdown entry, and the registry entries
// of its steps and of the render screen.

#include <cstddef>
#include <string>

#include "engine/Render.h"

namespace orvl {

class ProjectHost;
class ResampleRenderCalls;
class ScreenHost;
class SelectionHost;
class ScreenRegistry;

// The most tracks among the sequences a mixdown of the song (song < 0: the
// current sequence) plays, at most 124 so that the four return rows fit the
// 128 rows of eight pad banks; 0 when it plays none.
std::size_t mixdownTrackCount(ProjectHost& host, SelectionHost& selection, int song);
// The plan of the single mixdown entry of a song (song < 0: the current
// sequence), made from a copy of the project.
ResamplePlan newResamplePlan(ProjectHost& host, SelectionHost& selection, int song, std::string const& name);
// The start page, unless a resample step or a render is on top.
void openResample(ScreenHost& host, int song, std::string const& name);

// ScreenId::resample (the start page, the stem map, the placement and the
// folder steps, by the request's type) and ScreenId::render, whose render reads
// the running instrument through the calls (null: the host's pool alone).
void addResampleScreens(ScreenRegistry& registry, ResampleRenderCalls* calls);

}  // namespace orvl
