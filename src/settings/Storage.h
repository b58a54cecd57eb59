#pragma once
// Where files live: the fixed folders under the two storage roots
// (files/StorageRoots.h), the paths of the settings files and the two home
// folders of the browsers ("home-folders.txt").
//
// Every call reads the environment (and, for the card root, "/proc/mounts")
// again. The root and path functions may be called from any thread.

#include <string>
#include <vector>

#include "files/StorageRoots.h"

namespace orvl::storage {

std::string projectsDir(bool onCard);
std::string cardDataDir();       // the program's own folder on the card
std::string settingsDir();       // internal root + "/Orvelin"
std::string userTemplateDir();
std::string userTemplatePath();
// The rendered preview of a project ("[Previews]/<file name>.wav", or ".WAV"
// as the maker's software writes it); empty when it has none.
std::string findProjectPreview(std::string const& projectFile);

// The folders the browsers hide besides the bookkeeping names: the settings
// folder, the card's "autorun" folder and ORVL_CARD_DIR when it is set.
std::vector<std::string> systemFolders();

// Settings files, each internal root + "/Orvelin/" + its name.
std::string metronomePath();
std::string midiConfigPath();
std::string pixelFontPath();
std::string trackMutePath();
std::string mixdownPath();
std::string audioCoresPath();
std::string inputThruPath();
std::string takeoverPath();
std::string swingAlgorithmPath();
std::string browserPath();
std::string usbRemotePath();
std::string padColorsPath();
std::string autoSavePath();
std::string sampleEditPath();
std::string timeSigScopePath();
// The four without a path function of their own elsewhere.
std::string textInputPath();
std::string flexBeatPath();
std::string sampleRecordPath();
std::string homeFoldersPath();
// The record of what saves cut off by the card's going left on it.
std::string saveLeftoversPath();

enum class HomeKind { Projects = 0, Samples = 1 };

struct Home {
    bool isSet = false;   // false: "Default", no home
    bool onCard = false;  // under the card root, else under the internal root
    std::string relPath;  // relative to the root, no leading slash; empty for the root

    bool operator==(Home const&) const = default;
};

Home loadHome(HomeKind kind);
// Rewrites "home-folders.txt" with this home and the other kind's stored one.
bool saveHome(HomeKind kind, Home const& home);
// The home naming an absolute folder; unset when it lies under neither root.
Home homeFromPath(std::string const& absolutePath);
// The absolute folder, or empty when the home is unset, the card is absent or
// the folder is gone.
std::string homePath(Home const& home);

// The start folder of a save screen: the remembered folder when there is one,
// else the home of `kind`, else the internal root. The program save screen
// starts at the samples home, the sequence save screen at the projects home.
std::string startDir(std::string const& remembered, HomeKind kind);

}  // namespace orvl::storage

namespace orvl {

// "Default", or "Internal"/"External" followed by "/" and the relative path.
std::string homeText(storage::Home const& home);

}  // namespace orvl
