#pragma once
// The System page of the settings: the processor cores' load with what the
// audio engine spends it on, the audio peak, memory by owner, the playing
// plug-ins, dropouts, temperature and the card's free space, sampled at most
// every 200 ms while it is drawn. Its keys cycle the audio core count and
// reset the audio peaks. Main thread; the audio figures are read as the
// audio thread last left them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "platform/SystemProbes.h"
#include "plugins/RunningPlugins.h"
#include "screens/ScreenHost.h"
#include "screens/Screen.h"

namespace orvl {

// What the page asks of the App, given when the family installs.
class SystemPageCalls {
public:
    virtual ~SystemPageCalls() = default;
    virtual int audioCores() = 0;              // the audio core count, 1 to 3
    virtual void setAudioCores(int cores) = 0;  // stores, hands to the engine, writes
    virtual std::uint64_t sampleBytes() = 0;   // of the sample audio held
};

// Pushes the page over the top screen, nothing being changed.
void openSystemPage(ProjectHost& project, NavHost& nav, PanelHost& panel, SystemPageCalls* calls);

// "No card" without a card, "?" on a filesystem error, else "%.1f GB"; then " free".
std::string cardFreeText(std::string const& cardRoot);

class SystemScreenA final : public IScreen {
public:
    static constexpr int kGroups = 3;  // 0 the audio thread, 1 and 2 the workers
    static constexpr int kParts = 5;   // samples, plug-ins, effects, mixing, input/output

    // Takes the first CPU-time sample and asks the audio side to reset its peaks.
    // Without calls the page shows one core and no sample memory, and its key changes nothing.
    SystemScreenA(NavHost& nav, PanelHost& panel, SystemPageCalls* calls = nullptr);

    ScreenId id() const override { return ScreenId::settings; }
    bool animating() const override { return true; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;

    // A new sample when none was taken yet or more than 199 ms passed.
    void refresh();
    // Samples now.
    void sample();

    std::array<std::array<float, kParts>, kGroups> parts{};
    std::array<float, kGroups> load{};
    std::array<float, kGroups> peak{};
    int dropouts = 0;
    std::array<float, 4> cpuLoad{};
    res::Memory memory;
    std::vector<PluginLoad> plugins;
    int temperature = -1;
    std::string cardText;
    std::uint32_t lastRefresh = 0;
    bool refreshed = false;
    res::CpuTimes previous;

private:
    int cores() const;
    NavHost& nav_;
    PanelHost& panel_;
    SystemPageCalls* calls_;
};

}  // namespace orvl
