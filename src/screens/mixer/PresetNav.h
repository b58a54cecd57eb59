#pragma once
// The model behind the effect preset screen: for one listed plug-in its own
// presets and the preset files found for it, an optional level of folders
// (the own presets' folders), the focus and the six visible rows, the key
// that names a preset across rebuilds and the path a new preset is saved to.
// UI thread; no drawing.

#include <string>
#include <vector>

#include "plugins/FxPlugin.h"
#include "screens/mixer/PresetFolders.h"

namespace orvl {

struct PresetNav {
    static constexpr int kRows = 6;

    struct Row {
        bool isFolder = false;
        std::string name;      // the folder's name; empty for a preset row
        int presetIndex = -1;  // into `presets`; -1 for a folder row
    };

    PresetNav() = default;
    PresetNav(FxPlugin const* plugin, std::vector<std::string> roots);

    // Lists again; a key naming a file opens its folder and focuses it.
    void refresh(std::string const& key);
    void build();
    std::vector<std::string> folders() const;
    // Moves the focus; at the ends of a folder into the neighbouring folder.
    void moveAcross(int delta);
    presets::Preset const* focused() const;
    static std::string keyOf(presets::Preset const& preset);
    // The path a preset saved under `name` gets: always on the internal storage (the first root).
    std::string savePath(std::string const& name) const;

    std::string saveName;
    FxPlugin const* plugin = nullptr;
    std::vector<std::string> roots;
    std::vector<presets::Preset> presets;
    std::vector<std::string> presetFolder;
    std::string folder;
    std::vector<Row> rows;
    int focus = 0;
    int top = 0;

private:
    void follow();
};

}  // namespace orvl
