/*
 * Builds an undo patch by comparing two states of a project and their audio pools. UndoPatch::make
 * drives it: plain members become setters holding both values, programs and sequences are paired
 * by id and compared inside, samples become replaced runs, and audio is compared by pointer. Old
 * values are moved out of the before project as differences are found, so each member or item must
 * be compared before it is emptied.
 */
#include "model/ProjectDiff.h"

#include <algorithm>
#include <utility>

#include "model/FieldDiff.h"
#include "model/ProgramDiff.h"
#include "model/SequenceDiff.h"

namespace orvl {

namespace {

using undo_detail::MemberAccess;
using undo_detail::putField;

// One member compared as a whole; the before value is moved out of the snapshot.
template <class T>
void diffMember(std::vector<UndoPatch::Setter>& setters, T Project::*member, Project& before, Project const& after) {
    if (!(before.*member == after.*member))
        putField<T>(setters, MemberAccess<T>{member}, std::move(before.*member), after.*member);
}

// Pairs items by id, so an edit inside a program or sequence is stored as setters for that item.
// The two indexes are passed separately because an item can sit at i before and at j after, once
// others were added or removed ahead of it.
template <class T, class Diff>
void diffItems(std::vector<UndoPatch::Setter>& setters, std::deque<T> Project::*list, Project& before, Project& after,
               Diff diff) {
    undo_detail::ListSetter<T> setter{list, {}, {}};
    std::deque<T>& b = before.*list;
    std::deque<T>& a = after.*list;
    UndoPatch::diffList(
        b, a, [](T const& x, T const& y) { return x.id == y.id; },
        [&](std::size_t i, std::size_t j) { diff(b[i], a[j], setter.elements, i, j); }, setter.runs);
    // A list without differences adds no setter to the patch.
    if (!setter.elements.empty() || !setter.runs.empty())
        setters.emplace_back(std::move(setter));
}

// Samples get no setters for single fields: a sample that kept its id but changed is stored whole,
// as a run replacing one sample by one.
void diffSamples(std::vector<UndoPatch::Run<Sample>>& runs, Project& before, Project const& after) {
    // The pairs are collected first and handled after diffList returns. Adding runs or moving
    // samples out inside the callback would alter the lists diffList is still working on.
    std::vector<std::pair<std::size_t, std::size_t>> changed;
    UndoPatch::diffList(
        before.samples, after.samples, [](Sample const& x, Sample const& y) { return x.id == y.id; },
        [&](std::size_t i, std::size_t j) { changed.emplace_back(i, j); }, runs);
    for (auto const& [i, j] : changed) {
        UndoPatch::Run<Sample> run;
        run.beforeIndex = i;
        run.afterIndex = j;
        run.before.push_back(std::move(before.samples[i]));
        run.after.push_back(after.samples[j]);
        runs.push_back(std::move(run));
    }
    // Last to first must leave the positions of the runs still to come alone
    // in both directions; a tie puts the pure insertion before the changed
    // sample that follows it.
    std::sort(runs.begin(), runs.end(), [](auto const& x, auto const& y) {
        // For example, a sample inserted at 3 ahead of a changed one gives runs (3, 3) and (3, 4).
        // The equal before index is decided by the after index, so the insertion sorts first and
        // is applied last.
        return x.beforeIndex != y.beforeIndex ? x.beforeIndex < y.beforeIndex : x.afterIndex < y.afterIndex;
    });
}

// Each swap holds the id, the audio before and the audio after. Both are shared pointers, so the
// patch keeps replaced audio alive for as long as it holds the swap.
void diffAudio(std::vector<UndoPatch::AudioSwap>& swaps, AudioPool const& before, AudioPool const& after) {
    for (auto const& [id, audio] : before.map()) {
        if (isReservedAudioId(id))
            continue;
        std::shared_ptr<SampleAudio const> now = after.share(id);
        // This compares pointers, not frames: the same audio object counts as unchanged, while an
        // equal copy in another object is recorded as a swap.
        if (now != audio)
            swaps.push_back({id, audio, std::move(now)});
    }
    // Ids in both pools were handled above, so only those new in the after pool are left; null
    // stands for their missing before side.
    for (auto const& [id, audio] : after.map())
        if (!isReservedAudioId(id) && !before.map().contains(id))
            swaps.push_back({id, nullptr, audio});
}

}  // namespace

// Uses up the before project: changed values are moved out of it, so the caller can't rely on its
// contents afterwards. The after project's plain members and samples are copied.
UndoPatch UndoPatch::make(Project& before, Project& after, AudioPool const& poolBefore, AudioPool const& poolAfter) {
    UndoPatch patch;
    std::vector<Setter>& setters = patch.setters;

    diffMember(setters, &Project::name, before, after);
    diffMember(setters, &Project::bpm, before, after);
    diffMember(setters, &Project::bpmIsMaster, before, after);
    diffMember(setters, &Project::timeSig, before, after);
    diffMember(setters, &Project::swing, before, after);
    diffMember(setters, &Project::tcSwing, before, after);
    diffMember(setters, &Project::tcStrength, before, after);
    diffMember(setters, &Project::tcShift, before, after);
    diffMember(setters, &Project::flexTarget, before, after);
    diffMember(setters, &Project::padPerform, before, after);
    diffMember(setters, &Project::qlinksSetUp, before, after);
    diffMember(setters, &Project::qlinkBanksOn, before, after);
    diffMember(setters, &Project::stems, before, after);
    diffMember(setters, &Project::xpjSource, before, after);
    diffMember(setters, &Project::mainFx, before, after);
    diffMember(setters, &Project::mainLevel, before, after);
    diffMember(setters, &Project::mainPan, before, after);
    diffMember(setters, &Project::mainComp, before, after);

    undo_detail::diffEach(setters, &Project::qlinks, before, after);
    undo_detail::diffEach(setters, &Project::songs, before, after);
    undo_detail::diffEach(setters, &Project::returns, before, after);
    undo_detail::diffEach(setters, &Project::channels, before, after);
    undo_detail::diffEach(setters, &Project::buses, before, after);
    undo_detail::diffEach(setters, &Project::usbOuts, before, after);

    diffMember(setters, &Project::lastId, before, after);

    diffItems(setters, &Project::programs, before, after, undo_detail::diffProgram);
    diffItems(setters, &Project::sequences, before, after, undo_detail::diffSequence);

    diffSamples(patch.sampleRuns, before, after);
    diffAudio(patch.audioSwaps, poolBefore, poolAfter);
    return patch;
}

}  // namespace orvl
