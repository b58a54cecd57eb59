/*
 * Keeps a flat list of presets and derives from it the rows of one level at a time: either the
 * inside of one folder, or the folders followed by the presets that have none. A refresh fills the
 * list, rebuilds the rows and places the focus; moving the focus may switch folder and rebuild the
 * rows again. The list of presets and the list of their folders run in parallel, so both must grow
 * and shrink together. Rows hold indexes into them and go stale when the list is refilled.
 */
#include "screens/mixer/PresetNav.h"

#include <algorithm>
#include <filesystem>

#include "screens/browse/SampleSelectNav.h"

namespace orvl {

PresetNav::PresetNav(FxPlugin const* p, std::vector<std::string> r) : plugin(p), roots(std::move(r)) {}

// Scrolls just far enough to keep the focus among the kRows visible rows: with top 0 and focus 9,
// top becomes 4 and rows 4 to 9 show. The last clamp pulls top back when the list has become
// shorter, and to 0 when all rows fit.
void PresetNav::follow() {
    int const count = static_cast<int>(rows.size());
    if (focus < top)
        top = focus;
    else if (focus > top + kRows - 1)
        top = focus - (kRows - 1);
    top = std::clamp(top, 0, std::max(0, count - kRows));
}

void PresetNav::refresh(std::string const& key) {
    presets.clear();
    presetFolder.clear();
    if (plugin) {
        for (std::size_t i = 0; i < plugin->presets.size(); ++i) {
            FxPlugin::OwnPreset const& own = plugin->presets[i];
            presets.push_back({std::string(), own.name, static_cast<std::int32_t>(i)});
            presetFolder.push_back(own.location.empty()
                                       ? std::string()
                                       : std::filesystem::path(own.location).parent_path().filename().string());
        }
        // A single folder level is never shown.
        if (folders().size() < 2)
            std::fill(presetFolder.begin(), presetFolder.end(), std::string());
        for (presets::Preset& p : presets::list(roots, presets::identityOf(*plugin))) {
            presets.push_back(std::move(p));
            presetFolder.emplace_back();
        }
    }
    // The plug-in's own presets have an empty path, so an empty key would match the first of them;
    // it is kept out here and leaves the focus where it was, within the new row count.
    if (!key.empty()) {
        for (std::size_t i = 0; i < presets.size(); ++i) {
            if (presets[i].path != key)
                continue;
            folder = presetFolder[i];
            build();
            for (std::size_t r = 0; r < rows.size(); ++r)
                if (rows[r].presetIndex == static_cast<int>(i))
                    focus = static_cast<int>(r);
            follow();
            return;
        }
    }
    build();
    focus = std::clamp(focus, 0, std::max(0, static_cast<int>(rows.size()) - 1));
    follow();
}

// Rebuilds the rows for the current folder but leaves focus and top alone, so the caller has to
// set both afterwards. If no preset belongs to the folder any more, it falls back to the top
// level.
void PresetNav::build() {
    rows.clear();
    if (!folder.empty()) {
        for (std::size_t i = 0; i < presets.size(); ++i)
            if (presetFolder[i] == folder)
                rows.push_back({false, std::string(), static_cast<int>(i)});
        if (!rows.empty())
            return;
        folder.clear();  // the folder has gone
    }
    for (std::string const& name : folders())
        rows.push_back({true, name, -1});
    for (std::size_t i = 0; i < presets.size(); ++i)
        if (presetFolder[i].empty())
            rows.push_back({false, std::string(), static_cast<int>(i)});
}

std::vector<std::string> PresetNav::folders() const {
    std::vector<std::string> names;
    for (std::string const& f : presetFolder)
        if (!f.empty() && std::find(names.begin(), names.end(), f) == names.end())
            names.push_back(f);
    std::stable_sort(names.begin(), names.end(), [](std::string const& a, std::string const& b) {
        return browseLess(SampleEntry{a, a, true}, SampleEntry{b, b, true});
    });
    return names;
}

void PresetNav::moveAcross(int delta) {
    int const count = static_cast<int>(rows.size());
    // Only a step past either end leaves the folder; the size of the step doesn't carry over. At
    // the first or last folder there is no neighbour, and the focus is clamped to the end row
    // below.
    if (!folder.empty() && delta != 0 && (focus + delta < 0 || focus + delta > count - 1)) {
        std::vector<std::string> const names = folders();
        auto const at = std::find(names.begin(), names.end(), folder);
        if (at != names.end()) {
            auto const index = at - names.begin();
            auto const next = index + (delta > 0 ? 1 : -1);
            if (next >= 0 && next < static_cast<long>(names.size())) {
                folder = names[static_cast<std::size_t>(next)];
                build();
                int const n = static_cast<int>(rows.size());
                // Going forward lands on the first row, going back on the last. Back into a folder
                // of 8 presets gives focus 7 and top 2, so its last six rows show.
                focus = delta > 0 ? 0 : std::max(0, n - 1);
                top = delta > 0 ? 0 : std::max(0, n - kRows);
                return;
            }
        }
    }
    focus = std::clamp(focus + delta, 0, std::max(0, count - 1));
    follow();
}

// Null on a folder row or an empty list. The pointer goes into presets and is valid only until the
// next refresh.
presets::Preset const* PresetNav::focused() const {
    if (focus < 0 || focus >= static_cast<int>(rows.size()) || rows[static_cast<std::size_t>(focus)].isFolder)
        return nullptr;
    int const i = rows[static_cast<std::size_t>(focus)].presetIndex;
    return i >= 0 && i < static_cast<int>(presets.size()) ? &presets[static_cast<std::size_t>(i)] : nullptr;
}

std::string PresetNav::keyOf(presets::Preset const& preset) {
    return preset.ownIndex < 0 ? preset.path : "own:" + std::to_string(preset.ownIndex);
}

// Builds the same folder path as the first one readDirs gives for the first root, so that a file
// saved there is found by the next refresh. Empty without a plug-in or a root.
std::string PresetNav::savePath(std::string const& name) const {
    if (!plugin || roots.empty())
        return {};
    presets::Identity const id = presets::identityOf(*plugin);
    return roots.front() + (id.instrument ? "/Plugin Presets/Instruments/" : "/Plugin Presets/Insert Effects/") +
           presets::folderName(id) + "/" + name + ".xpl";
}

}  // namespace orvl
