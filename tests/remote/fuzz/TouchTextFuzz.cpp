// Feeds arbitrary texts to the touch and USB mode readers: lines of touches
// run through the touch state against a target that checks every call, and
// a mode text read over a known form.

#include <cstdint>
#include <string>

#include "FuzzScratch.h"
#include "remote/RemoteTouch.h"

namespace {

// The first two input bytes steer the run and the rest is the text. Bit 0 of the first byte picks
// the mode reader, which is checked once and ends the run; otherwise the text is split at newlines
// and each line that parses is applied to one touch state kept across all lines. The checks sit on
// both sides: in the target, on the calls it receives, and after each applied line, on the state
// itself.
void check(bool ok, char const* what) { orvl::fuzz::check(ok, "touch fuzz", what); }

class Checked : public orvl::TouchTarget {
public:
    void softKey(int key) override { check(key >= 0 && key <= 2, "a soft key out of range"); }
    void softKeyUp(int key) override { check(key >= 0 && key <= 2, "a soft key release out of range"); }
    void knob(int knob, int delta, int value) override {
        check(knob >= 0 && knob <= 2, "a knob out of range");
        check(delta != 0 && value >= 0 && value <= 127, "a knob turn that is no turn");
    }
    void tap(int x, int y) override {
        check(x >= 0 && x < orvl::kTouchWidth && y >= 0 && y < orvl::kTouchHeight, "a tap off the screen");
    }
    void encoder(int steps) override { check(steps == 1 || steps == -1, "a scroll of more than one step"); }
    bool knobBand() const override { return band; }
    int knobStart(int) const override { return start; }
    bool band = true;
    int start = 64;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
    if (size < 2)
        return 0;
    std::string const text(reinterpret_cast<char const*>(data) + 2, size - 2);
    if (data[0] & 1) {
        orvl::usbch::Config const now{3, 4, 8, 0x201};
        orvl::usbch::Config const got = orvl::parseUsbMode(text, now);
        check(got.terminalType == now.terminalType, "the mode text changed the terminal type");
        check(got.ssize >= 0, "a negative sample size");
        return 0;
    }
    Checked target;
    target.band = (data[0] & 2) != 0;
    // A byte of 0 gives -64 and 255 gives 191. Whatever knobStart() answers, the state's value and
    // start must stay within 0..127.
    target.start = static_cast<int>(data[1]) - 64;  // also outside 0..127
    orvl::TouchState state;
    std::size_t at = 0;
    // The <= also takes the empty line after a final newline, or an empty text: for "a\n", at
    // becomes 2, the size, and one empty line is parsed; then at is 3 and the loop ends.
    while (at <= text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        orvl::TouchText touch;
        if (orvl::parseTouch(text.substr(at, end - at), touch)) {
            check(touch.word.size() >= 1 && touch.word.size() <= 7, "a word of the wrong size");
            orvl::applyTouch(state, touch, target);
            check(state.mode >= 0 && state.mode <= 3, "a touch mode out of range");
            check(state.value >= 0 && state.value <= 127 && state.start >= 0 && state.start <= 127,
                  "a knob value out of range");
            check(state.x >= 0 && state.x < orvl::kTouchWidth && state.y >= 0 && state.y < orvl::kTouchHeight,
                  "a press point off the screen");
        }
        at = end + 1;
    }
    return 0;
}
