#pragma once
// Long file work off the UI thread: the modal progress screen that runs one
// job on a background thread and hands its outcome back on the UI thread, and
// the failure text of every job.

#include <atomic>
#include <cstdio>
#include <functional>
#include <string>

#include "files/ProjectPaths.h"
#include "platform/Log.h"
#include "platform/WorkerGuard.h"
#include "screens/Screen.h"
#include "screens/ScreenJob.h"

namespace orvl {

// "<what> failed: <why>." with why's first letter lower-cased and one
// trailing full stop of its own dropped; "<what> failed." without a reason.
std::string failedText(std::string const& what, std::string const& why);

// The user's default template file exists (errors count as absent).
bool defaultTemplateExists();

class DiskJobScreenA final : public IScreen {
public:
    using Work = std::function<bool(std::atomic<float>&, std::string&)>;
    using Done = std::function<void(bool ok, std::string const& error)>;
    static constexpr ScreenId kId = ScreenId::diskJob;

    DiskJobScreenA(NavHost& nav, IScreen* back, std::string title, Work work, Done done);
    ~DiskJobScreenA() override;

    ScreenId id() const override { return kId; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool modal() const override { return true; }
    bool animating() const override { return true; }
    // Once the job has finished: joins it, pops this screen and runs the completion.
    void tick() override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    bool finished() const { return job_.finished(); }
    float progress() const { return job_.progressNow(); }
    std::string const& title() const { return title_; }

private:
    NavHost& nav_;
    IScreen* back_;
    std::string title_;
    Work work_;
    Done done_;
    ScreenJob job_;  // last: its thread reads the members above
};

}  // namespace orvl
