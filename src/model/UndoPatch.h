#pragma once
// One undo step as the difference between two states of the project: setters
// that put members back and forth, replaced stretches of lists (runs), and
// swaps of the pool's audio pointers. A patch never refers to the projects it
// was made from and can be applied any number of times in either direction.
// UI thread only, under the caller's hold of the UI lock.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl {

struct UndoPatch {
    // Called with undo true it puts the state from before the edit, with false
    // the state after it. Each setter owns both states.
    using Setter = std::function<void(Project&, bool)>;

    // One stretch of a list that the edit replaced.
    template <class T>
    struct Run {
        std::uint64_t beforeIndex = 0;
        std::uint64_t afterIndex = 0;
        std::vector<T> before;  // what the stretch held before the edit
        std::vector<T> after;   // what it holds after

        bool operator==(Run const&) const = default;
    };

    // The pool's audio under one id before and after the edit; empty = none.
    struct AudioSwap {
        std::uint32_t id = 0;
        std::shared_ptr<SampleAudio const> before;
        std::shared_ptr<SampleAudio const> after;
    };

    // Destroyed in reverse: swaps, then sample runs, then setters.
    std::vector<Setter> setters;
    std::vector<Run<Sample>> sampleRuns;  // by beforeIndex, then afterIndex
    std::vector<AudioSwap> audioSwaps;    // at most one per id

    bool empty() const { return setters.empty() && sampleRuns.empty() && audioSwaps.empty(); }

    // Undo turns the project after the edit into the one before it, redo the
    // other way. Checks nothing: a run that no longer fits is skipped.
    void apply(Project& project, AudioPool& pool, bool undo) const;

    // Compares a snapshot taken before an edit with the live project. The
    // snapshot is consumed (values are moved out of it) and fit only to be
    // destroyed afterwards; `after` is touched only for the duration of the
    // call and comes out as it went in. Reserved audio ids are ignored.
    static UndoPatch make(Project& before, Project& after, AudioPool const& poolBefore, AudioPool const& poolAfter);

    // Matches the two lists from the front and from the back by `same`,
    // tells `changed(beforeIndex, afterIndex)` of matched items that are not
    // equal, and appends at most one run for what lies between. The run's
    // before elements are moved out of `before`, which is unfit for use after
    // (copied instead when other lists share its buffer). Lists on one buffer
    // are equal without being read.
    template <class List, class Same, class Changed>
    static void diffList(List& before, List const& after, Same&& same, Changed&& changed,
                         std::vector<Run<typename List::value_type>>& runs);

    // diffList for lists of plain values: an element matches only its equal.
    template <class List>
    static std::vector<Run<typename List::value_type>> diffValues(List& before, List const& after);

    // Plays a list's runs back in one direction, last run first.
    template <class List>
    static void applyRuns(List& list, std::vector<Run<typename List::value_type>> const& runs, bool undo);
};

template <class List, class Same, class Changed>
void UndoPatch::diffList(List& before, List const& after, Same&& same, Changed&& changed,
                         std::vector<Run<typename List::value_type>>& runs) {
    // Two lists on one buffer are equal; read the rest through const access
    // so that comparing never copies a shared buffer.
    if constexpr (requires { before.sharesBufferWith(after); }) {
        if (before.sharesBufferWith(after))
            return;
    }
    List const& b = before;
    std::size_t const nb = before.size();
    std::size_t const na = after.size();
    std::size_t const n = nb < na ? nb : na;
    std::size_t i = 0;
    for (; i < n; ++i) {
        if (!same(b[i], after[i]))
            break;
        if (!(b[i] == after[i]))
            changed(i, i);
    }
    std::size_t eb = nb;
    std::size_t ea = na;
    if (i < n) {
        while (eb > i && ea > i) {
            if (!same(b[eb - 1], after[ea - 1]))
                break;
            if (!(b[eb - 1] == after[ea - 1]))
                changed(eb - 1, ea - 1);
            --eb;
            --ea;
        }
    }
    if (eb == i && ea == i)
        return;
    Run<typename List::value_type> run;
    run.beforeIndex = i;
    run.afterIndex = i;
    using Diff = typename List::difference_type;
    bool moveOut = true;
    if constexpr (requires { before.isShared(); })
        moveOut = !before.isShared();  // a buffer others hold is copied from, not taken apart
    if (moveOut)
        run.before.assign(std::make_move_iterator(before.begin() + static_cast<Diff>(i)),
                          std::make_move_iterator(before.begin() + static_cast<Diff>(eb)));
    else
        run.before.assign(b.begin() + static_cast<Diff>(i), b.begin() + static_cast<Diff>(eb));
    run.after.assign(after.begin() + static_cast<Diff>(i), after.begin() + static_cast<Diff>(ea));
    runs.push_back(std::move(run));
}

template <class List>
std::vector<UndoPatch::Run<typename List::value_type>> UndoPatch::diffValues(List& before, List const& after) {
    using T = typename List::value_type;
    std::vector<Run<T>> runs;
    diffList(
        before, after, [](T const& a, T const& b) { return a == b; }, [](std::size_t, std::size_t) {}, runs);
    return runs;
}

template <class List>
void UndoPatch::applyRuns(List& list, std::vector<Run<typename List::value_type>> const& runs, bool undo) {
    using Diff = typename List::difference_type;
    for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
        std::uint64_t const at = undo ? it->afterIndex : it->beforeIndex;
        auto const& removed = undo ? it->after : it->before;
        auto const& inserted = undo ? it->before : it->after;
        if (at > list.size() || list.size() - at < removed.size())
            continue;
        auto const pos = list.begin() + static_cast<Diff>(at);
        // Overwrite what both sides share, then erase or insert the difference.
        std::size_t const common = removed.size() < inserted.size() ? removed.size() : inserted.size();
        std::copy(inserted.begin(), inserted.begin() + static_cast<Diff>(common), pos);
        auto const tail = list.begin() + static_cast<Diff>(at + common);
        if (removed.size() > common)
            list.erase(tail, tail + static_cast<Diff>(removed.size() - common));
        else if (inserted.size() > common)
            list.insert(tail, inserted.begin() + static_cast<Diff>(common), inserted.end());
    }
}

}  // namespace orvl
