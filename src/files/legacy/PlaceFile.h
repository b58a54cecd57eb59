#pragma once
// Placing a file that a saved program names into its folder: candidate names
// are tried in turn, a file already there with exactly the same bytes is
// reused, a different file is never overwritten, and the content goes in
// through a temporary file and a rename. Runs on a save's disk-job thread;
// two placements into one folder must not run at once (they share the
// temporary name).

#include <filesystem>
#include <functional>
#include <string>

namespace orvl {

// The temporary file of a placement, in the target folder.
inline constexpr char kPlaceTempName[] = ".orvl-place.part";
inline constexpr int kPlaceAttempts = 999;

// Returns the name (without `ext`) under which the content now lies in
// `dir`, or "" on failure. `nameFor(n)` is the candidate for attempt n (1, 2,
// ...); `skip` passes over a candidate without looking at the disk;
// `write(path, name)` writes the content to path; with `rewriteEach` it is
// called again for every candidate, else once. Names are compared folded, so
// an identical file found under another letter case is reused under its own.
std::string placeFile(std::filesystem::path const& dir, std::function<std::string(int)> const& nameFor,
                      std::string const& ext, std::function<bool(std::string const&)> const& skip,
                      std::function<bool(std::string const&, std::string const&)> const& write, bool rewriteEach);

// True when both files exist and hold the same bytes (two empty files do).
bool sameFileBytes(std::string const& a, std::string const& b);

}  // namespace orvl
