// The App's progression list (the built-ins, then the card's files) and
// saving a progression made by the convert screen. UI thread.

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/App.h"
#include "files/ProgressionFile.h"
#include "files/SafeWrite.h"
#include "platform/Log.h"

namespace orvl {

namespace fs = std::filesystem;

namespace {

constexpr char const* kConvertTitle = "CONVERT TO PROGRESSION";

void writeProgressionFile(App& app, PPProgression const& p, std::string const& folder, std::string const& file) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::string const text = ppProgressionFile(p);
    if (!writeFileSafely(file, text.data(), text.size())) {
        app.showMessage(kConvertTitle, "Convert failed.");
        return;
    }
    app.loadProgressions();
    app.notify("Progression", "Saved " + p.name + ".", 1500);
}

}  // namespace

void App::loadProgressions() {
    progressions = ppBuiltinProgressions();
    std::string const folder = progressionFolder();
    if (!folder.empty()) {
        std::size_t const found = addCardProgressions(folder, progressions);
        logLine("pad perform: %zu progressions (%zu from %s)", progressions.size(), found,
                folder.c_str());
    }
    progressionMapCount = -1;
}

void App::writeProgression(PPProgression const& progression) {
    std::string const& name = progression.name;
    if (name.find_first_not_of(' ') == std::string::npos) {
        showMessage(kConvertTitle, "Convert failed: no name.");
        return;
    }
    std::string const folder = progressionFolder();
    if (folder.empty()) {
        showMessage(kConvertTitle, "Convert failed: no SD card.");
        return;
    }
    // The file name is made safe: the name must not lead out of the folder.
    std::string file = (fs::path(folder) / progressionFileName(name)).string();
    for (PPProgression const& p : progressions)
        if (p.fromCard && p.name == name && !p.path.empty())
            file = p.path;
    std::error_code ec;
    fs::file_type const type = fs::status(file, ec).type();
    bool const fileThere = type != fs::file_type::not_found && type != fs::file_type::none;
    bool const named = std::any_of(progressions.begin(), progressions.end(),
                                   [&](PPProgression const& p) { return p.name == name; });
    if (fileThere || named) {
        openOverlay(makeConfirm(kConvertTitle, "Replace " + name + "?", "DO IT"),
                    [progression, folder, file](OverlayModel const&, App& app) {
                        writeProgressionFile(app, progression, folder, file);
                    });
        return;
    }
    writeProgressionFile(*this, progression, folder, file);
}

}  // namespace orvl
