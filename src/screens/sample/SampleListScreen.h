#pragma once
// The project's samples by name, pushed from the sample editor: a push picks
// one for the editor (and the pad layer it edits), PREVIEW auditions one,
// COPY and a long push name a copy or a new name, DELETE takes a sample and
// every layer that plays it, PURGE the samples no layer plays. Main thread,
// under the UI lock.

#include <cstdint>
#include <vector>

#include "model/Project.h"
#include "screens/Screen.h"

namespace orvl {

class SampleScreenA;
class ScreenHost;
class ScreenRegistry;

class SampleListScreenA final : public IScreen {
public:
    SampleListScreenA(ScreenHost& host, SampleScreenA& owner, int focus);

    ScreenId id() const override { return ScreenId::sampleList; }
    void encoder(int delta) override;
    void shiftEncoder(int delta) override { encoder(delta); }
    void push() override;
    bool pushLong() override;
    void softKey(int key, bool shift) override;
    void softKeyUp(int key) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // The ids of the samples that no layer of any program plays, in the project's order.
    static std::vector<std::uint32_t> unusedSamples(Project const& project);
    // How many layers of all programs play the sample (a pad with two such layers counts twice).
    static int layersPlaying(Project const& project, std::uint32_t sampleId);

    SampleScreenA& owner;
    int focus = 0;

private:
    Sample const* focused() const;
    void clampFocus();
    void focusOn(std::uint32_t id);
    void preview();
    void copy();
    void remove();
    void purge();

    ScreenHost& host_;
};

// The opener: over the sample editor, focused on the position in the arguments' value.
void addSampleList(ScreenRegistry& registry);

}  // namespace orvl
