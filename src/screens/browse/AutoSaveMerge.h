#pragma once
// Putting an auto-saved version of a project in place of the saved one, as
// one transaction: every file of the auto-save folder is first copied beside
// its target under a temporary name and synced; then the samples are renamed
// into place, the card is flushed, and only then the project file; old files
// wait under a second temporary name until all are placed. Any failure puts
// the project's folder back as it was and keeps the auto-save folder.
// Runs on a disk-job thread.

#include <atomic>
#include <functional>
#include <string>
#include <system_error>

namespace orvl {

// Called before each file operation of the merge (a folder made, a copy, a
// sync, a rename); an error it sets makes that operation fail. For tests.
using MergeFault = std::function<void(std::error_code&)>;

// Merges `autoSaveFolder` into the folder of `projectFile` (each path inside
// maps to the same relative path there). True on success, with the auto-save
// folder removed; otherwise `error` holds the system's reason, or "no SD card"
// when the project's folder lies on a card that is away.
bool mergeAutoSave(std::string const& projectFile, std::string const& autoSaveFolder, std::atomic<float>& progress,
                   std::string& error, MergeFault const& fault = {});

}  // namespace orvl
