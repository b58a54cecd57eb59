/*
 * Turns a plug-in's identity into folder paths below each storage root and lists the preset files
 * lying directly in them. The folder name is built once and goes into two candidate paths a root;
 * the listing walks these in order, drops repeated paths and sorts at the end. Nothing is kept
 * between calls, so each listing reads the disk afresh.
 */
#include "screens/mixer/PresetFolders.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "screens/browse/SampleSelectNav.h"

namespace orvl::presets {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNotInNames = "\"*/:<>?\\|";

bool isPresetFile(std::string const& fileName) {
    std::size_t const dot = fileName.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;  // a name that begins with its only full stop has no extension
    std::string ext = fileName.substr(dot);
    // Folds only A to Z, so "Pad.XPL" passes as well as "Pad.xpl".
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext == ".xpl";
}

}  // namespace

// Maker "Foo" and name "A/B" give "Foo - MPC - AB": the characters in kNotInNames are dropped, not
// replaced. Without a maker the result starts at "MPC - ".
std::string folderName(Identity const& identity) {
    std::string const whole =
        (identity.manufacturer.empty() ? std::string() : identity.manufacturer + " - ") + "MPC - " + identity.name;
    std::string out;
    out.reserve(whole.size());
    for (char c : whole)
        if (kNotInNames.find(c) == std::string_view::npos)
            out.push_back(c);
    return out;
}

std::vector<std::string> readDirs(std::vector<std::string> const& roots, Identity const& identity) {
    std::string const name = folderName(identity);
    std::vector<std::string> dirs;
    for (std::string const& root : roots) {
        dirs.push_back(root + (identity.instrument ? "/Plugin Presets/Instruments/" : "/Plugin Presets/Insert Effects/") +
                       name);
        dirs.push_back(root + "/Synths/" + name + "/Presets");
    }
    return dirs;
}

std::vector<Preset> list(std::vector<std::string> const& roots, Identity const& identity) {
    std::vector<Preset> out;
    for (std::string const& dir : readDirs(roots, identity)) {
        std::error_code ec;
        // A folder that can't be opened sets ec, which skips the loop and goes on to the next
        // folder instead of throwing.
        fs::directory_iterator it(dir, ec), end;
        // A read error part way through ends this folder's listing with what it gave.
        for (; !ec && it != end; it.increment(ec)) {
            std::string const fileName = it->path().filename().string();
            std::error_code typeError;
            if (!isPresetFile(fileName) || !it->is_regular_file(typeError))
                continue;
            std::string const path = dir + "/" + fileName;
            // A root given twice would otherwise list its files twice. Equal file names in
            // different folders have different paths, so both stay.
            if (std::any_of(out.begin(), out.end(), [&](Preset const& p) { return p.path == path; }))
                continue;
            out.push_back({path, fileName.substr(0, fileName.rfind('.')), -1});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](Preset const& a, Preset const& b) {
        return browseLess(SampleEntry{a.name, a.path, false}, SampleEntry{b.name, b.path, false});
    });
    return out;
}

}  // namespace orvl::presets
