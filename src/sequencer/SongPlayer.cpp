/*
 * Steps through a song during playback and, separately, lays a whole song out as one sequence.
 * nextSequence() counts the passes of the current step and hands over to advance() when they are
 * used up; advance() looks for the next step whose sequence exists, follows the loop, and clears
 * project at the end, which ends song mode. convert() touches none of that state: it first
 * collects one Pass per repetition and checks the limits, and only then adds the sequence and
 * copies each pass at a running tick offset.
 */
#include "sequencer/SongPlayer.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

// What a track plays into, for "Merge by Output": a MIDI track's port and
// channel, any other track's program. The two kinds never match.
struct Output {
    bool midi = false;
    std::int32_t port = 0;
    std::int32_t channel = 0;
    std::uint32_t program = 0;

    // Compares all four fields, so outputOf() zeroes those that do not count for a kind of track.
    // Otherwise two tracks on the same port and channel with different programs would not merge.
    bool operator==(Output const&) const = default;
};

Output outputOf(Track const& t) {
    if (t.type == 2)
        return {true, t.midiPort, t.midiCh, 0};
    return {false, 0, 0, t.program};
}

// One repetition of a step for convert(): a step with rep 3 gives three equal entries.
struct Pass {
    std::uint32_t length = 0;
    int step = 0;
    Sequence const* sequence = nullptr;  // sequences keep their place while one is added
    double tempo = 0;
    std::vector<TimeSignature> sigs;
};

std::uint32_t lengthOf(Sequence const& s) { return barStart(s, s.bars); }

}  // namespace

std::optional<SongLoopRange> songLoopRange(Song const& song) {
    int const n = static_cast<int>(song.steps.size());
    if (n < 1 || !song.loop)
        return std::nullopt;
    SongLoopRange r;
    r.first = std::clamp(song.loopFirst, 0, n - 1);
    // With -1 the loop runs to the last step before the end mark: steps A, B, END and a first step
    // of 0 give 0 to 1.
    if (song.loopLast == -1) {
        r.last = r.first;
        while (r.last + 1 < n && song.steps[static_cast<std::size_t>(r.last) + 1].rep != SongStep::kEnd)
            ++r.last;
    } else {
        // A last step before the first is raised to it, so the range covers at least one step: 3
        // and 1 give 3 to 3.
        r.last = std::min(std::max(r.first, song.loopLast), n - 1);
    }
    return r;
}

Sequence* SongPlayer::nextSequence() {
    if (!project)
        return nullptr;
    Project& p = *project;
    // Positions that do not fit the song end song mode here. A step of -1 is refused too, while
    // advance() accepts it as the place before the first step.
    if (song < 0 || static_cast<std::size_t>(song) >= p.songs.size() || step < 0 ||
        static_cast<std::size_t>(step) >= p.songs[static_cast<std::size_t>(song)].steps.size()) {
        project = nullptr;
        skip = false;
        return nullptr;
    }
    if (!skip) {
        // The step again: HOLD always, else while its passes last.
        SongStep const& st = p.songs[static_cast<std::size_t>(song)].steps[static_cast<std::size_t>(step)];
        bool again = st.rep == SongStep::kHold;
        // pass already counts the pass that has just ended, so it is raised before the comparison.
        // With rep 2 the first call makes it 2 and repeats; the second makes it 3 and moves on.
        if (!again) {
            ++pass;
            again = st.rep != 0 && st.rep >= pass;
        }
        // A step whose sequence is gone is left at once, even on HOLD.
        if (again)
            if (Sequence* seq = p.findSequence(st.seq))
                return seq;
    }
    return advance();
}

Sequence* SongPlayer::advance() {
    skip = false;
    if (!project)
        return nullptr;
    if (song < 0 || static_cast<std::size_t>(song) >= project->songs.size()) {
        project = nullptr;
        return nullptr;
    }
    Song const& s = project->songs[static_cast<std::size_t>(song)];
    std::optional<SongLoopRange> const range = loop ? songLoopRange(s) : std::nullopt;
    int const count = static_cast<int>(s.steps.size());
    // Steps without an existing sequence are passed over. The number of tries is bounded because a
    // loop made only of such steps would otherwise turn forever.
    for (int tries = 0; tries <= count; ++tries) {
        // Wraps only from exactly the last step of the range, so a position beyond the loop plays
        // on to the end of the song.
        if (range && step == range->last)
            step = range->first;
        else
            ++step;
        pass = 1;
        if (step < 0 || step >= count || s.steps[static_cast<std::size_t>(step)].rep == SongStep::kEnd) {
            project = nullptr;
            return nullptr;
        }
        if (Sequence* found = project->findSequence(s.steps[static_cast<std::size_t>(step)].seq))
            return found;
    }
    project = nullptr;
    return nullptr;
}

unsigned SongPlayer::convert(Project& project, Song const& song, std::string const& name, TrackStatus status,
                             std::string* why) {
    auto fail = [why](char const* reason) {
        if (why)
            *why = reason;
        return 0u;
    };
    if (status != kSkipMuted && status != kMergeByOutput)
        status = kFollowFirst;

    // A HOLD step has no finite length to lay out. One behind the end mark does not matter, as the
    // scan stops there.
    for (SongStep const& s : song.steps) {
        if (s.rep == SongStep::kEnd)
            break;
        if (s.rep == SongStep::kHold)
            return fail("The song has a HOLD step.");
    }
    std::optional<SongLoopRange> const range = songLoopRange(song);

    std::vector<Pass> passes;
    std::vector<TimeSignature> sigs;
    for (std::size_t i = 0; i < song.steps.size(); ++i) {
        SongStep const& s = song.steps[i];
        if (s.rep == SongStep::kEnd)
            break;
        Sequence const* seq = project.findSequence(s.seq);
        if (!seq)
            continue;
        Pass pass;
        pass.length = lengthOf(*seq);
        pass.step = static_cast<int>(i);
        pass.sequence = seq;
        pass.tempo = startTempo(project, seq);
        pass.sigs = barSigs(*seq);
        // A step with rep 0 adds no pass.
        for (unsigned r = 0; r < s.rep; ++r) {
            // Stop collecting as soon as the song is too long.
            if (sigs.size() + pass.sigs.size() > static_cast<std::size_t>(kMaxBars))
                return fail("The song is longer than 999 bars.");
            sigs.insert(sigs.end(), pass.sigs.begin(), pass.sigs.end());
            passes.push_back(pass);
        }
    }
    if (passes.empty())
        return fail("The song has no steps.");
    // Passes of sequences without bars get through the test above and are caught here.
    if (sigs.empty())
        return fail("The song has no bars.");

    // The track limit is checked before anything is added, so that a refusal leaves the project as it was.
    std::vector<Output> outputs;
    std::size_t trackCount = 0;
    for (Pass const& p : passes) {
        auto const& tracks = p.sequence->tracks;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            if (status == kSkipMuted && tracks[i].mute)
                continue;
            // Merging needs a track for each distinct output over all passes. The other modes keep
            // track positions, so the highest one in use decides: passes with 3 and 5 tracks need
            // 5, but up to 8 when merged.
            if (status == kMergeByOutput) {
                Output const out = outputOf(tracks[i]);
                if (std::find(outputs.begin(), outputs.end(), out) == outputs.end())
                    outputs.push_back(out);
            } else {
                trackCount = std::max(trackCount, i + 1);
            }
        }
    }
    if (status == kMergeByOutput)
        trackCount = outputs.size();
    if (trackCount > static_cast<std::size_t>(kMaxTracks))
        return fail("The song needs more than 128 tracks.");
    if (project.sequences.size() >= static_cast<std::size_t>(kMaxSequences))
        return fail("there are already 128 sequences");

    Sequence const& first = *passes.front().sequence;
    // The tempo in force at the current point of the new sequence, followed from pass to pass so
    // that a change is written only where the tempo differs.
    double running = startTempo(project, &first);
    double const firstBpm = first.bpm;

    Sequence& out = project.addSequence(name);
    out.bars = static_cast<std::uint16_t>(sigs.size());
    out.bpm = firstBpm;
    setBarSigs(out, sigs);
    out.loop = false;
    out.loopStart = 0;
    out.loopEnd = out.bars;

    bool const writeTempo = !song.ignoreTempo && !project.bpmIsMaster;
    std::uint64_t offset = 0;
    std::uint32_t barOffset = 0;
    std::uint32_t loopStartBar = 0;
    std::uint32_t loopEndBar = 0;
    // If the loop begins at or before the first step that gave a pass, it starts at bar 0. The
    // search in the loop below looks only at later passes.
    bool loopStartFound = range && range->first <= passes.front().step;
    // Filled again in the same order and with the same filter as in the count above, so the
    // targets stay within the checked limit.
    outputs.clear();

    for (std::size_t k = 0; k < passes.size(); ++k) {
        Pass const& pass = passes[k];
        Sequence const& src = *pass.sequence;
        // Captures offset by value, so it has to be made anew for each pass.
        auto const at = [offset](std::uint64_t t) { return static_cast<std::uint32_t>(offset + t); };
        if (writeTempo) {
            // A sequence that starts at 120 and ends at 90 is set back to 120 when it repeats,
            // because running holds the 90 its last change left.
            if (pass.tempo != running) {
                out.setTempoChange(at(0), pass.tempo);
                running = pass.tempo;
            }
            for (TempoChange const& c : src.tempo) {
                // Stopping at the first change past the end relies on the list being in tick
                // order.
                if (c.t >= pass.length)
                    break;
                out.setTempoChange(at(c.t), c.bpm);
                running = c.bpm;
            }
        }
        for (std::size_t i = 0; i < src.tracks.size(); ++i) {
            Track const& from = src.tracks[i];
            if (status == kSkipMuted && from.mute)
                continue;
            std::size_t target = i;
            if (status == kMergeByOutput) {
                Output const o = outputOf(from);
                auto it = std::find(outputs.begin(), outputs.end(), o);
                target = static_cast<std::size_t>(it - outputs.begin());
                if (it == outputs.end())
                    outputs.push_back(o);
            }
            // Tracks added only to reach the target keep id 0, which marks them as unclaimed. The
            // reference is taken after growing, since growth can move the tracks.
            while (out.tracks.size() <= target)
                out.tracks.emplace_back();
            Track& to = out.tracks[target];
            // The first source track to reach a target gives it its settings; later ones add only
            // notes and automation. Its own length is dropped because the repeats are written out
            // below.
            if (to.id == 0) {
                to = from;
                to.events.clear();
                to.automation.clear();
                to.id = project.newId();
                to.lenFollows = true;
                to.len = 0;
                if (status == kSkipMuted)
                    to.mute = false;
            }
            if (pass.length == 0)
                continue;
            std::uint64_t const passLen = pass.length;
            std::uint64_t const repeat = (from.lenFollows || from.len == 0) ? passLen : from.len;
            // Writes out a track's own loop until the pass is full: length 1000 in a pass of 3840
            // starts at 0, 1000, 2000 and 3000, and the last round keeps only events before track
            // tick 840. Comparing with what is left makes the final step land on passLen exactly.
            for (std::uint64_t u = 0; u < passLen; u = repeat >= passLen - u ? passLen : u + repeat) {
                for (NoteEvent const& n : from.events) {
                    // Notes at or past the repeat length are left out, as they would land inside
                    // the next round. Durations are not cut, so a note may ring past the end of
                    // its pass.
                    if (n.t < repeat && n.t + u < passLen) {
                        NoteEvent copy = n;
                        copy.t = at(n.t + u);
                        to.events.push_back(std::move(copy));
                    }
                }
                for (AutoEvent const& e : from.automation) {
                    if (e.t < repeat && e.t + u < passLen) {
                        AutoEvent copy = e;
                        copy.t = at(e.t + u);
                        to.automation.push_back(std::move(copy));
                    }
                }
            }
        }
        for (AutoEvent const& e : src.seqAuto) {
            if (e.t < pass.length) {
                AutoEvent copy = e;
                copy.t = at(e.t);
                out.seqAuto.push_back(std::move(copy));
            }
        }
        offset += pass.length;
        barOffset += static_cast<std::uint32_t>(pass.sigs.size());
        // The end moves along with each pass up to the last loop step; the start is the bar where
        // the first pass at or past the first loop step begins. Two passes of a 2-bar step 0, then
        // a 4-bar step 1 looped alone, give bars 4 to 8.
        if (range) {
            if (pass.step <= range->last)
                loopEndBar = barOffset;
            if (k + 1 < passes.size() && !loopStartFound && range->first <= passes[k + 1].step) {
                loopStartBar = barOffset;
                loopStartFound = true;
            }
        }
    }

    auto byTick = [](auto const& a, auto const& b) { return a.t < b.t; };
    // Merged tracks and repeated rounds are appended out of order, so everything is sorted once at
    // the end; events on one tick keep the order in which they were added.
    for (std::size_t i = 0; i < out.tracks.size(); ++i) {
        Track& t = out.tracks[i];
        // A position no pass claimed, such as a track muted in every pass while a later one plays,
        // still needs an id and a name.
        if (t.id == 0) {
            t.id = project.newId();
            t.name = numberedName("Track", static_cast<int>(i) + 1);
        }
        std::stable_sort(t.events.begin(), t.events.end(), byTick);
        std::stable_sort(t.automation.begin(), t.automation.end(), byTick);
    }
    std::stable_sort(out.seqAuto.begin(), out.seqAuto.end(), byTick);
    // Loop steps that gave no bars leave the range empty, and the loop then stays off.
    if (range && loopStartFound && loopStartBar < loopEndBar) {
        out.loopStart = loopStartBar;
        out.loopEnd = std::min<std::uint32_t>(loopEndBar, out.bars);
        out.loop = true;
    }
    return out.id;
}

}  // namespace orvl
