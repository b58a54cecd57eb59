// Feeds sample names (one per line, as file names give them) to the AutoSet
// grouping: every group it forms is named, holds notes 0 to 127 in rising
// order with one sample each, and its keygroups tile 0 to 127 without gaps.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "screens/program/AutoSet.h"

namespace {

void fail(char const* what) {
    std::fprintf(stderr, "[orvelin] autoset fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size > (1u << 16))
        return 0;
    orvl::Project project;
    std::string const text(reinterpret_cast<char const*>(data), size);
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        orvl::Sample& s = project.samples.emplace_back();
        s.id = project.newId();
        s.name = text.substr(at, end - at);
        at = end + 1;
    }
    std::set<unsigned> seen;
    std::size_t last = SIZE_MAX;
    for (auto const& group : orvl::autoSetGroups(project)) {
        if (group.name.empty() || group.entries.empty())
            fail("an empty group");
        if (group.entries.size() > last)
            fail("groups not larger first");
        last = group.entries.size();
        int previous = -1;
        for (auto const& [note, id] : group.entries) {
            if (note <= previous || note > 127)
                fail("notes out of order or range");
            previous = note;
            if (!project.findSample(id) || !seen.insert(id).second)
                fail("a sample unknown or in two places");
        }
        int next = 0;
        for (auto const& kg : orvl::autoSetKeygroups(group)) {
            if (kg.lo != next || kg.hi < kg.lo || kg.layers.size() != 1 || kg.layers[0].root < kg.lo ||
                kg.layers[0].root > kg.hi)
                fail("keygroups that do not tile the keys");
            next = kg.hi + 1;
        }
        if (next != 128)
            fail("keygroups that stop short of 127");
    }
    return 0;
}
