#pragma once
// Saving one sample of the project as a WAV file: a list of the project's
// samples by name (each can be heard) and then the save screen with the one
// WAV format, the write on a disk job. The project is not changed: this is
// an export of a copy. Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "screens/Screen.h"

namespace orvl {

// The audition calls the pick screen makes (in the host's kept state; the App fills them).
struct SampleAuditionCalls {
    std::function<void(std::uint32_t sampleId, float level)> audition;  // the whole sample, no loop
    std::function<void()> stop;
};

// "5.00 s · stereo", "12.3 s · mono"; 0 s for no rate or no channels.
std::string sampleDetailText(std::uint64_t frames, std::uint32_t rate, unsigned channels);

class SaveSamplePickScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::saveSamplePick;

    explicit SaveSamplePickScreenA(ScreenHost& host) : host_(host) {}

    ScreenId id() const override { return kId; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override { encoder(steps); }
    void push(ScreenHost& host) override;
    void softKey(int key, bool shift, ScreenHost& host) override;
    void softKeyUp(int key, ScreenHost& host) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // Opens the save screen for the focused sample.
    void next(ScreenHost& host);

    int index = 0;

private:
    // The index back within the list (an undo may have shortened it); false when it is empty.
    bool clampIndex();
    ScreenHost& host_;
};

// The save function of the sample save screen: the sample's WAV with its slices at `path`.
void saveSampleWav(ScreenHost& host, std::uint32_t sampleId, std::string const& path);

}  // namespace orvl
