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

constexpr char const* kNoCard = "/media";

bool isOctal(char c) {
    return c >= '0' && c <= '7';
}

std::string settingsFile(char const* name) {
    return internalRoot() + "/Orvelin/" + name;
}

char const* keyOf(HomeKind kind) {
    return kind == HomeKind::Projects ? "projects" : "samples";
}

std::string homeLine(HomeKind kind, Home const& home) {
    if (!home.isSet)
        return {};
    return std::string(keyOf(kind)) + "=" + (home.onCard ? "sd:" : "int:") + home.relPath + "\n";
}

bool isRegularFile(std::string const& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

}  // namespace

std::string internalRoot() {
    char const* v = std::getenv("ORVL_INTERNAL");
    return v ? v : "/data/UserContent";
}

std::string decodeMountEscapes(std::string const& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) && isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            int const v = (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            if (v <= 255) {
                out += static_cast<char>(v);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

std::string mediaMountIn(std::string const& mountsFile) {
    std::FILE* f = std::fopen(mountsFile.c_str(), "r");
    if (!f)
        return {};
    std::string found;
    std::string line;
    for (int c;;) {
        c = std::fgetc(f);
        if (c != '\n' && c != EOF) {
            line += static_cast<char>(c);
            continue;
        }
        // Device and mount point, the first two fields of the record.
        char device[512], mount[512];
        if (std::sscanf(line.c_str(), "%511s %511s", device, mount) == 2) {
            std::string const point = decodeMountEscapes(mount);
            if (point.compare(0, 7, "/media/") == 0) {
                found = point;
                break;
            }
        }
        line.clear();
        if (c == EOF)
            break;
    }
    std::fclose(f);
    return found;
}

std::string externalRoot() {
    if (char const* v = std::getenv("ORVL_EXTERNAL"))
        return v;
    std::string const mount = mediaMountIn("/proc/mounts");
    return mount.empty() ? kNoCard : mount;
}

bool cardMissingFor(std::string const& path) {
    std::string const root = externalRoot();
    if (root.empty() || (path != root && path.compare(0, root.size() + 1, root + "/") != 0))
        return false;
    if (root == kNoCard)
        return true;
    std::error_code ec;
    return !fs::is_directory(root, ec);
}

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
    Home const stored = loadHome(other);
    std::error_code ec;
    fs::create_directories(settingsDir(), ec);
    std::string const text = homeLine(kind, home) + homeLine(other, stored);
    return writeFileSafely(homeFoldersPath(), text.data(), text.size());
}

Home homeFromPath(std::string const& absolutePath) {
    for (bool const onCard : {true, false}) {
        std::string const root = onCard ? externalRoot() : internalRoot();
        if (absolutePath == root)
            return Home{true, onCard, {}};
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
    if (home.onCard && externalRoot() == kNoCard)
        return {};
    std::error_code ec;
    return fs::is_directory(full, ec) ? full : std::string();
}

std::string startDir(std::string const& remembered, HomeKind kind) {
    if (!remembered.empty())
        return remembered;
    std::string home = homePath(loadHome(kind));
    return home.empty() ? internalRoot() : home;
}

}  // namespace orvl::storage

namespace orvl {

std::string homeText(storage::Home const& home) {
    if (!home.isSet)
        return "Default";
    std::string text = home.onCard ? "External" : "Internal";
    if (!home.relPath.empty())
        text += "/" + home.relPath;
    return text;
}

}  // namespace orvl
