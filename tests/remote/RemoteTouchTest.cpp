// Touches on the screen picture: the texts, and what a press, a drag and a
// tap do to a recording target.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "remote/RemoteTouch.h"

namespace orvl::test {
namespace {

// Writes each action as a short word with a trailing space, so one string comparison checks the
// calls, their arguments and their order. The two queries, knobBand and knobStart, leave no trace.
class Recorder : public TouchTarget {
public:
    void softKey(int key) override { trace += "soft" + std::to_string(key) + " "; }
    void softKeyUp(int key) override { trace += "up" + std::to_string(key) + " "; }
    void knob(int knob, int delta, int value) override {
        char text[48];
        // The sign is always printed, as in "k1+10=74 ". Three ints of at most 11 characters, the
        // three fixed ones and the terminator take 37 bytes, so 48 is enough.
        std::snprintf(text, sizeof text, "k%d%+d=%d ", knob, delta, value);
        trace += text;
    }
    void tap(int x, int y) override { trace += "tap" + std::to_string(x) + "," + std::to_string(y) + " "; }
    // to_string brings its own minus, so only a plus has to be added: "enc+1" and "enc-1".
    void encoder(int steps) override { trace += "enc" + std::string(steps > 0 ? "+" : "") + std::to_string(steps) + " "; }
    bool knobBand() const override { return band; }
    int knobStart(int) const override { return start; }

    std::string trace;
    bool band = true;
    int start = 64;
};

TEST(RemoteTouch, TextsAreAWordAndTwoNumbers) {
    struct Case {
        char const* text;
        bool ok;
        char const* word;
        int x, y;
    };
    // Blanks and tabs before and between the fields are skipped, and numbers out of range stop at
    // the limits of int. A word of seven letters passes and one of eight fails. The lowest int is
    // written as a subtraction because 2147483648 does not fit an int literal.
    for (Case const& c : {Case{"down 10 20", true, "down", 10, 20}, Case{"  move\t-5 +7", true, "move", -5, 7},
                          Case{"down", false, "", 0, 0}, Case{"down 10", false, "", 0, 0}, Case{"", false, "", 0, 0},
                          Case{"up 99999999999999 -99999999999999", true, "up", 2147483647, -2147483647 - 1},
                          Case{"downdown 1 2", false, "", 0, 0}, Case{"abcdefg 1 2", true, "abcdefg", 1, 2}}) {
        TouchText t;
        EXPECT_EQ(parseTouch(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(t.word, c.word) << c.text;
            EXPECT_EQ(t.x, c.x) << c.text;
            EXPECT_EQ(t.y, c.y) << c.text;
        }
    }
}

TEST(RemoteTouch, PressesDragsAndTapsActAsTheirPlaceSays) {
    struct Case {
        char const* name;
        std::vector<std::string> touches;
        std::string trace;
        bool band = true;
    };
    // A knob moves one step per two pixels: 200 to 180 gives +10, so 64 becomes 74, and 230 to 239
    // gives -4, the half dropped. Scrolling takes 20 pixels a step. In the case that goes back,
    // 100 to 80 scrolls once, the 18 pixels to 98 are too few for another, and having scrolled
    // rules out the tap. A tap reports the press point, not the release.
    for (Case const& c : {
             Case{"soft key of the third", {"down 300 20", "up 300 20"}, "soft2 up2 "},
             Case{"soft key at the edge row", {"down 0 27", "up 0 27"}, "soft0 up0 "},
             Case{"knob drag 40 px up", {"down 150 200", "move 150 180", "up 150 160"}, "k1+10=74 k1+10=84 "},
             Case{"knob drag down past the end", {"down 10 230", "up 10 239"}, "k0-4=60 "},
             Case{"knob band not drawn: a tap", {"down 10 200", "up 10 200"}, "tap10,200 ", false},
             Case{"tap", {"down 100 100", "up 105 110"}, "tap100,100 "},
             Case{"40 px drag scrolls twice, no tap", {"down 100 100", "up 100 60"}, "enc+1 enc+1 "},
             Case{"drag down scrolls back", {"down 100 100", "move 100 120", "up 100 120"}, "enc-1 "},
             Case{"scrolled then back: no tap", {"down 100 100", "move 100 80", "up 100 98"}, "enc+1 "},
             Case{"up without down", {"up 10 10", "move 10 10"}, ""},
             Case{"clamped press point", {"down -50 500", "up -50 500"}, "tap0,239 ", false},
         }) {
        Recorder r;
        r.band = c.band;
        // The state carries a press over to the moves and the release after it, so it is shared
        // within a case and fresh for the next.
        TouchState state;
        for (std::string const& t : c.touches) {
            TouchText text;
            ASSERT_TRUE(parseTouch(t, text)) << t;
            applyTouch(state, text, r);
        }
        EXPECT_EQ(r.trace, c.trace) << c.name;
        EXPECT_EQ(state.mode, 0) << c.name;
    }
}

TEST(RemoteTouch, UsbModeTextsKeepWhatDoesNotParse) {
    usbch::Config const now{3, 4, 8, 0x201};
    struct Case {
        char const* text;
        std::uint32_t mask;
        std::int32_t size;
        std::uint32_t reqs;
    };
    // Reading stops at the first number that does not parse, and the rest keep their present
    // values: "7 x 9" changes the mask to 7 but leaves 8, although 9 is a number. Too large a mask
    // becomes 0xFFFFFFFF, while a negative one counts as not parsed.
    for (Case const& c : {Case{"65535 4 16", 65535, 4, 16}, Case{"15", 15, 4, 8}, Case{"x 2 2", 3, 4, 8},
                          Case{"7 x 9", 7, 4, 8}, Case{"99999999999 2 3", 0xFFFFFFFF, 2, 3}, Case{"-1 2 3", 3, 4, 8}}) {
        usbch::Config const got = parseUsbMode(c.text, now);
        EXPECT_EQ(got.chmask, c.mask) << c.text;
        EXPECT_EQ(got.ssize, c.size) << c.text;
        EXPECT_EQ(got.reqNumber, c.reqs) << c.text;
        // The text has no field for the terminal type, so it must come through unchanged.
        EXPECT_EQ(got.terminalType, 0x201) << c.text;
    }
}

}  // namespace
}  // namespace orvl::test
