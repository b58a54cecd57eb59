#pragma once
// The paths of a project file's companions.

#include <string>

namespace orvl {

// Beside P: the folder "<stem of P>_[AutoSave]".
std::string autoSaveFolder(std::string const& projectFile);
// The auto-saved copy of P: in that folder, under P's file name.
std::string autoSaveFile(std::string const& projectFile);
// Beside P: "<stem of P> (AutoSave <stamp>)", or with " <n>" after the
// stamp for n > 1: where an older auto-save is kept once this run's own
// auto-save needs the folder. No program takes it for P's auto-save, so
// the browsers list it and its project loads like any other. The stem is cut
// (at a character) so that the name stays within 255 bytes.
std::string keptAutoSaveFolder(std::string const& projectFile, std::string const& stamp, int n);
// Beside P: "[Previews]/<file name of P>.wav".
std::string projectPreviewPath(std::string const& projectFile);

}  // namespace orvl
