/*
 * Records the difference between two versions of a sequence as setters that can later be run in
 * either direction. diffSequence pairs the tracks and calls diffTrack for the matched ones, so the
 * track setters end up nested inside the sequence's setter. At both levels the large lists become
 * runs, and the remaining fields are compared and stored as a whole while those lists are held
 * aside. Running a setter follows the same split: runs first, then the block of remaining fields.
 */
#include "model/SequenceDiff.h"

#include <utility>

namespace orvl::undo_detail {

namespace {

// Holds a record's lists aside (the record has empty lists meanwhile) and puts
// them back when it goes, also when a copy throws.
class TrackListsAside {
public:
    explicit TrackListsAside(Track& track) : track_(track) {
        events_.swap(track_.events);
        automation_.swap(track_.automation);
    }
    ~TrackListsAside() {
        events_.swap(track_.events);
        automation_.swap(track_.automation);
    }
    TrackListsAside(TrackListsAside const&) = delete;
    TrackListsAside& operator=(TrackListsAside const&) = delete;

private:
    Track& track_;
    SharedList<NoteEvent> events_;
    SharedList<AutoEvent> automation_;
};

// The same for a sequence. Its tempo and signature changes are not held aside, so they belong to
// the block of remaining fields.
class SequenceListsAside {
public:
    explicit SequenceListsAside(Sequence& sequence) : sequence_(sequence) {
        tracks_.swap(sequence_.tracks);
        seqAuto_.swap(sequence_.seqAuto);
    }
    ~SequenceListsAside() {
        tracks_.swap(sequence_.tracks);
        seqAuto_.swap(sequence_.seqAuto);
    }
    SequenceListsAside(SequenceListsAside const&) = delete;
    SequenceListsAside& operator=(SequenceListsAside const&) = delete;

private:
    Sequence& sequence_;
    std::vector<Track> tracks_;
    SharedList<AutoEvent> seqAuto_;
};

}  // namespace

void diffTrack(Track& before, Track& after, std::vector<TrackSetterFn>& trackSetters, std::uint64_t beforeIndex,
               std::uint64_t afterIndex) {
    TrackSetter setter;
    setter.beforeIndex = beforeIndex;
    setter.afterIndex = afterIndex;
    // The lists must be diffed before the guards below take them out of the tracks.
    setter.noteRuns = UndoPatch::diffValues(before.events, after.events);
    setter.automationRuns = UndoPatch::diffValues(before.automation, after.automation);
    {
        TrackListsAside const beforeAside(before);
        TrackListsAside const afterAside(after);
        // With the lists aside on both sides, this compares only the other fields, and the copy of
        // `after` below carries no events.
        setter.restEqual = before == after;
        if (!setter.restEqual) {
            setter.restBefore.emplace(std::move(before));
            setter.restAfter.emplace(after);
        }
    }
    trackSetters.emplace_back(std::move(setter));
}

void TrackSetter::operator()(Sequence& sequence, bool undo) const {
    // Undo starts from the later state, so the track is looked up where it stood after the edit;
    // redo uses its earlier position.
    std::uint64_t const index = undo ? afterIndex : beforeIndex;
    if (index >= sequence.tracks.size())
        return;
    Track& track = sequence.tracks[index];
    UndoPatch::applyRuns(track.events, noteRuns, undo);
    UndoPatch::applyRuns(track.automation, automationRuns, undo);
    if (!restEqual) {
        // The stored versions have empty lists, so assigning one directly would wipe the events
        // just patched. The guard puts them back when it leaves the scope.
        TrackListsAside const aside(track);
        track = undo ? *restBefore : *restAfter;
    }
}

void diffSequence(Sequence& before, Sequence& after, std::vector<UndoPatch::Setter>& elementSetters,
                  std::uint64_t beforeIndex, std::uint64_t afterIndex) {
    SequenceSetter setter;
    setter.beforeIndex = beforeIndex;
    setter.afterIndex = afterIndex;
    UndoPatch::diffList(
        before.tracks, after.tracks, [](Track const& a, Track const& b) { return a.id == b.id; },
        [&](std::size_t i, std::size_t j) { diffTrack(before.tracks[i], after.tracks[j], setter.trackSetters, i, j); },
        setter.trackRuns);
    setter.automationRuns = UndoPatch::diffValues(before.seqAuto, after.seqAuto);
    {
        SequenceListsAside const beforeAside(before);
        SequenceListsAside const afterAside(after);
        setter.restEqual = before == after;
        if (!setter.restEqual) {
            setter.restBefore.emplace(std::move(before));
            setter.restAfter.emplace(after);
        }
    }
    elementSetters.emplace_back(std::move(setter));
}

void SequenceSetter::operator()(Project& project, bool undo) const {
    std::uint64_t const index = undo ? afterIndex : beforeIndex;
    if (index >= project.sequences.size())
        return;
    Sequence& sequence = project.sequences[index];
    // Must run before trackRuns, which can shift positions. If the first of tracks A, B, C was
    // deleted, B has beforeIndex 1 and afterIndex 0; undo finds it at 0 only while A is still
    // absent.
    for (TrackSetterFn const& set : trackSetters)
        set(sequence, undo);
    UndoPatch::applyRuns(sequence.tracks, trackRuns, undo);
    UndoPatch::applyRuns(sequence.seqAuto, automationRuns, undo);
    if (!restEqual) {
        // Keeps the patched tracks and automation out of the assignment, as in TrackSetter.
        SequenceListsAside const aside(sequence);
        sequence = undo ? *restBefore : *restAfter;
    }
}

}  // namespace orvl::undo_detail
