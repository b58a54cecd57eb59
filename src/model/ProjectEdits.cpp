/*
 * Edits a project while keeping its cross-references whole. Removing a program clears it from the
 * tracks, and removing a sequence drops its song steps, moves the song loops and reports the lost
 * steps so that a player can follow. A sequence that loses its last track and a project that loses
 * its last sequence get a default one in its place. An id of 0 stands for none throughout.
 */
#include "model/ProjectEdits.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace orvl {

void tidyTracks(Project& project) {
    for (Sequence& s : project.sequences)
        for (Track& t : s.tracks) {
            if (t.id == 0)
                t.id = project.newId();
            auto const before = [](NoteEvent const& a, NoteEvent const& b) { return a.t != b.t ? a.t < b.t : a.n < b.n; };
            // The check reads through a const view; the mutable begin() and end() are reached only
            // when the notes are out of order. The stable sort leaves notes of equal time and
            // number in their existing order.
            auto const& events = std::as_const(t.events);
            if (!std::is_sorted(events.begin(), events.end(), before))
                std::stable_sort(t.events.begin(), t.events.end(), before);
        }
}

void giveTrackIds(Project& project, Sequence& sequence) {
    for (Track& track : sequence.tracks)
        if (track.id == 0)
            track.id = project.newId();
}

std::uint32_t fallbackProgram(Project const& project, Program const* armed) {
    if (armed && armed->type == ProgramType::Drum)
        return armed->id;
    for (Program const& program : project.programs)
        if (program.type == ProgramType::Drum)
            return program.id;
    // The same 0 that removeProgram writes into a track that plays no program.
    return 0;
}

bool removeTrack(Project& project, std::uint32_t sequenceId, int position) {
    Sequence* s = project.findSequence(sequenceId);
    if (!s || position < 0 || static_cast<std::size_t>(position) >= s->tracks.size())
        return false;
    s->tracks.erase(s->tracks.begin() + position);
    // A sequence keeps at least one track, so the default is added in the same call and draws its
    // own id from the project.
    if (s->tracks.empty()) {
        Track& t = s->tracks.emplace_back();
        t.id = project.newId();
        t.name = numberedName("Track", 1);
    }
    return true;
}

// Clears the references along with the program, so no track is left naming an id that is gone. The
// id is taken by value and stays valid even if the caller passed the erased program's own field.
void removeProgram(Project& project, std::uint32_t id) {
    for (Sequence& s : project.sequences)
        for (Track& t : s.tracks)
            if (t.program == id)
                t.program = 0;
    std::erase_if(project.programs, [id](Program const& p) { return p.id == id; });
}

std::string placeLoopTake(Project& project, AudioPool& pool, Program& program, Track& track, int pad,
                          SampleAudio audio, std::string const& wanted, NoteEvent const& note) {
    // The name is settled before the sample is registered, so the new sample can't clash with
    // itself.
    std::string const name = uniqueSampleName(project, wanted);
    Layer layer;
    layer.sample = registerSample(project, pool, std::move(audio), name);
    // The pad number is used as an index without a check, so the caller must pass one that lies
    // within the program's pads.
    program.pads[static_cast<std::size_t>(pad)].layers = {layer};
    std::vector<NoteEvent> kept;
    for (NoteEvent const& e : std::as_const(track.events))
        if (e.n != pad)
            kept.push_back(e);
    kept.push_back(note);
    track.events = SharedList<NoteEvent>(std::move(kept));
    return name;
}

// Each removed position below the step pulls it back by one. With positions 2 and 5, step 6
// becomes 4; step 5, itself removed, also becomes 4, where the next remaining step now sits. A
// negative step comes out as 0.
std::int32_t RemovedSongSteps::stepAfter(std::int32_t step) const {
    // Only the first count entries are real; the zeros after them would otherwise count as removed
    // steps at position 0.
    auto const* end = positions.begin() + count;
    auto const earlier =
        std::count_if(positions.begin(), end, [&](std::uint16_t p) { return static_cast<std::int32_t>(p) < step; });
    return std::max<std::int32_t>(0, step - static_cast<std::int32_t>(earlier));
}

SequenceRemoval removeSequence(Project& project, Sequence const& old) {
    SequenceRemoval out;
    // old may refer to the very element erased below, so its id is copied here and its other
    // fields are read before the erase.
    std::uint32_t const id = old.id;
    if (!project.findSequence(id))
        return out;
    constexpr std::size_t kPiece = RemovedSongSteps::kMaxSteps;
    for (std::size_t songIndex = 0; songIndex < project.songs.size(); ++songIndex) {
        Song& song = project.songs[songIndex];
        std::vector<std::size_t> removed;
        for (std::size_t i = 0; i < song.steps.size(); ++i)
            if (song.steps[i].seq == id)
                removed.push_back(i);
        if (removed.empty())
            continue;
        for (std::size_t r = 0; r < removed.size(); r += kPiece) {
            RemovedSongSteps rec;
            rec.song = static_cast<std::int32_t>(songIndex);
            // Subtracting r allows for the r steps the earlier pieces already removed. If steps 0
            // to 69 all go, the second piece starts at r = 64 and stores 64 to 69 as 0 to 5, so
            // the pieces must be applied in order.
            for (std::size_t k = r; k < removed.size() && k < r + kPiece; ++k)
                rec.positions[rec.count++] = static_cast<std::uint16_t>(removed[k] - r);
            out.steps.push_back(rec);
        }
        auto const below = [&](std::int64_t limit, bool inclusive) {
            return static_cast<std::int32_t>(std::count_if(removed.begin(), removed.end(), [&](std::size_t p) {
                auto const q = static_cast<std::int64_t>(p);
                return inclusive ? q <= limit : q < limit;
            }));
        };
        // The start drops by the removed steps before it, the end by those up to and including
        // itself. A loop of 2 to 5 that loses steps 2 and 5 becomes 2 to 3, the former steps 3 and
        // 4. A negative end is left as it is, and an end that would fall before the start is
        // raised to it.
        std::int32_t const from = std::max(0, song.loopFirst - below(song.loopFirst, false));
        if (song.loopLast >= 0)
            song.loopLast = std::max(from, song.loopLast - below(song.loopLast, true));
        song.loopFirst = from;
        std::erase_if(song.steps, [id](SongStep const& step) { return step.seq == id; });
    }

    auto const position = std::find_if(project.sequences.begin(), project.sequences.end(),
                                       [id](Sequence const& s) { return s.id == id; }) -
                          project.sequences.begin();
    // Filled exactly when the erase will empty the list, which is what makes the dereference after
    // it valid. It must be built before the erase because it reads from old.
    std::optional<Sequence> replacement;
    if (project.sequences.size() == 1) {
        Sequence s(project.newId(), "Sequence 01");
        s.bars = old.bars;
        s.num = old.num;
        s.den = old.den;
        s.tsig = old.tsig;
        s.bpm = old.bpm;
        s.loop = true;
        s.loopStart = 0;
        s.loopEnd = old.bars;
        Track& t = s.tracks.emplace_back();
        t.id = project.newId();
        t.name = numberedName("Track", 1);
        replacement = std::move(s);
    }
    project.sequences.erase(project.sequences.begin() + position);
    if (project.sequences.empty())
        project.sequences.push_back(std::move(*replacement));
    out.removed = true;
    out.position = static_cast<std::size_t>(position);
    return out;
}

}  // namespace orvl
