/*
 * Builds the paths of the program's folders and settings files from the two storage roots, and
 * keeps one home folder for projects and one for samples in a small text file. A home is stored as
 * a choice of root plus a relative path, not as an absolute path. homeFromPath makes one from an
 * absolute folder, saveHome and loadHome carry it through the file, and homePath turns it back
 * into a folder that exists now.
 */
#include "settings/Storage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "files/SafeWrite.h"

namespace orvl::storage {

namespace fs = std::filesystem;

namespace {

std::string settingsFile(char const* name) {
    return internalRoot() + "/Orvelin/" + name;
}

char const* keyOf(HomeKind kind) {
    return kind == HomeKind::Projects ? "projects" : "samples";
}

// An unset home yields no line, which loadHome reads back as unset. A samples home on the card
// with relPath "Kits/A" gives "samples=sd:Kits/A"; the card root itself gives "samples=sd:".
std::string homeLine(HomeKind kind, Home const& home) {
    if (!home.isSet)
        return {};
    return std::string(keyOf(kind)) + "=" + (home.onCard ? "sd:" : "int:") + home.relPath + "\n";
}

// The error_code overload turns a failed lookup into false instead of an exception.
bool isRegularFile(std::string const& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::string projectsDir(bool onCard) {
    return onCard ? externalRoot() + "/MPC-Sample/Projects" : internalRoot() + "/Projects/User";
}

std::string cardDataDir() {
    return externalRoot() + "/Orvelin";
}

std::string settingsDir() {
    return internalRoot() + "/Orvelin";
}

std::string userTemplateDir() {
    return internalRoot() + "/Orvelin/Templates/Default";
}

std::string userTemplatePath() {
    return userTemplateDir() + "/Default.xpj";
}

// The suffix is added to the whole file name: "/p/Song.xpj" looks for
// "/p/[Previews]/Song.xpj.wav", not "Song.wav".
std::string findProjectPreview(std::string const& projectFile) {
    fs::path const project(projectFile);
    std::string candidate = (project.parent_path() / "[Previews]" / project.filename()).string() + ".wav";
    if (isRegularFile(candidate))
        return candidate;
    candidate.replace(candidate.size() - 4, 4, ".WAV");
    return isRegularFile(candidate) ? candidate : std::string();
}

std::vector<std::string> systemFolders() {
    std::vector<std::string> folders{settingsDir(), externalRoot() + "/autorun"};
    char const* cardDir = std::getenv("ORVL_CARD_DIR");
    // An empty variable counts as unset, so no empty path enters the list.
    if (cardDir && *cardDir)
        folders.emplace_back(cardDir);
    return folders;
}

std::string metronomePath() { return settingsFile("metronome.txt"); }
std::string midiConfigPath() { return settingsFile("midi-config.txt"); }
std::string pixelFontPath() { return settingsFile("pixel-font.txt"); }
std::string trackMutePath() { return settingsFile("track-mute.txt"); }
std::string mixdownPath() { return settingsFile("mixdown.txt"); }
std::string audioCoresPath() { return settingsFile("audio-cores.txt"); }
std::string inputThruPath() { return settingsFile("input-thru.txt"); }
std::string takeoverPath() { return settingsFile("knob-takeover.txt"); }
std::string swingAlgorithmPath() { return settingsFile("swing-algorithm.txt"); }
std::string browserPath() { return settingsFile("file-browser.txt"); }
std::string usbRemotePath() { return settingsFile("usb-remote.txt"); }
std::string padColorsPath() { return settingsFile("pad-colors.txt"); }
std::string autoSavePath() { return settingsFile("auto-save.txt"); }
std::string sampleEditPath() { return settingsFile("sample-edit.txt"); }
std::string timeSigScopePath() { return settingsFile("timesig-scope.txt"); }
std::string textInputPath() { return settingsFile("text-input.txt"); }
std::string flexBeatPath() { return settingsFile("flex-beat.txt"); }
std::string sampleRecordPath() { return settingsFile("sample-record.txt"); }
std::string homeFoldersPath() { return settingsFile("home-folders.txt"); }
std::string saveLeftoversPath() { return settingsFile("save-leftovers.json"); }

// A missing file, or one without a usable line for the kind, gives an unset home. If the kind
// appears twice, the last usable line wins.
Home loadHome(HomeKind kind) {
    Home home;
    std::FILE* f = std::fopen(homeFoldersPath().c_str(), "r");
    if (!f)
        return home;
    std::string const prefix = std::string(keyOf(kind)) + "=";
    char buffer[2048];
    while (std::fgets(buffer, sizeof buffer, f)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string const value = line.substr(prefix.size());
        // "sd:" alone passes and leaves relPath empty, which means the card root. A value with
        // neither mark changes nothing.
        if (value.size() > 2 && value.compare(0, 3, "sd:") == 0)
            home = Home{true, true, value.substr(3)};
        else if (value.size() > 3 && value.compare(0, 4, "int:") == 0)
            home = Home{true, false, value.substr(4)};
    }
    std::fclose(f);
    return home;
}

bool saveHome(HomeKind kind, Home const& home) {
    HomeKind const other = kind == HomeKind::Projects ? HomeKind::Samples : HomeKind::Projects;
    // The file is replaced as a whole, so the other kind's home has to be read before the write or
    // it would be lost.
    Home const stored = loadHome(other);
    std::error_code ec;
    fs::create_directories(settingsDir(), ec);
    std::string const text = homeLine(kind, home) + homeLine(other, stored);
    return writeFileSafely(homeFoldersPath(), text.data(), text.size());
}

Home homeFromPath(std::string const& absolutePath) {
    // The card is tried first, so it wins if its root lies inside the internal root.
    for (bool const onCard : {true, false}) {
        std::string const root = onCard ? externalRoot() : internalRoot();
        if (absolutePath == root)
            return Home{true, onCard, {}};
        // The slash keeps a sibling out: with the root "/data", "/database/x" does not match,
        // while "/data/x" gives "x".
        std::string const prefix = root + "/";
        if (absolutePath.compare(0, prefix.size(), prefix) == 0)
            return Home{true, onCard, absolutePath.substr(prefix.size())};
    }
    return Home{};
}

std::string homePath(Home const& home) {
    if (!home.isSet)
        return {};
    std::string full = home.onCard ? externalRoot() : internalRoot();
    if (!home.relPath.empty())
        full += "/" + home.relPath;
    // Without a card externalRoot() equals kNoCardRoot, and no folder under that may be offered.
    if (home.onCard && externalRoot() == kNoCardRoot)
        return {};
    std::error_code ec;
    return fs::is_directory(full, ec) ? full : std::string();
}

std::string startDir(std::string const& remembered, HomeKind kind) {
    // A remembered folder is returned unchecked; only the home goes through homePath's test for
    // existence.
    if (!remembered.empty())
        return remembered;
    std::string home = homePath(loadHome(kind));
    return home.empty() ? internalRoot() : home;
}

}  // namespace orvl::storage

namespace orvl {

// Works from the stored values alone, so a home on an absent card still reads "External/Kits".
std::string homeText(storage::Home const& home) {
    if (!home.isSet)
        return "Default";
    std::string text = home.onCard ? "External" : "Internal";
    if (!home.relPath.empty())
        text += "/" + home.relPath;
    return text;
}

}  // namespace orvl
