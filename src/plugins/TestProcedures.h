#pragma once
// What the test child runs on one plug-in file; each returns the report text.

#include <string>

#include "plugins/FxCatalog.h"

namespace orvl {

// Loads the file and plays test audio through each of its plug-ins as the
// kind asks (AnyKind: each plug-in's own kind, with a "KIND" line):
// "OK id", "BAD id reason" or a "FILE reason" line for the file as a whole.
std::string testFile(std::string const& file, FxCatalog::Kind kind);

// The procedure a test child runs for each kind.
std::string runTestProcedure(std::string const& file, FxCatalog::Kind kind);

// One "PRESET" line per preset the file's preset-discovery factory reports.
std::string listPresets(std::string const& file);

// Opens and draws every plug-in's own screen page: "OK id" or "BAD id reason".
std::string testPages(std::string const& file);

// Loads, runs and unloads the file twice; "UNLOAD OK" when it got through.
std::string testUnload(std::string const& file);

// A text for one field of a report line: TAB, newline and carriage return as spaces.
std::string reportField(std::string text);

}  // namespace orvl
