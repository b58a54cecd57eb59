// The App's progression list (the built-ins, then the card's files) and
// saving a progression made by the convert screen. UI thread.

#include "app/AppFiles.h"
#include "files/ProgressionFile.h"
#include "files/StorageRoots.h"
#include "screens/ScreenHost.h"
#include "ui/Overlay.h"

namespace orvl {

namespace {

constexpr char const* kConvertTitle = "CONVERT TO PROGRESSION";
constexpr char const* kNoCard = "Convert failed: no SD card.";

}  // namespace

// A failure leaves the list as it was. After a success the list is read again, so the next
// progressionTarget() call works from one that was loaded after the write.
void AppFiles::writeProgressionFile(PPProgression const& p, std::string const& folder, std::string const& file) {
    if (!saveProgressionFile(p, folder, file)) {
        l_.screens.showMessage(kConvertTitle, storage::cardMissingFor(file) ? kNoCard : "Convert failed.");
        return;
    }
    loadProgressions();
    l_.screens.notify("Progression", "Saved " + p.name + ".", 1500);
}

void AppFiles::loadProgressions() {
    progressions = allProgressions(progressionFolder());
    progressionMapCount = -1;
}

void AppFiles::writeProgression(PPProgression const& progression) {
    std::string const& name = progression.name;
    // True for an empty name as well as one made only of spaces, such as "  ".
    if (name.find_first_not_of(' ') == std::string::npos) {
        l_.screens.showMessage(kConvertTitle, "Convert failed: no name.");
        return;
    }
    std::string const folder = progressionFolder();
    if (folder.empty() || storage::cardMissingFor(folder)) {
        l_.screens.showMessage(kConvertTitle, kNoCard);
        return;
    }
    // The target gives the file to write and tells whether that would replace a progression; if
    // so, nothing is written before the question is confirmed.
    ProgressionTarget const target = progressionTarget(folder, name, progressions);
    if (target.replaces) {
        l_.screens.openOverlay(makeConfirm(kConvertTitle, "Replace " + name + "?", "DO IT"),
                               [this, progression, folder, file = target.file](OverlayModel const&) {
                                   // Runs after writeProgression() has returned, so progression,
                                   // folder and file are captured by value; a reference to the
                                   // caller's progression might no longer be valid.
                                   writeProgressionFile(progression, folder, file);
                               });
        return;
    }
    writeProgressionFile(progression, folder, target.file);
}

}  // namespace orvl
