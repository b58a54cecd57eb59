/*
 * Stands in for the app behind the panel input code, so a test can compare plain text lines in the
 * order the calls came. The input, pad and gain calls each append one line. The push calls append
 * none and work on a held and turned state, which onEncoder also changes. padsDriven answers from
 * a field that a test can set beforehand.
 */
#pragma once
// A PanelApp that writes every call it gets as a line of text, and keeps the
// push's App state as the App would.

#include <cstdio>
#include <string>
#include <vector>

#include "platform/PanelInput.h"

namespace orvl::test {

class RecordingPanelApp final : public PanelApp {
public:
    void call(PanelCall c, int argument, std::uint64_t) override {
        // The time argument is left out of the line, so expected texts need no clock value;
        // padDown does print its time.
        add(std::string(panelCallName(c)) + "(" + std::to_string(argument) + ")");
    }
    void onKnob(int knob, int delta, int value) override {
        add("onKnob(" + std::to_string(knob) + "," + std::to_string(delta) + "," + std::to_string(value) + ")");
    }
    void onEncoder(int delta) override {
        add("onEncoder(" + std::to_string(delta) + ")");
        if (pushDown) turned = true;  // as the App reports a turn while the push is held
    }
    void padDown(int pad, int velocity, bool fast, std::uint64_t timeUs) override {
        add("padDown(" + std::to_string(pad) + "," + std::to_string(velocity) + "," + (fast ? "fast" : "slow") +
            "," + std::to_string(timeUs) + ")");
    }
    void padUp(int pad, bool fast) override {
        add("padUp(" + std::to_string(pad) + "," + (fast ? "fast" : "slow") + ")");
    }
    void setOutputGain(float g) override {
        gain = g;
        add("gain");
    }
    void pushPressed(std::uint32_t nowMs) override {
        pushDown = true;
        turned = false;
        pushDownAt = nowMs;
    }
    bool pushTurned() override { return turned; }
    bool pushReleased() override {
        // The answer is saved before the state is cleared: press, one encoder turn, release gives
        // true, and a second release gives false.
        bool const t = turned;
        pushDown = turned = false;
        return t;
    }
    bool padsDriven() override { return driven; }
    void flashPad(int pad) override { add("flash(" + std::to_string(pad) + ")"); }

    std::vector<std::string> take() {
        // The swap leaves the list empty, so the next take returns just the lines added after this
        // one.
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }

    std::vector<std::string> calls;
    float gain = -1;
    bool pushDown = false;
    bool turned = false;
    std::uint32_t pushDownAt = 0;
    bool driven = true;

private:
    void add(std::string s) { calls.push_back(std::move(s)); }
};

}  // namespace orvl::test
