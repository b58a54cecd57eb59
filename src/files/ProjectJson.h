#pragma once
// The program's own project document: a complete image of a project as one
// JSON object, stored under "orvlProject" inside the .xpj files the program
// saves and on its own in .orvl files. Objects print with their keys in byte
// order, so one project always gives one text.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "model/Project.h"

namespace orvl {

// The product and version written under "writer".
inline constexpr char kDocumentWriter[] = "Orvelin 1.0 Beta 2";

// The stored text: projectDocument printed compactly.
std::string projectToJsonText(Project const& project);
// The same text appended to `out`, which `spill` (when set) may take away
// piece by piece as it grows.
void writeProjectJsonText(Project const& project, std::string& out, std::function<void(std::string&)> spill);
// projectToJson with every non-finite number made 0.0 and the "writer" key.
nlohmann::json projectDocument(Project const& project);
// The root object with every key but "writer"; numbers as the model holds
// them, a number that is not finite as null (as the library prints it).
nlohmann::json projectToJson(Project const& project);
// The document's text; `compare` leaves out "writer" and prints non-finite
// numbers as null instead of 0.0 (projectToCompareText also sets the compare
// flag, which turns track events into their numbers).
std::string projectText(Project const& project, bool compare);
// Replaces every floating number that is not finite by 0.0.
void zeroNonFinite(nlohmann::json& value);

// Compact printing of the program's documents: keys in byte order, UTF-8 as
// it is, invalid UTF-8 replaced by U+FFFD.
std::string dumpCompact(nlohmann::json const& value);

// Parse and read a document into `target`. On failure the result is false,
// `*error` (when not null) says why ("json: ..." for text that does not
// parse, "damaged project data: ..." for a document that does not read) and
// `target` is untouched.
bool projectFromJsonText(std::string const& text, Project& target, std::string* error);
// `*mainCompGiven` (when given) tells whether the document has a "mainComp".
bool projectFromJsonRange(char const* first, char const* last, Project& target, std::string* error,
                          bool* mainCompGiven = nullptr);

// Rebuilds `target` from a parsed document: a new project filled with what the
// document holds. Throws a std::exception that says what is wrong on bad
// data, and then leaves `target` untouched.
void projectFromJson(nlohmann::json const& root, Project& target);

}  // namespace orvl
