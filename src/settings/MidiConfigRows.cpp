/*
 * Turns a MidiConfig into the rows of its configuration screen: visible picks the row ids and
 * their order, and label and text give an id its name and value. Ids are not in display order,
 * because the time-code rows 9 and 10 go in before 7 and 8. clampFrames fits the start frame to
 * mtcRate through lastFrame.
 */
#include <algorithm>
#include <cstdio>

#include "settings/SettingsFiles.h"

namespace orvl {

std::vector<int> MidiConfig::visible() const {
    std::vector<int> rows{0, 1, 2, 3, 4, 5, 6};
    if (syncOut == 2)
        rows.push_back(9);
    if (syncOut == 2 || syncIn == 2)
        rows.push_back(kStartRow);
    rows.push_back(7);
    rows.push_back(8);
    return rows;
}

char const* MidiConfig::label(int row) {
    static char const* const kLabels[] = {"MIDI Port",     "MIDI In Channel", "MIDI Out Channel",      "Pad MIDI In",
                                          "Pad MIDI Out",  "MIDI Sync In",    "MIDI Sync Out",         "MIDI Thru",
                                          "Receive Program Change", "MTC Frame Rate", "MTC Start"};
    return row >= 0 && row <= kStartRow ? kLabels[row] : "";
}

char const* MidiConfig::rateText(int rate) {
    static char const* const kRates[] = {"24", "25", "30 Drop", "30"};
    return kRates[std::clamp(rate, 0, 3)];
}

std::string MidiConfig::startText() const {
    char text[48];
    // Four ints of at most 11 characters, three separators and the terminator make 48, so even
    // unclamped fields fit.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%02d", mtcStartH, mtcStartM, mtcStartS,
                  mtcRate == 2 ? ';' : ':', mtcStartF);
    return text;
}

std::string MidiConfig::text(int row) const {
    static char const* const kSync[] = {"Off", "MIDI Clock", "MTC"};
    auto onOff = [](int v) { return std::string((v & 1) ? "On" : "Off"); };
    switch (row) {
        case 0: return port == 1 ? "USB" : "External";
        case 1: return inChannel == 0 ? "All" : std::to_string(inChannel);
        case 2: return std::to_string(outChannel);
        case 3: return onOff(padIn);
        case 4: return padOut == 0 ? "Never" : padOut == 2 ? "Empty" : "Always";
        // Values other than 0 and 2 show as Always.
        case 5: return kSync[std::clamp(syncIn, 0, 2)];
        case 6: return kSync[std::clamp(syncOut, 0, 2)];
        case 7: return onOff(thru);
        case 8: return programChange != 0 ? "Sequence" : "Off";
        case 9: return rateText(mtcRate);
        case kStartRow: return startText();
        default: return {};
    }
}

int MidiConfig::lastFrame(int rate) { return rate == 0 ? 23 : rate == 1 ? 24 : 29; }

void MidiConfig::clampFrames() {
    mtcStartF = std::min(mtcStartF, lastFrame(mtcRate));
    // At drop-frame, 00:11:00 with frame 1 moves to frame 2, while 00:10:00 keeps it.
    if (mtcRate == 2 && mtcStartS == 0 && mtcStartM % 10 != 0 && mtcStartF < 2)
        mtcStartF = 2;
}

}  // namespace orvl
