// The power key's question and a shutdown that waits for a running save.
// Main thread, under the UI lock.

#include "app/App.h"
#include "platform/Power.h"

namespace orvl {

namespace {

constexpr char const* kShutdownTitle = "SHUTDOWN";

void confirmShutdown(OverlayModel const&, App& app) {
    app.play.transportStop();
    if (app.ui.screenUi.powerOffCancel || app.failureUnshown()) {
        // A save failed since the question was asked: the user reads that
        // first, also when the answer comes again before its message was up.
        app.ui.screenUi.powerOffCancel = false;
        return;
    }
    // No new auto-save starts from here on; one that runs is waited for.
    app.document.shuttingDown = true;
    if (app.files.saveInProgress()) {
        app.ui.screenUi.powerOffPending = true;
        app.notify("Shutting down", "Finishing the save first.", 600000);
        return;
    }
    Power::requestShutdown();
}

}  // namespace

void App::onPowerButton() {
    Lock edit(locks_);
    if (ui.screenUi.powerOffPending) {
        ui.screenUi.powerOffPending = false;
        document.shuttingDown = false;
        notice_ = Notice{};
    }
    std::vector<OverlayField> lines;
    lines.push_back(infoRow("msg", "Do you want to shut down?"));
    stack.openOverlay(makeMessage(kShutdownTitle, std::move(lines), {"CANCEL", "", "SHUT DOWN"}), confirmShutdown);
}

bool App::shutdownAsked() const { return stack.overlay && stack.overlay->model.title == kShutdownTitle; }

}  // namespace orvl
