/*
 * Loads the Flex Beat preset bank, points the sampler's processor at it, and passes settings and
 * pattern requests between the screen and the audio side through atomics-style loads and stores on
 * the sampler. A changed setting is also recorded as automation and schedules a delayed save
 * through saveDueMs.
 */
#include "app/AppFlexBeat.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/App.h"
#include "engine/Sampler.h"
#include "files/xpj/FlexBank.h"
#include "files/xpj/XpjExport.h"
#include "screens/ScreenHost.h"
#include "screens/sample/FlexBeatScreen.h"

namespace orvl {

namespace {
constexpr std::uint32_t kFlexSaveDelayMs = 600;
}  // namespace

// Built on first use; its links refer to the App's own members, so it must not outlive them.
AppFlexBeat& App::flexBeat() {
    if (!flexBeat_)
        flexBeat_ = std::make_unique<AppFlexBeat>(
            AppFlexBeat::Links{locks_, engine_.sampler(), engine_.asyncEngine(), host(), prefs.flexSaveDueMs});
    return *flexBeat_;
}

void AppFlexBeat::open() { l_.host.open(ScreenId::flexBeat); }

void AppFlexBeat::loadBank() {
    AppReadLock hold(l_.locks);
    if (!bank_) {
        // Filled as a local first, so a failed load leaves bank_ null and the next call tries
        // again.
        auto bank = std::make_shared<FlexBank>();
        if (loadFlexBank(stockXpjSkeletonPath(), *bank)) {
            std::optional<AppRenderLock> render;
            if (l_.asyncEngine)
                render.emplace(l_.locks);
            // A raw pointer into the bank: moving the shared_ptr below leaves the presets where
            // they are, and bank_ keeps them alive.
            l_.sampler.flex.patterns = bank->data();
            bank_ = std::move(bank);
        }
    }
}

std::shared_ptr<flex::Preset const> AppFlexBeat::patterns() const {
    if (!bank_)
        return nullptr;
    // Points at the patterns but shares ownership of the whole bank.
    return {bank_, bank_->data()};
}

std::string AppFlexBeat::presetName(int n) const {
    if (!bank_)
        return std::to_string(n + 1);
    // With a bank, n = 20 gives the name of preset 15; without one it gives "21".
    return flex::displayName((*bank_)[static_cast<std::size_t>(std::clamp(n, 0, 15))].name);
}

bool AppFlexBeat::timeCorrect() const { return l_.sampler.flexSwitch[0].load(); }
bool AppFlexBeat::loop() const { return l_.sampler.flexSwitch[1].load(); }
float AppFlexBeat::amount() const { return l_.sampler.flexAmount.load(); }
int AppFlexBeat::playing() const { return l_.sampler.flex.shown.load(); }
int AppFlexBeat::queued() const { return l_.sampler.flex.pending.load(); }
void AppFlexBeat::requestPattern(int pattern) { l_.sampler.flex.requested.store(pattern); }

void AppFlexBeat::recordAutomation(int code, float value, float previous) {
    recordFlexAutomation(l_.host, l_.host, code, value, previous);
}

void AppFlexBeat::setSettings(bool tc, bool loop, float amount) {
    AppReadLock hold(l_.locks);
    Sampler& sampler = l_.sampler;
    // std::clamp would let NaN through, so it is turned into 0 first.
    float const mix = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
    // Read before the stores, since the automation needs the value being left.
    bool const wasLoop = sampler.flexSwitch[1].load();
    float const wasMix = sampler.flexAmount.load();
    sampler.flexSwitch[0].store(tc);
    sampler.flexSwitch[1].store(loop);
    sampler.flexAmount.store(mix);
    if (loop != wasLoop)
        recordFlexAutomation(l_.host, l_.host, static_cast<int>(autotarget::kFlexMode), loop ? 1.0f : 0.0f,
                             wasLoop ? 1.0f : 0.0f);
    if (std::fabs(mix - wasMix) > 1e-6f)
        recordFlexAutomation(l_.host, l_.host, static_cast<int>(autotarget::kFlexMix), mix, wasMix);
    // Each call pushes the save back. The 32-bit sum can wrap: 4294966696 + 600 gives 0.
    l_.saveDueMs = static_cast<std::uint32_t>(l_.locks.clock->nowMillis()) + kFlexSaveDelayMs;
    if (l_.saveDueMs == 0)
        l_.saveDueMs = 1;  // 0 means nothing pending
}

}  // namespace orvl
