#pragma once
// A resample plan of a name and its stems, as the stem map leaves it: the
// full mixdown first (an empty stem name), then one stem entry per name,
// none with tracks or returns picked.

#include <string>
#include <utility>
#include <vector>

#include "engine/Render.h"

namespace orvl::test {

inline ResamplePlan resamplePlanOf(std::string name, std::vector<std::string> stems = {}) {
    ResamplePlan plan;
    plan.name = std::move(name);
    plan.stemNames = {""};
    for (std::string& s : stems)
        plan.stemNames.push_back(std::move(s));
    plan.stemTracks.assign(plan.stemNames.size(), {});
    plan.isStem.assign(plan.stemNames.size(), 1);
    plan.isStem[0] = 0;
    plan.stemReturns.assign(plan.stemNames.size(), {});
    return plan;
}

}  // namespace orvl::test
