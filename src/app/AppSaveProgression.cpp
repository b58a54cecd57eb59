// The App's progression list (the built-ins, then the card's files) and
// saving a progression made by the convert screen. UI thread.

#include "app/App.h"
#include "files/ProgressionFile.h"

namespace orvl {

namespace {

constexpr char const* kConvertTitle = "CONVERT TO PROGRESSION";

void writeProgressionFile(App& app, PPProgression const& p, std::string const& folder, std::string const& file) {
    if (!saveProgressionFile(p, folder, file)) {
        app.showMessage(kConvertTitle, "Convert failed.");
        return;
    }
    app.files.loadProgressions();
    app.notify("Progression", "Saved " + p.name + ".", 1500);
}

}  // namespace

void AppFiles::loadProgressions() {
    progressions = allProgressions(progressionFolder());
    progressionMapCount = -1;
}

void AppFiles::writeProgression(PPProgression const& progression) {
    std::string const& name = progression.name;
    if (name.find_first_not_of(' ') == std::string::npos) {
        app_.showMessage(kConvertTitle, "Convert failed: no name.");
        return;
    }
    std::string const folder = progressionFolder();
    if (folder.empty()) {
        app_.showMessage(kConvertTitle, "Convert failed: no SD card.");
        return;
    }
    ProgressionTarget const target = progressionTarget(folder, name, progressions);
    if (target.replaces) {
        app_.stack.openOverlay(makeConfirm(kConvertTitle, "Replace " + name + "?", "DO IT"),
                         [progression, folder, file = target.file](OverlayModel const&, App& app) {
                             writeProgressionFile(app, progression, folder, file);
                         });
        return;
    }
    writeProgressionFile(app_, progression, folder, target.file);
}

}  // namespace orvl
