#pragma once
// The main loop over an App, an Audio on a scripted sound system (opened, not started), a display
// whose flips complete when the test says so, and an inert control-surface reader.

#include <memory>

#include <juce_graphics/juce_graphics.h>

#include "AppFixture.h"
#include "AudioRig.h"
#include "app/AppPeriodHost.h"
#include "app/Entry.h"
#include "app/EntryLoop.h"
#include "platform/PanelInput.h"
#include "app/PanelRoutes.h"
#include "platform/display/Display.h"

namespace orvl::test {

// A display whose flip completes when the test says so.
class HeldFlipDisplay final : public Display {
public:
    bool open() override { return true; }
    void present(juce::Image const&) override {
        ++presents;
        pending = true;
    }
    int fd() const override { return -1; }
    void handleEvent() override { pending = false; }
    bool flipPending() const override { return pending; }
    int width() const override { return 320; }
    int height() const override { return 240; }
    void close() override {}
    int presents = 0;
    bool pending = false;
};

class EntryLoop : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        rig.codec();
        rig.gadget(range(999000, 1001000), range(999000, 1001000));
        ASSERT_TRUE(openAudio(rig.audio, *app));
        panelApp = std::make_unique<AppPanel>(*app, &rig.audio, nullptr);
        panel = std::make_unique<PanelInput>(*panelApp);
        mainLoop = std::make_unique<MainLoop>(*app, rig.audio, display, image, reader, *panel);
    }
    void TearDown() override { rig.audio.close(); }

    Rig rig;
    HeldFlipDisplay display;
    juce::Image image{juce::Image::RGB, 320, 240, true};
    McuReader reader;
    std::unique_ptr<AppPanel> panelApp;
    std::unique_ptr<PanelInput> panel;
    std::unique_ptr<MainLoop> mainLoop;
};

}  // namespace orvl::test
