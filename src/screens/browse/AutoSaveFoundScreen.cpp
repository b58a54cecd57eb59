#include "screens/browse/AutoSaveFoundScreen.h"

#include <filesystem>
#include <memory>
#include <utility>

#include <juce_graphics/juce_graphics.h>

#include "screens/DiskJob.h"
#include "screens/ScreenHost.h"
#include "screens/browse/LoadScreens.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"
#include "ui/Overlay.h"

namespace orvl {

void loadProjectOver(ScreenHost& host, IScreen& back, std::string const& projectFile) {
    auto const bytes = static_cast<unsigned long>(poolAudioBytes(host.pool()));
    host.pushScreen(std::make_unique<ProjectLoadScreenA>(back, projectFile, bytes));
    host.setEditing(false);
}

void closeRecoveryAndLoad(ScreenHost& host, std::string const& projectFile) {
    auto* top = dynamic_cast<AutoSaveFoundScreenA*>(host.topScreen());
    if (!top || top->projectFile() != projectFile)
        return;
    IScreen& back = top->back();
    std::string const path = projectFile;  // the caller's string may live in the screen
    host.popScreen();
    loadProjectOver(host, back, path);
}

void AutoSaveFoundScreenA::softKey(int key, bool shift, ScreenHost& host) {
    if (shift) {
        if (key == 2)
            askDelete(host);
        return;
    }
    switch (key) {
    case 0:
        host.popScreen();
        break;
    case 1: {  // IGNORE: the auto-save stays and is offered again next time
        IScreen& back = back_;
        std::string const path = projectFile_;
        host.popScreen();
        loadProjectOver(host, back, path);
        break;
    }
    case 2:
        merge(host);
        break;
    default:
        break;
    }
}

void AutoSaveFoundScreenA::merge(ScreenHost& host) {
    if (host.autoSaveRunning()) {
        host.showMessage("AUTO SAVE", kStillWriting);
        return;
    }
    std::string const file = projectFile_;
    std::string const folder = autoSaveFolder(file);
    host.runDiskJob(
        "Merging the auto save",
        [file, folder, fault = mergeFault](std::atomic<float>& progress, std::string& error) {
            return mergeAutoSave(file, folder, progress, error, fault);
        },
        [file](ScreenHost& done, bool ok, std::string const& error) {
            if (ok)
                closeRecoveryAndLoad(done, file);
            else
                done.showMessage("MERGE", failedText("Merge", error));
        });
}

void AutoSaveFoundScreenA::askDelete(ScreenHost& host) {
    if (host.autoSaveRunning()) {
        host.showMessage("AUTO SAVE", kStillWriting);
        return;
    }
    OverlayModel m = makeConfirm("DELETE", "Delete the auto-saved changes?", "DO IT");
    m.fields.front().key.assign(1, 'l');  // the note row
    std::string const file = projectFile_;
    host.openOverlay(std::move(m), [file](OverlayModel const&, ScreenHost& h) {
        auto* top = dynamic_cast<AutoSaveFoundScreenA*>(h.topScreen());
        if (!top || top->projectFile() != file)
            return;
        std::error_code ec;
        std::filesystem::remove_all(autoSaveFolder(file), ec);  // a failure here does not stop the load
        closeRecoveryAndLoad(h, file);
    });
}

void AutoSaveFoundScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    back_.draw(g, w, h, false, editing);
    if (shift)
        drawSoftKeyLabels(g, w, "", "", "DELETE");
    else
        drawSoftKeyLabels(g, w, "CANCEL", "IGNORE", "MERGE");
    int const y = dlg::frame(g, "Auto Save", w, h);
    dlg::text(g, "This project has auto-saved changes.", y, 1000);
}

}  // namespace orvl
