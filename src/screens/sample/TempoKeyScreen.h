#pragma once
// The BPM / KEY window of a sample: its tempo in tenths (199 standing for
// none, which a turn to the right leaves for 120.0 and nothing returns to),
// its key and its root note; choosing a key moves the root to its tonic in
// the root's octave. DO IT writes what changed back to the sample, found
// again by its id. Main thread, under the UI lock.

#include <cstdint>

#include "model/Sample.h"
#include "screens/ActionsScreen.h"

namespace orvl {

class ScreenHost;

class TempoKeyScreenA final : public ActionsScreenA {
public:
    static constexpr int kNoTempo = 199;  // tenths of BPM: "?"

    using ActionsScreenA::ActionsScreenA;

    void encoder(int steps) override;
    std::string undoName() const override { return "BPM / Key"; }
    void draw(juce::Graphics& g, int w, int h, bool shift, bool editing) override;
};

// The window's rows for a sample: "bpm" (tenths), "key" ("?" and the 24 keys) and "root" (the 128 notes).
OverlayModel tempoKeyModel(Sample const& sample);

// The window for a sample; nothing when the sample or its audio is missing.
void openTempoKeyScreen(ScreenHost& host, std::uint32_t sampleId);

// "?" for the no-tempo value, else the tenths shown as "120.5".
std::string tempoTenthsText(int tenths);

}  // namespace orvl
