#pragma once
// The sample of one layer of Program mode's focused pad or keygroup (or of
// all its selected pads): the project's samples by name under "Load From
// Disk…" and "None", each can be heard, the pick assigned through the program
// edit model. Pushed over Program mode, which stays the current screen below
// it. UI thread, under the UI lock.

#include <cstdint>
#include <functional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "model/AudioPool.h"
#include "model/Project.h"
#include "screens/ScreenHost.h"
#include "screens/Screen.h"
#include <optional>

namespace orvl {

class ProgramModeScreenA;
class ScreenRegistry;

// What the drawing needs of the screen: the focused row (0 "Load From Disk…",
// 1 "None", 2 and on the samples by name) and the title.
struct SamplePickNav {
    int focus = 2;
    std::string title;
};

// What the screen asks of the App beyond its screen host, given when the family installs.
class SamplePickCalls {
public:
    using Loaded = std::function<void(std::uint32_t sampleId)>;
    virtual ~SamplePickCalls() = default;
    // The whole sample once at the gain, and the end of the audition voices.
    virtual void auditionSample(std::uint32_t sampleId, float gain) = 0;
    virtual void stopAudition() = 0;
    // Opens the sample browser; when the screen then on top is the sample
    // browser, `loaded` runs once a file it pushed has been loaded.
    virtual void openSampleSelect(Loaded loaded) = 0;
};

class SamplePickScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::samplePick;
    static constexpr std::uint32_t kDoublePushMs = 400;
    static constexpr std::uint32_t kHoldStopsMs = 500;

    // Without calls the pick is silent and "Load From Disk…" does nothing.
    SamplePickScreenA(ScreenHost& host, ProgramModeScreenA& program, int layer, SamplePickCalls* calls);

    ScreenId id() const override { return kId; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override { encoder(steps); }
    void push() override;
    void softKey(int key, bool shift) override;
    void softKeyUp(int key) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // Acts on the focused row (the push and SELECT).
    void select();
    // The sample of the layer on Program mode's focused pad, 0 when there is none.
    std::uint32_t currentSampleId() const;

    SamplePickNav nav;
    int layer = 0;
    std::uint32_t openPushMs = 0;  // the push on the layer that opened this screen; 0 none

private:
    int sampleCount() const;
    // The sample of a row, 0 for the fixed rows and rows past the list.
    std::uint32_t sampleAt(int row) const;

    ScreenHost& host_;
    ProgramModeScreenA& program_;
    SamplePickCalls* calls_;
};

// The right-hand text of a sample row: "12.5 s · stereo", "1.25 s · mono" or,
// for audio with its own slice chunk of two or more points, "2.00 s · 16 slices".
std::string samplePickDetail(SampleAudio const& audio);

void drawSamplePick(juce::Graphics& g, SamplePickNav const& nav, Project const& project, AudioPool const& pool,
                    unsigned currentSampleId, int width, int height);

// The opener of ScreenId::samplePick over Program mode: `value` the layer,
// `request` the push time (std::uint32_t, 0 for a new layer).
void addSamplePick(ScreenRegistry& registry, SamplePickCalls* calls);

// The request: when the push that opened it went down (none: it was not a push).
inline constexpr OpenKey<std::optional<std::uint32_t>> kOpenSamplePick{ScreenId::samplePick};

}  // namespace orvl
