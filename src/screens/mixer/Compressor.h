#pragma once
// The page of the compressor on the main outputs: attack, release, amount and
// input boost on the knobs, color and bypass on the soft keys, and its input,
// gain-reduction and output meters from the engine status. UI thread.

#include <array>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "model/Mixer.h"
#include "screens/ScreenHost.h"
#include "screens/Screen.h"

namespace orvl {

struct EngineStatus;

// The five meters in dB: input left and right, output left and right, gain reduction (0 or below).
struct CompMeters {
    float inLeft = 1.0f, inRight = 1.0f, outLeft = 1.0f, outRight = 1.0f, reduction = 1.0f;
    bool operator==(CompMeters const&) const = default;
};

CompMeters compMetersOf(EngineStatus const& st);

namespace compdraw {
// "59.38 ms", "100 ms", "22.96 %".
std::string valueText(double v, char const* unit);
std::string attackText(float x);
std::string releaseText(float x);
std::string amountText(float x);
std::string boostText(float x);
// Pixels above the scale's floor for a level in dB.
int scalePixels(float db);
}  // namespace compdraw

void drawCompressor(juce::Graphics& g, MainComp const& comp, CompMeters const& meters, int w, int h, bool shift);

class CompressorScreenA final : public IScreen {
public:
    explicit CompressorScreenA(ScreenHost& host) : host(host) {}

    ScreenId id() const override { return ScreenId::compressor; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    void softKey(int key, bool shift) override;
    void knob(KnobEvent const& e) override;
    bool knobRange(int knob, bool shift, int& lo, int& hi) const override;
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
    bool animating() const override;

    ScreenHost& host;
    CompMeters drawn;  // the meters the last draw showed

private:
    float* field(int knob, bool shift) const;
};

}  // namespace orvl
