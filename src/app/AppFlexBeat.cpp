// Flex Beat as the App runs it: the preset bank loaded once from the stock
// skeleton project, the three settings shared with the audio side, and the
// screen's view of all of it.

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/App.h"
#include "files/xpj/FlexBank.h"
#include "files/xpj/XpjExport.h"
#include "screens/sample/FlexBeatScreen.h"

namespace orvl {

namespace {

constexpr std::uint32_t kFlexSaveDelayMs = 600;

class AppFlexBeatHost final : public FlexBeatHost {
public:
    explicit AppFlexBeatHost(App& app) : app_(app) {}

    void loadBank() override { app_.ensureFlexBank(); }
    Bank const* bank() const override { return app_.flexBank(); }
    bool timeCorrect() const override { return app_.sampler().flexSwitch[0].load(); }
    bool loop() const override { return app_.sampler().flexSwitch[1].load(); }
    float amount() const override { return app_.sampler().flexAmount.load(); }
    int playing() const override { return app_.sampler().flex.shown.load(); }
    int queued() const override { return app_.sampler().flex.pending.load(); }
    void setSettings(bool tc, bool loop, float amount) override { app_.setFlexSettings(tc, loop, amount); }
    // Straight to the processor: a second hit of the pad that played once
    // must start it again.
    void requestPattern(int pattern) override { app_.sampler().flex.requested.store(pattern); }
    void recordAutomation(int code, float value, float previous) override {
        recordFlexAutomation(app_.host(), code, value, previous);
    }

private:
    App& app_;
};

}  // namespace

FlexBeatHost& App::flexHost() {
    if (!flexHost_)
        flexHost_ = std::make_unique<AppFlexBeatHost>(*this);
    return *flexHost_;
}

void App::openFlexBeat() { host().open(ScreenId::flexBeat); }

void App::ensureFlexBank() {
    ReadLock hold(locks_);
    if (!flexBank_) {
        auto bank = std::make_shared<FlexBank>();
        if (loadFlexBank(stockXpjSkeletonPath(), *bank)) {
            std::optional<RenderLock> render;
            if (asyncEngine_)
                render.emplace(locks_);
            sampler_.flex.patterns = bank->data();
            flexBank_ = std::move(bank);
        }
    }
}

std::shared_ptr<flex::Preset const> App::flexPatterns() const {
    if (!flexBank_)
        return nullptr;
    return {flexBank_, flexBank_->data()};
}

std::string App::flexPresetName(int n) const {
    if (!flexBank_)
        return std::to_string(n + 1);
    return flex::displayName((*flexBank_)[static_cast<std::size_t>(std::clamp(n, 0, 15))].name);
}

void App::setFlexSettings(bool tc, bool loop, float amount) {
    ReadLock hold(locks_);
    float const mix = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    bool const wasLoop = sampler_.flexSwitch[1].load();
    float const wasMix = sampler_.flexAmount.load();
    sampler_.flexSwitch[0].store(tc);
    sampler_.flexSwitch[1].store(loop);
    sampler_.flexAmount.store(mix);
    if (loop != wasLoop)
        recordFlexAutomation(host(), static_cast<int>(autotarget::kFlexMode), loop ? 1.0f : 0.0f, wasLoop ? 1.0f : 0.0f);
    if (std::fabs(mix - wasMix) > 1e-6f)
        recordFlexAutomation(host(), static_cast<int>(autotarget::kFlexMix), mix, wasMix);
    prefs.flexSaveDueMs = nowMs() + kFlexSaveDelayMs;
    if (prefs.flexSaveDueMs == 0)
        prefs.flexSaveDueMs = 1;  // 0 means nothing pending
}

}  // namespace orvl
