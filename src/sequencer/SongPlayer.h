#pragma once
// Plays a song step by step, and lays a whole song out as one new sequence
// ("Convert to Sequence"). advance() runs on whichever side runs the transport
// and allocates nothing; convert() runs on the UI thread.

#include <cstdint>
#include <optional>
#include <string>

#include "model/Project.h"

namespace orvl {

// The steps a song's loop covers, first and last inclusive.
struct SongLoopRange {
    int first = 0;
    int last = 0;
};

// None for a song without steps or with its loop off.
std::optional<SongLoopRange> songLoopRange(Song const& song);

struct SongPlayer {
    // How convert combines the tracks of the song's sequences; any other value counts as kFollowFirst.
    enum TrackStatus : int {
        kFollowFirst = 0,    // "Follow 1st Seq": track i of every pass goes to track i
        kSkipMuted = 1,      // "Skip Muted Tracks"
        kMergeByOutput = 2,  // "Merge by Output": tracks that play the same output share one track
    };

    Project* project = nullptr;  // the song mode is active while this is set
    std::int32_t song = 0;
    std::int32_t step = 0;
    std::int32_t pass = 1;
    bool skip = false;  // leave the step when its current pass ends (NEXT)
    bool loop = true;   // honour the song's loop

    // Moves to the next playable step and returns its sequence; null (and
    // `project` cleared) at the end of the song.
    Sequence* advance();
    // The sequencer's song provider at the end of a pass: the step again (HOLD,
    // or while its passes last) unless NEXT asked to leave it, else advance().
    Sequence* nextSequence();

    // Adds one sequence holding every pass of every step end to end and returns
    // its id; 0 when nothing was made, with the reason (a sentence for the
    // user) in *why when given. The project is unchanged on failure.
    static unsigned convert(Project& project, Song const& song, std::string const& name, TrackStatus status,
                            std::string* why = nullptr);
};

}  // namespace orvl
