#pragma once
// Whether two projects are the same in everything the project document
// stores, without printing every note twice.

#include <string>

#include "model/Project.h"

namespace orvl {

// The project document with each track's notes and automation given by
// their numbers, without "writer", numbers as the model holds them.
std::string projectToCompareText(Project const& project);

// Notes and automation compared directly, the rest as compare texts.
bool sameProject(Project const& a, Project const& b);

}  // namespace orvl
