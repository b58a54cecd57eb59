#pragma once
// Flex Beat as the App runs it: the preset bank loaded once from the stock
// skeleton project, the three settings shared with the audio side, and the
// screen's view of all of it. Main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "app/AppLocks.h"
#include "screens/sample/FlexBeatHost.h"

namespace orvl {

class Sampler;
class ScreenHost;

class AppFlexBeat final : public FlexBeatHost {
public:
    struct Links {
        AppLocks& locks;
        Sampler& sampler;      // its processor plays the bank; it holds the three settings
        bool const& asyncEngine;  // the engine runs on its own thread: the bank goes in under the engine mutex
        ScreenHost& host;
        std::uint32_t& saveDueMs;  // when "flex-beat.txt" is written (0: nothing pending)
    };
    explicit AppFlexBeat(Links links) : l_(links) {}

    // The Flex Beat screen (its opener loads the preset bank first).
    void open();
    // Loads the preset bank from the stock skeleton project when there is none yet.
    void loadBank() override;
    // The loaded preset bank, or null.
    Bank const* bank() const override { return bank_.get(); }
    // The bank's patterns for a render to hold while it runs on its own thread, or null. Under the UI lock.
    std::shared_ptr<flex::Preset const> patterns() const;
    // Step Edit's name of pattern n: the preset's shown name, or n + 1 without a bank.
    std::string presetName(int n) const;

    bool timeCorrect() const override;
    bool loop() const override;
    float amount() const override;
    int playing() const override;
    int queued() const override;
    // The one way TC, MODE and MIX change (MIX clamped to 0..1): MODE and MIX
    // changes are recorded while recording, "flex-beat.txt" is written 600 ms later.
    void setSettings(bool tc, bool loop, float amount) override;
    // Straight to the processor: a second hit of the pad that played once must start it again.
    void requestPattern(int pattern) override;
    void recordAutomation(int code, float value, float previous) override;

private:
    Links l_;
    // The engine reads it; a render holds its own reference.
    std::shared_ptr<Bank const> bank_;
};

}  // namespace orvl
