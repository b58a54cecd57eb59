#include "files/ProjectPaths.h"

#include <filesystem>

namespace orvl {

namespace fs = std::filesystem;

std::string autoSaveFolder(std::string const& projectFile) {
    fs::path const p(projectFile);
    return (p.parent_path() / (p.stem().string() + "_[AutoSave]")).string();
}

std::string autoSaveFile(std::string const& projectFile) {
    return (fs::path(autoSaveFolder(projectFile)) / fs::path(projectFile).filename()).string();
}

std::string projectPreviewPath(std::string const& projectFile) {
    fs::path const p(projectFile);
    return (p.parent_path() / "[Previews]" / (p.filename().string() + ".wav")).string();
}

}  // namespace orvl
