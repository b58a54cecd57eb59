#pragma once
// The .orvl project file: one gzip stream holding the line "ORVL", the line
// "1" and the project document as one line of JSON. An uncompressed file
// with the same content reads the same way.

#include <cstddef>
#include <string>

#include "model/Project.h"

namespace orvl {

// Content past this is refused on reading.
inline constexpr std::size_t kOrvlReadLimit = 536870912;  // 512 MiB

// Writes the file through a temporary name and a rename; an existing file
// stays as it was until the new one is complete. False with `*error` (when not
// null) "cannot open for write" or "gz write failed".
bool saveProject(std::string const& path, Project const& project, std::string* error);

// Reads the file into `target`; on failure `target` is untouched and `*error`
// (when not null) says why: "cannot open", "file too large", "damaged file",
// "bad magic", or the document reader's "json: ..." and "damaged project data: ...".
bool loadProject(std::string const& path, Project& target, std::string* error);

// The whole uncompressed content of a gzip file (or of an uncompressed file)
// into `text`, at most `limit` bytes; on failure `text` is empty.
bool readGzipText(char const* path, std::string& text, std::string* error, std::size_t limit = kOrvlReadLimit);

}  // namespace orvl
