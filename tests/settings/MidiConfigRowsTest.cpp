// The MIDI configuration's rows as the page lists them: which rows show for
// the sync modes, and each row's value text, out-of-range values clamped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/SettingsFiles.h"

namespace orvl {
namespace {

// Joins the labels in the order `visible` gives them, with a bar between entries and none at
// either end, so one comparison checks both which rows show and their order.
std::string labels(MidiConfig const& c) {
    std::string out;
    for (int id : c.visible())
        out += std::string(out.empty() ? "" : "|") + MidiConfig::label(id);
    return out;
}

TEST(MidiConfigRows, TheTimeCodeRowsShowWhileTimeCodeIsSentOrReceived) {
    // `head` ends with a bar and `tail` does not, so a non-empty middle has to end with one too.
    std::string const head = "MIDI Port|MIDI In Channel|MIDI Out Channel|Pad MIDI In|Pad MIDI Out|MIDI Sync In|"
                             "MIDI Sync Out|";
    std::string const tail = "MIDI Thru|Receive Program Change";
    struct Case {
        int syncIn, syncOut;
        std::string middle;
        std::size_t count;
    };
    // Sending time code (syncOut 2) shows the frame rate and the start, while receiving it (syncIn
    // 2) shows only the start. With both on, each row still appears once: 9 + 2 = 11.
    Case const cases[] = {
        {0, 0, "", 9},
        {1, 1, "", 9},
        {0, 2, "MTC Frame Rate|MTC Start|", 11},
        {2, 0, "MTC Start|", 10},
        {2, 2, "MTC Frame Rate|MTC Start|", 11},
    };
    for (Case const& c : cases) {
        MidiConfig m;
        m.syncIn = c.syncIn;
        m.syncOut = c.syncOut;
        EXPECT_EQ(labels(m), head + c.middle + tail) << c.syncIn << "/" << c.syncOut;
        EXPECT_EQ(m.visible().size(), c.count);
    }
}

TEST(MidiConfigRows, ValueTexts) {
    // Rows are addressed by a fixed id, not by their place on the page: 9 and 10 are the time code
    // rows, although they are listed before row 7. `set` is a plain function pointer, so its
    // lambdas cannot capture anything.
    struct Case {
        int row;
        void (*set)(MidiConfig&);
        std::string text;
    };
    // Most values past the end take the nearest choice, such as port 7 giving External and syncOut
    // -3 giving Off. Pad input differs: 3 reads On but 2 reads Off. At rate 2, drop frame, a
    // semicolon stands before the frames.
    Case const cases[] = {
        {0, [](MidiConfig& m) { m.port = 1; }, "USB"},
        {0, [](MidiConfig& m) { m.port = 7; }, "External"},
        {1, [](MidiConfig& m) { m.inChannel = 0; }, "All"},
        {1, [](MidiConfig& m) { m.inChannel = 12; }, "12"},
        {2, [](MidiConfig& m) { m.outChannel = 16; }, "16"},
        {3, [](MidiConfig& m) { m.padIn = 3; }, "On"},
        {3, [](MidiConfig& m) { m.padIn = 2; }, "Off"},
        {4, [](MidiConfig& m) { m.padOut = 0; }, "Never"},
        {4, [](MidiConfig& m) { m.padOut = 2; }, "Empty"},
        {4, [](MidiConfig& m) { m.padOut = 9; }, "Always"},
        {5, [](MidiConfig& m) { m.syncIn = 1; }, "MIDI Clock"},
        {5, [](MidiConfig& m) { m.syncIn = 5; }, "MTC"},
        {6, [](MidiConfig& m) { m.syncOut = -3; }, "Off"},
        {7, [](MidiConfig& m) { m.thru = 1; }, "On"},
        {8, [](MidiConfig& m) { m.programChange = 4; }, "Sequence"},
        {8, [](MidiConfig& m) { m.programChange = 0; }, "Off"},
        {9, [](MidiConfig& m) { m.mtcRate = 2; }, "30 Drop"},
        {9, [](MidiConfig& m) { m.mtcRate = 8; }, "30"},
        {9, [](MidiConfig& m) { m.mtcRate = -1; }, "24"},
        {10, [](MidiConfig& m) { m.mtcStartH = 1, m.mtcStartM = 2, m.mtcStartS = 3, m.mtcStartF = 4; }, "01:02:03:04"},
        {10, [](MidiConfig& m) { m.mtcRate = 2, m.mtcStartM = 1, m.mtcStartF = 2; }, "00:01:00;02"},
    };
    for (Case const& c : cases) {
        // A fresh config for each case leaves the other fields at their defaults; the last case
        // counts on hour and second being 0.
        MidiConfig m;
        c.set(m);
        EXPECT_EQ(m.text(c.row), c.text) << "row " << c.row;
    }
}

}  // namespace
}  // namespace orvl
