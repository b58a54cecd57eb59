/*
 * Shows a progress dialog while a piece of disk work runs as a ScreenJob. The constructor starts
 * the job, tick waits for its end, closes the screen and reports to the callback, and draw paints
 * the dialog over the screen behind.
 */
#include "screens/DiskJob.h"

#include <cctype>
#include <filesystem>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "settings/Storage.h"
#include "ui/Bands.h"
#include "ui/Dialog.h"

namespace orvl {

namespace fs = std::filesystem;

// "Save" with "Disk full." gives "Save failed: disk full."
std::string failedText(std::string const& what, std::string const& why) {
    if (why.empty())
        return what + " failed.";
    std::string reason = why;
    // tolower is undefined for negative values, hence the unsigned char cast.
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    if (reason.back() == '.')
        reason.pop_back();
    return what + " failed: " + reason + ".";
}

bool defaultTemplateExists() {
    std::error_code ec;
    // The error_code form doesn't throw; a failed check counts as no template.
    return fs::exists(storage::userTemplateDir() + "/Default.xpj", ec) && !ec;
}

DiskJobScreenA::DiskJobScreenA(NavHost& nav, IScreen* back, std::string title, Work work, Done done)
    : nav_(nav),
      back_(back), title_(std::move(title)), work_(std::move(work)), done_(std::move(done)) {
    job_.start("disk job", [this](ScreenJob& job, ScreenJob::Outcome& outcome) {
        // Empty work ends as a failure without a reason.
        outcome.ok = work_ ? work_(job.progress(), outcome.reason) : false;
    });
}

DiskJobScreenA::~DiskJobScreenA() = default;

void DiskJobScreenA::tick() {
    // Only the top screen may be popped: a job under another screen waits for it.
    if (!finished() || nav_.topScreen() != this)
        return;
    ScreenJob::Outcome const& outcome = job_.join();
    // Copied because done_ goes with the screen, yet the callback runs after the pop.
    Done const done = done_;
    bool const ok = outcome.ok;
    std::string const error =
        outcome.threw && outcome.reason.empty() ? std::string("It stopped with an error.") : outcome.reason;
    NavHost& nav = nav_;
    if (!ok)
        nav.markSaveFailed();
    nav.popScreen();  // destroys this screen
    if (done)
        done(ok, error);
}

void DiskJobScreenA::draw(juce::Graphics& g, int w, int h, bool, bool editing) {
    // back_ may be null; otherwise it must stay valid as long as this screen draws.
    if (back_)
        back_->draw(g, w, h, false, editing);
    drawSoftKeyLabels(g, w, "", "", "");
    int const y = dlg::frame(g, title_, w, h);
    dlg::progress(g, y, progress());
}

}  // namespace orvl
