#pragma once
// The paths of a project file's companions.

#include <string>

namespace orvl {

// Beside P: the folder "<stem of P>_[AutoSave]".
std::string autoSaveFolder(std::string const& projectFile);
// The auto-saved copy of P: in that folder, under P's file name.
std::string autoSaveFile(std::string const& projectFile);
// Beside P: "[Previews]/<file name of P>.wav".
std::string projectPreviewPath(std::string const& projectFile);

}  // namespace orvl
