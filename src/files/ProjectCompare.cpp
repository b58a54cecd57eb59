/*
 * Decides whether two projects are equal by comparing the bulky track data in memory and
 * everything else as text. The text is built in a mode switched on per thread, which CompareMode
 * scopes to one call.
 */
#include "files/ProjectCompare.h"

#include "files/ProjectJson.h"
#include "files/ProjectJsonSequences.h"

namespace orvl {

namespace {

// Sets the compare flag of this thread for its lifetime, however the build ends.
class CompareMode {
public:
    CompareMode() { tCompareText = true; }
    // Resets to false instead of to an earlier value, so these objects must not be nested.
    ~CompareMode() { tCompareText = false; }
    CompareMode(CompareMode const&) = delete;
    CompareMode& operator=(CompareMode const&) = delete;
};

}  // namespace

std::string projectToCompareText(Project const& project) {
    CompareMode const mode;
    return projectText(project, true);
}

bool sameProject(Project const& a, Project const& b) {
    if (a.sequences.size() != b.sequences.size())
        return false;
    for (std::size_t s = 0; s < a.sequences.size(); ++s) {
        auto const& ta = a.sequences[s].tracks;
        auto const& tb = b.sequences[s].tracks;
        if (ta.size() != tb.size())
            return false;
        // The compare text gives only numbers for this data, so different notes would go unnoticed
        // without this check.
        for (std::size_t t = 0; t < ta.size(); ++t)
            if (ta[t].events != tb[t].events || ta[t].automation != tb[t].automation)
                return false;
    }
    return projectToCompareText(a) == projectToCompareText(b);
}

}  // namespace orvl
