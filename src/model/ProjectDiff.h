#pragma once
// The parts of a patch that UndoPatch::make builds for the project's program
// and sequence lists.

#include <deque>
#include <vector>

#include "model/UndoPatch.h"

namespace orvl::undo_detail {

// The setter of one of the project's lists: the element setters of the items
// that kept their identity but changed, then the list's replaced stretch.
template <class T>
struct ListSetter {
    std::deque<T> Project::*list;
    std::vector<UndoPatch::Setter> elements;  // in the order made, run forwards in both directions
    std::vector<UndoPatch::Run<T>> runs;

    void operator()(Project& project, bool undo) const {
        for (UndoPatch::Setter const& set : elements)
            set(project, undo);
        UndoPatch::applyRuns(project.*list, runs, undo);
    }
};

}  // namespace orvl::undo_detail
