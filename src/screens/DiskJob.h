#pragma once
// Long file work off the UI thread: the modal progress screen that runs one
// job on a background thread and hands its outcome back on the UI thread, the
// guard every such thread body runs in, the failure text of every job and
// the paths of a project file's companions.

#include <atomic>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

#include "platform/Log.h"
#include "screens/Screen.h"
#include "screens/ScreenJob.h"

namespace orvl {

// "<what> failed: <why>." with why's first letter lower-cased and one
// trailing full stop of its own dropped; "<what> failed." without a reason.
std::string failedText(std::string const& what, std::string const& why);

// Beside P: the folder "<stem of P>_[AutoSave]".
std::string autoSaveFolder(std::string const& projectFile);
// The auto-saved copy of P: in that folder, under P's file name.
std::string autoSaveFile(std::string const& projectFile);
// Beside P: "[Previews]/<file name of P>.wav".
std::string projectPreviewPath(std::string const& projectFile);
// The user's default template file exists (errors count as absent).
bool defaultTemplateExists();

// Runs the body and catches everything it throws; false when it threw. The
// exception is logged with the label.
template <class Body>
bool workerGuard(char const* label, Body&& body) noexcept {
    try {
        body();
        return true;
    } catch (std::exception const& e) {
        logLine("%s: stopped by an error: %s", label, e.what());
    } catch (...) {
        logLine("%s: stopped by an error", label);
    }
    return false;
}

class DiskJobScreenA final : public IScreen {
public:
    using Work = std::function<bool(std::atomic<float>&, std::string&)>;
    using Done = std::function<void(ScreenHost&, bool, std::string const&)>;
    static constexpr ScreenId kId = ScreenId::diskJob;

    DiskJobScreenA(IScreen* back, std::string title, Work work, Done done);
    ~DiskJobScreenA() override;

    ScreenId id() const override { return kId; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool modal() const override { return true; }
    bool animating() const override { return true; }
    // Once the job has finished: joins it, pops this screen and runs the completion.
    void tick(ScreenHost& host) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    bool finished() const { return job_.finished(); }
    float progress() const { return job_.progressNow(); }
    std::string const& title() const { return title_; }

private:
    IScreen* back_;
    std::string title_;
    Work work_;
    Done done_;
    ScreenJob job_;  // last: its thread reads the members above
};

}  // namespace orvl
