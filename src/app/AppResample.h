#pragma once
// The App's side of the resample wizard: the stem map's row count.

#include <cstddef>

#include "app/App.h"

namespace orvl {

// The most tracks among the sequences a mixdown of the song (song < 0: the
// current sequence) plays, at most 124 so that the four return rows fit the
// 128 rows of eight pad banks; 0 when it plays none.
std::size_t mixdownTrackCount(App& app, int song);

}  // namespace orvl
