#pragma once
// Saving one sample of the project as a WAV file: a list of the project's
// samples by name (each can be heard) and then the save screen with the one
// WAV format, the write on a disk job. The project is not changed: this is
// an export of a copy. Main thread.

#include <cstdint>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "screens/ScreenHost.h"
#include "screens/Screen.h"

namespace orvl {

// The audition calls the pick screen makes, given when the family installs.
class SampleAuditionCalls {
public:
    virtual ~SampleAuditionCalls() = default;
    virtual void auditionSample(std::uint32_t sampleId, float level) = 0;  // the whole sample, no loop
    virtual void stopAudition() = 0;
};

// "5.00 s · stereo", "12.3 s · mono"; 0 s for no rate or no channels.
std::string sampleDetailText(std::uint64_t frames, std::uint32_t rate, unsigned channels);

class SaveSamplePickScreenA final : public IScreen {
public:
    static constexpr ScreenId kId = ScreenId::saveSamplePick;

    // Without calls the list is silent.
    explicit SaveSamplePickScreenA(ScreenHost& host, SampleAuditionCalls* calls = nullptr)
        : host_(host), calls_(calls) {}

    ScreenId id() const override { return kId; }
    void encoder(int steps) override;
    void shiftEncoder(int steps) override { encoder(steps); }
    void push() override;
    void softKey(int key, bool shift) override;
    void softKeyUp(int key) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // Opens the save screen for the focused sample.
    void next();

    int index = 0;

private:
    // The index back within the list (an undo may have shortened it); false when it is empty.
    bool clampIndex();
    ScreenHost& host_;
    SampleAuditionCalls* calls_;
};

// The save function of the sample save screen: the sample's WAV with its slices at `path`.
void saveSampleWav(ProjectHost& project, NavHost& host, std::uint32_t sampleId, std::string const& path);

}  // namespace orvl
