#pragma once
// Keygroup AutoSet: groups the project's samples whose names end in a note
// ("Piano C3", "Piano Eb3", "Piano 48") by the text before the note, and makes
// one keygroup per note of a group, the key ranges split halfway between
// neighbouring notes. Pure functions of their inputs; UI thread.

#include <string>
#include <utility>
#include <vector>

#include "model/Project.h"

namespace orvl {

struct AutoSetGroup {
    std::string name;  // the prefix as the group's first sample spells it
    std::vector<std::pair<int, unsigned>> entries;  // {note 0 to 127, sample id}, by note, one per note
};

// The note a sample name ends in and the text before it, trimmed of the
// separators " -._"; false for a name that gives no note or an empty prefix.
bool autoSetNote(std::string const& name, int& note, std::string& prefix);

// The groups, larger first, equal sizes in the order of their case-blind prefix;
// empty when no sample name ends in a note.
std::vector<AutoSetGroup> autoSetGroups(Project const& project);

// One keygroup per entry in note order, each with one layer of its sample
// rooted at its note; neighbours meet without gap or overlap over 0 to 127.
std::vector<Keygroup> autoSetKeygroups(AutoSetGroup const& group);

}  // namespace orvl
