// The power key's question and a shutdown that waits for a running save.
// Main thread, under the UI lock.

#include "app/App.h"
#include "platform/Power.h"

namespace orvl {

namespace {

void confirmShutdown(OverlayModel const&, App& app) {
    app.play.transportStop();
    if (app.screenUi.powerOffCancel) {
        // A save failed since the question was asked: the user reads that first.
        app.screenUi.powerOffCancel = false;
        return;
    }
    // No new auto-save starts from here on; one that runs is waited for.
    app.files.shuttingDown = true;
    if (app.files.saveInProgress()) {
        app.screenUi.powerOffPending = true;
        app.notify("Shutting down", "Finishing the save first.", 600000);
        return;
    }
    Power::requestShutdown();
}

}  // namespace

void App::onPowerButton() {
    Lock edit(locks_);
    if (screenUi.powerOffPending) {
        screenUi.powerOffPending = false;
        files.shuttingDown = false;
        notice_ = Notice{};
    }
    OverlayModel m;
    m.title = "SHUTDOWN";
    OverlayField msg;
    msg.key = "msg";
    msg.kind = OverlayField::Kind::info;
    msg.text = "Do you want to shut down?";
    m.fields.push_back(std::move(msg));
    m.softKeys = {"CANCEL", "", "SHUT DOWN"};
    m.setFocusFirst();
    stack.openOverlay(std::move(m), confirmShutdown);
}

}  // namespace orvl
