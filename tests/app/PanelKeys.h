#pragma once
// A headless App driven only through the calls the front panel makes: keys
// pressed and released, the encoder turned, pushed or held, pads held for a
// time on the test clock, knobs moved. A frame is rendered after every input,
// as the main loop does, so the screens' per-frame work runs in between.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "AppFixture.h"
#include "app/PanelRoutes.h"

namespace orvl::test {

class PanelKeys : public AppTest {
protected:
    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }
    juce::Image picture() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
        return image;
    }
    int base() const { return app->stack.base() ? app->stack.base()->id() : ScreenId(-1); }
    IScreen* top() const { return app->stack.top(); }

    void shift(bool down) {
        app->setShift(down);
        frame();
    }
    void soft(int key, std::uint32_t heldMs = 50) {
        app->onSoftKey(key);
        frame();
        clock.advanceMillis(heldMs);
        app->onSoftKeyUp(key);
        frame();
    }
    void shiftSoft(int key) {
        shift(true);
        soft(key);
        shift(false);
    }
    void turn(int detents) {
        app->onEncoder(detents);
        frame();
    }
    void push() {
        panel().pushPressed(app->millis());
        clock.advanceMillis(80);
        if (!panel().pushReleased())
            app->onPush();
        frame();
    }
    // The encoder held down and turned one detent at a time.
    void heldTurns(int detents) {
        panel().pushPressed(app->millis());
        for (int i = 0; i < std::abs(detents); ++i) {
            clock.advanceMillis(30);
            app->onEncoder(detents > 0 ? 1 : -1);
            frame();
        }
        EXPECT_TRUE(panel().pushReleased());  // turned: the release is no push
        frame();
    }
    void hit(int pad, std::uint32_t heldMs = 50, int velocity = 100) {
        app->padKeys.padDown(pad, static_cast<unsigned char>(velocity), false, 0);
        frame();
        clock.advanceMillis(heldMs);
        app->padKeys.padUp(pad, false);
        frame();
    }
    void erase() {
        app->padKeys.onErase();
        frame();
        app->padKeys.onEraseUp();
        frame();
    }
    void step(int d) {
        app->onStep(d);
        frame();
    }
    void knob(int k, int value) {
        int& last = knobs[static_cast<std::size_t>(k)];
        app->onKnob(k, value - last, value);
        last = value;
        frame();
    }
    void loopButton() {
        app->padKeys.onLoopButton();
        frame();
        app->padKeys.onLoopUp();
        frame();
    }
    // SHIFT + SEQ until the base screen is `id` (Grid Edit and Step Edit take turns).
    void toSequenceScreen(int id) {
        for (int i = 0; i < 2 && base() != id; ++i) {
            shift(true);
            app->padKeys.onSeq();
            app->padKeys.onSeqUp();
            shift(false);
        }
        ASSERT_EQ(base(), id);
    }
    std::string lastUndoName() const { return app->undoHistory().empty() ? "" : app->undoHistory().back().name; }

    AppPanel panel() { return AppPanel(*app); }
    std::array<int, 3> knobs{64, 64, 64};
};

}  // namespace orvl::test
