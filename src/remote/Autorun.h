#pragma once
// The card's start-up scripts: "autorun.json" lists them, and "autorun.check"
// beside it must hold the SHA-256 digest of the list, the listed scripts in
// order and a salt, or the unit starts its stock software at the next boot.

#include <cstddef>
#include <string>
#include <utility>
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

// What a folder's start-up files held when its check held: autorun.json, then
// each script it lists in its order, by SHA-256.
struct Held {
    std::vector<std::pair<std::string, std::string>> files;  // the name as listed, the digest
};
// Whether folder's check holds; when it does, held gets what it vouches for.
bool holds(std::string const& folder, Held& held);
// Why folder's start-up files would not start the program, the file at fault
// named: autorun.json or a script it lists missing, empty, unreadable, outside
// the folder or failing sh -n, autorun.check missing, or else (measured against
// `checked`, what the check last held, when known) the first file changed since.
// Empty when the check holds.
std::string fault(std::string const& folder, Held const* checked);
// What keeps a script the list names from starting, as it lies in folder now;
// empty when nothing does. `sending`: the list is on its way in, so a missing
// script is one to send first.
std::string scriptFault(std::string const& folder, std::string const& path, bool sending);
// Whether a listed path names the list itself, in any letter case (the card does not tell case apart).
bool namesList(std::string const& path);
// Whether sh -n accepts the file (nothing of it runs); what sh says is logged, as name's.
bool shellSyntaxOk(std::string const& file, std::string const& name);

}  // namespace orvl::autorun
