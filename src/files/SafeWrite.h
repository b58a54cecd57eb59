#pragma once
// Files that replace existing ones are written under a temporary name in the
// same folder, flushed to disk and renamed over the target, so that a crash
// or power loss leaves either the old file or the new one.

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace orvl {

// The temporary path for a target: the path with the suffix appended, or a
// hashed name in the same folder when that would pass 255 bytes.
std::string tempPathFor(std::string const& path, std::string const& suffix);

// Writes the data through tempPathFor(path, ".part"); true when the target now
// holds exactly the data. On failure the target keeps its old content and no
// temporary file is left; a target on a card that is away is refused before
// anything is made (errno ENODEV).
bool writeFileSafely(std::string const& path, void const* data, unsigned long size);

// The temporary file of a streamed write to `target`, opened "wb"; null with
// errno ENODEV, and nothing made, when the target lies on a card that is away
// (the file would land under the bare mount point).
std::FILE* openTempFor(std::string const& temp, std::string const& target);
// When set, told of every temporary openTempFor opens on this thread (tests).
std::function<void(std::string const& temp)>& tempOpenedHook();

// Why a write to `path` failed, in the words a screen shows: "no SD card"
// while the path lies on a card that is away, else `otherwise`.
std::string writeFailureFor(std::string const& path, std::string const& otherwise);

// The tail of every streamed write into a temporary file: flush, sync, close
// and rename over the target. When `ok` is false (an earlier write failed) or
// any step fails, the temporary is removed and the result is false; the file
// is closed in every case.
bool finishFile(std::FILE* file, bool ok, std::string const& temp, std::string const& target);

// Flushes the file system that holds `folder` ("." when empty) to the card,
// so that files written there are stored before a file that names them.
void syncCard(std::string const& folder);
// When set, called by syncCard in place of the file-system sync (tests).
std::function<void(std::string const& folder)>& syncCardHook();

// The 64-bit FNV-1a hash the program uses for hashed names (start value
// 0x14650FB0739D0383, prime 0x100000001B3).
unsigned long long fnv1a64(void const* data, std::size_t size);
inline constexpr unsigned long long kFnv1a64Start = 0x14650FB0739D0383ull;
// The same hash continued from `h`, for data read in pieces.
unsigned long long fnv1a64(unsigned long long h, void const* data, std::size_t size);

}  // namespace orvl
