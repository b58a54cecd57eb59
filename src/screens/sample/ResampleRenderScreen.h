#pragma once
// The resample wizard's last step: a modal progress dialog over the render
// thread it owns. When the thread ends the screen pops itself and either
// reports the failure or hands the results to the step's completion.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/Render.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/Screen.h"
#include "screens/ScreenJob.h"

namespace orvl {

class NavHost;
class ProjectHost;

// What the render reads from the running instrument, implemented by the App:
// the pool copy, the engine rate, the mute type, the tails setting and the
// live Flex Beat processor. Called under the UI lock.
class ResampleRenderCalls {
public:
    virtual ~ResampleRenderCalls() = default;
    virtual ResampleSource source() = 0;
};

// The bar's fill: (entry + its progress) / entries, a single entry filling it once.
float resampleBarFraction(std::size_t entries, std::int32_t current, float progress);
// The dialog over a black screen: "Mixing down" for one entry, else "Rendering stems".
void drawResampleRender(juce::Graphics& g, int w, int h, std::size_t entries, float fraction);

class ResampleRenderScreenA final : public IScreen {
public:
    // Without calls the render reads the host's pool and the defaults.
    ResampleRenderScreenA(ProjectHost& host, NavHost& nav, ResamplePlan plan, ResampleCompletion done,
                          ResampleRenderCalls* calls = nullptr);
    ~ResampleRenderScreenA() override;
    ResampleRenderScreenA(ResampleRenderScreenA const&) = delete;
    ResampleRenderScreenA& operator=(ResampleRenderScreenA const&) = delete;

    ScreenId id() const override { return ScreenId::render; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool step(int) override { return true; }
    void softKey(int key, bool shift) override;
    bool modal() const override { return true; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool recording) override;
    // Once the thread has finished: joins it, pops this screen, then the message or the completion.
    void tick() override;
    bool animating() const override { return true; }

    // Done, or the work ended without saying so (it threw): then it failed.
    bool finished() const { return state_.done.load(std::memory_order_acquire) || worker_.finished(); }
    bool cancelled() const { return state_.cancel.load(std::memory_order_acquire); }
    std::int32_t current() const { return state_.current.load(std::memory_order_acquire); }
    float progress() const { return state_.progress.load(std::memory_order_acquire); }
    float fraction() const { return resampleBarFraction(entries(), current(), progress()); }
    std::size_t entries() const { return plan_.stemNames.size(); }

private:
    ProjectHost& host_;
    NavHost& nav_;
    ResamplePlan plan_;
    ResampleCompletion done_;
    ResampleSource source_;
    ResampleState state_;
    ScreenJob worker_;  // last: it starts once everything it reads is there
};

}  // namespace orvl
