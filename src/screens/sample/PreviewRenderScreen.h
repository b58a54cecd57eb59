#pragma once
// The modal screen of a project preview: a sequence or song of a copy of the
// project rendered on a thread of its own into the project's preview WAV, with
// a progress bar and CANCEL; once the thread is done it says how it went. The
// user goes on editing meanwhile: the thread holds copies only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/FlexBeat.h"
#include "engine/Render.h"
#include "settings/PlaySettings.h"
#include "screens/Screen.h"
#include "screens/ScreenJob.h"

namespace juce {
class Graphics;
}

namespace orvl {

class NavHost;
class ProjectHost;
class TransportHost;
struct OverlayModel;

// What the preview screen reads of the App besides its host, under the UI
// lock; the App implements it. Without it the render takes the defaults.
class PreviewRenderCalls {
public:
    virtual ~PreviewRenderCalls() = default;
    virtual unsigned rate() = 0;  // the App's sample rate
    virtual TrackMuteType muteType() = 0;
    virtual flex::Processor const* flex() = 0;  // the live one, read through its atomics
    virtual std::shared_ptr<flex::Preset const> flexPatterns() = 0;  // the bank's, for the render to hold
};

// SAVE PREVIEW: the window that asks what the preview plays, a sequence or a
// song with steps; a message instead while the project has no file or no sequence.
void openSavePreview(ProjectHost& host, NavHost& nav, TransportHost& transport, PreviewRenderCalls* calls);

// DO IT of "SAVE PREVIEW": the row "from" picks the sequence ("seq", in project
// order) or the song ("song", over the song indices the overlay offered); a
// song with a HOLD step before its end is refused, else the preview screen
// starts over the screen on top.
void startSavePreview(ProjectHost& host, NavHost& nav, PreviewRenderCalls* calls, OverlayModel const& model,
                      std::vector<int> const& songs);

// The length of frames at a rate as "m:ss", rounded to whole seconds (rate 0 counts as 1).
std::string previewLengthText(std::uint64_t frames, std::int32_t rate);

class PreviewRenderScreenA final : public IScreen {
public:
    // Copies what the render needs and starts it; a negative song index renders the sequence once.
    PreviewRenderScreenA(ProjectHost& host, NavHost& nav, IScreen& below, int songIndex, std::uint32_t sequenceId,
                         std::string path, std::string label, PreviewRenderCalls* calls = nullptr);
    // Cancels the render and waits for its thread.
    ~PreviewRenderScreenA() override;

    ScreenId id() const override { return ScreenId::render; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    bool modal() const override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    // Once the thread is done: joins it, pops this screen and tells the outcome.
    void tick() override;
    bool animating() const override { return true; }

    // The record shared with the render thread.
    PreviewJob& job() { return job_; }
    // The song's length in frames and the one tempo it plays at (0: the sequences' own).
    unsigned long expectedFrames() const { return expectedFrames_; }
    double tempo() const { return tempo_; }

private:
    NavHost& nav_;
    IScreen& below_;
    PreviewJob job_;
    unsigned long expectedFrames_ = 0;
    double tempo_ = 0.0;
    ScreenJob thread_;  // last: its thread reads the members above
};

}  // namespace orvl
