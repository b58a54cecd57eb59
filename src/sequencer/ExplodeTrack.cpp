/*
 * Gathers the track's notes by number, joins the numbers into groups, then builds one track per
 * group until the sequence is full. Groups stand in the order of their lowest number, so at the
 * track limit it is the later ones that get no track. The note lists hold pointers into the local
 * copy of the source, which has to stay unchanged while they are in use.
 */
#include "sequencer/ExplodeTrack.h"

#include <algorithm>
#include <map>

namespace orvl::seqedit {

int explodeTrack(Project& project, Sequence& sequence, int track, std::function<int(int)> const& keyOf,
                 std::function<std::string(std::vector<int> const&)> const& nameOf) {
    if (track < 0 || static_cast<std::size_t>(track) >= sequence.tracks.size() || !nameOf)
        return 0;
    // Appending tracks may move the source, so work from a copy.
    Track const source = sequence.tracks[static_cast<std::size_t>(track)];
    if (source.events.empty())
        return 0;

    std::map<int, std::vector<NoteEvent const*>> byNumber;  // ascending numbers, list order within
    for (NoteEvent const& n : source.events)
        byNumber[n.n].push_back(&n);

    struct Group {
        int key = -1;
        std::vector<int> numbers;
    };
    std::vector<Group> groups;
    for (auto const& [number, notes] : byNumber) {
        // If 36 and 40 map to key 1 and 38 to -1, the groups are {36, 40} and {38}. A negative key
        // skips the search, so two such numbers never merge.
        int const key = keyOf ? keyOf(number) : -1;
        auto it = key < 0 ? groups.end()
                          : std::find_if(groups.begin(), groups.end(), [key](Group const& g) { return g.key == key; });
        if (it == groups.end())
            groups.push_back({key, {number}});
        else
            it->numbers.push_back(number);
    }

    int added = 0;
    for (Group const& g : groups) {
        if (sequence.tracks.size() >= static_cast<std::size_t>(kMaxTracks))
            break;
        Track t = source;
        t.events = {};
        t.automation = {};
        t.id = project.newId();
        t.mute = false;
        t.solo = false;
        t.name = nameOf(g.numbers);
        for (int number : g.numbers)
            for (NoteEvent const* n : byNumber[number])
                t.events.push_back(*n);
        // The notes were added number by number, so they need sorting by tick; stability keeps
        // ties in number order.
        std::stable_sort(t.events.begin(), t.events.end(),
                         [](NoteEvent const& a, NoteEvent const& b) { return a.t < b.t; });
        sequence.tracks.push_back(std::move(t));
        ++added;
    }
    return added;
}

}  // namespace orvl::seqedit
