#pragma once
// The card's start-up scripts: "autorun.json" lists them, and "autorun.check"
// beside it must hold the SHA-256 digest of the list, the listed scripts in
// order and a salt, or the unit starts its stock software at the next boot.

#include <cstddef>
#include <string>
#include <vector>

namespace orvl::autorun {

// Built in, not a setting: the unit's own start-up test of autorun.check
// computes the same digest before this program runs, and cannot read ours.
inline constexpr char kSalt[] = "orvelin:autorun-check:8c41f2e07b95d3";
static_assert(sizeof kSalt - 1 == 36);

// The largest start-up file read back whole.
inline constexpr std::size_t kMostBytes = 1 << 20;

// Every "path" string inside the "scripts" array, in order, escapes kept.
std::vector<std::string> scriptPaths(std::string const& json);
// The whole file, byte for byte; false when it cannot be opened or is over kMostBytes.
bool readAll(std::string const& path, std::string& text);
// SHA-256 as 64 lower-case hex digits.
std::string sha256Hex(std::string const& bytes);
// What folder's autorun.check must hold, with the file name (relative to the
// folder) taken to hold *content when content is given; empty when the list or
// a script is missing, empty, or a script path leaves the folder.
std::string expectedCheck(std::string const& folder, std::string const& name, std::string const* content);
// Whether folder's autorun.check holds; the reason when it does not.
bool checkOk(std::string const& folder, std::string* reason);
// Whether a listed path names the list itself, in any letter case (the card does not tell case apart).
bool namesList(std::string const& path);
// Whether sh -n accepts the file (nothing of it runs); what sh says is logged, as name's.
bool shellSyntaxOk(std::string const& file, std::string const& name);

}  // namespace orvl::autorun
