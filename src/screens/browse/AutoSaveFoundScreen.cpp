/*
 * Offers the choices for a project with an auto-save and carries out the one taken. Every choice
 * but CANCEL ends in a project load pushed over the screen that the question covered. Merge and
 * delete finish in callbacks, which hold the host and a copy of the path instead of this screen.
 * They look the question up again on top of the stack before they close it and load.
 */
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
    host.pushScreen(std::make_unique<ProjectLoadScreenA>(host, host, host, back, projectFile, bytes));
    host.setEditing(false);
}

void closeRecoveryAndLoad(ScreenHost& host, std::string const& projectFile) {
    auto* top = dynamic_cast<AutoSaveFoundScreenA*>(host.topScreen());
    // A callback may arrive when another screen, or the question for another project, is on top;
    // then nothing is closed or loaded.
    if (!top || top->projectFile() != projectFile)
        return;
    IScreen& back = top->back();
    std::string const path = projectFile;  // the caller's string may live in the screen
    host.popScreen();
    loadProjectOver(host, back, path);
}

void AutoSaveFoundScreenA::softKey(int key, bool shift) {
    if (shift) {
        if (key == 2)
            askDelete();
        return;
    }
    switch (key) {
    case 0:
        host_.popScreen();
        break;
    case 1: {  // IGNORE: the auto-save stays; this run's first auto-save moves it aside
        // Locals are taken first because the members may be gone once the screen is popped.
        ScreenHost& host = host_;
        IScreen& back = back_;
        std::string const path = projectFile_;
        host.popScreen();
        loadProjectOver(host, back, path);
        break;
    }
    case 2:
        merge();
        break;
    default:
        break;
    }
}

void AutoSaveFoundScreenA::merge() {
    // A running auto-save is still changing the folder that the merge would copy from.
    if (host_.autoSaveRunning()) {
        host_.showMessage("AUTO SAVE", kStillWriting);
        return;
    }
    std::string const file = projectFile_;
    std::string const folder = autoSaveFolder(file);
    host_.runDiskJob(
        "Merging the auto save",
        [file, folder, fault = mergeFault](std::atomic<float>& progress, std::string& error) {
            return mergeAutoSave(file, folder, progress, error, fault);
        },
        [file, &host = host_](bool ok, std::string const& error) {
            if (ok)
                closeRecoveryAndLoad(host, file);
            else
                host.showMessage("MERGE", failedText("Merge", error));
        });
}

void AutoSaveFoundScreenA::askDelete() {
    if (host_.autoSaveRunning()) {
        host_.showMessage("AUTO SAVE", kStillWriting);
        return;
    }
    OverlayModel m = makeConfirm("DELETE", "Delete the auto-saved changes?", "DO IT");
    m.fields.front().key.assign(1, 'l');  // the note row
    std::string const file = projectFile_;
    host_.openOverlay(std::move(m), [file, &host = host_](OverlayModel const&) {
        auto* top = dynamic_cast<AutoSaveFoundScreenA*>(host.topScreen());
        // Checked before the removal, so an answer that comes after the question has gone deletes
        // nothing.
        if (!top || top->projectFile() != file)
            return;
        std::error_code ec;
        std::filesystem::remove_all(autoSaveFolder(file), ec);  // a failure here does not stop the load
        closeRecoveryAndLoad(host, file);
    });
}

void AutoSaveFoundScreenA::draw(juce::Graphics& g, int w, int h, bool shift, bool editing) {
    // The covered screen is drawn first and without shift, so these labels and the dialog land on
    // top of it.
    back_.draw(g, w, h, false, editing);
    if (shift)
        drawSoftKeyLabels(g, w, "", "", "DELETE");
    else
        drawSoftKeyLabels(g, w, "CANCEL", "IGNORE", "MERGE");
    int const y = dlg::frame(g, "Auto Save", w, h);
    dlg::text(g, "This project has auto-saved changes.", y, 1000);
}

}  // namespace orvl
