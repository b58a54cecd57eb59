#pragma once
// Copying material between tracks and sequences (Copy Events, Copy Bars) and
// removing duplicate notes. UI thread. Source and destination may be the same
// sequence and track: every copy works from a snapshot of the source.

#include "model/Project.h"

namespace orvl {

// Of notes with the same tick and number, keeps the one that stands last.
void dedupeNotes(Track& track);

namespace seqedit {

// Copies the source track's bars a..b (either order) onto a destination track
// from bar `destinationBar`, `copies` times, merged or replacing; a destination
// track past the last one is a new track made from the source track.
bool copyEvents(Project& project, Sequence const& source, int sourceTrack, int a, int b, Sequence& destination,
                int destinationTrack, int destinationBar, bool replace, int copies);
// Inserts bars a..b of every source track `copies` times in front of bar
// `destinationBar` (the bar count means after the last bar).
bool copyBars(Project& project, Sequence const& source, int a, int b, Sequence& destination, int destinationBar,
              int copies);

}  // namespace seqedit
}  // namespace orvl
