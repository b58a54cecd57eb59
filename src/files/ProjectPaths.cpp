/*
 * Derives the companion paths from the text of the project path alone: nothing here touches the
 * disk, so a returned path need not exist.
 */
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

std::string keptAutoSaveFolder(std::string const& projectFile, std::string const& stamp, int n) {
    fs::path const p(projectFile);
    std::string tail = " (AutoSave ";
    tail.append(stamp);
    if (n > 1)
        tail.append(" ").append(std::to_string(n));
    tail.append(")");
    constexpr std::size_t kLongestName = 255;
    std::string stem = p.stem().string();
    if (stem.size() + tail.size() > kLongestName) {
        // Bytes left for the stem: a 30-byte tail leaves 225. The stem is longer than that here,
        // so stem[cut], the first byte dropped, exists; while it is a UTF-8 continuation byte
        // (10xxxxxx) the cut moves back, and the split character goes as a whole.
        std::size_t cut = tail.size() < kLongestName ? kLongestName - tail.size() : 0;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a UTF-8 character
        stem.resize(cut);
    }
    return (p.parent_path() / (stem + tail)).string();
}

std::string projectPreviewPath(std::string const& projectFile) {
    fs::path const p(projectFile);
    return (p.parent_path() / "[Previews]" / (p.filename().string() + ".wav")).string();
}

}  // namespace orvl
