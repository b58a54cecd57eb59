#pragma once
// A plain snapshot of Step Edit for drawing, and the painter that draws it:
// soft keys, the header with the track and position, four rows of events, a
// scroll bar and the knob band of the selected event.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "model/Sequence.h"
#include "screens/sequence/StepEditNav.h"

namespace orvl {

struct EventRow {
    std::uint32_t bar = 0, beat = 0, tick = 0;  // from 0; tick within the beat
    std::string text;
    bool held = false;
    std::string valueLabel;  // empty: no value column
    std::string valueText;
};

struct StepEditView {
    enum class Detail { None, Note, Tempo, Automation, SeqEvent };

    std::string trackName;
    std::string nowText;
    std::string tcLabel = "1/16";
    std::string swingText = "50%";
    int column = 0;
    bool editing = false;
    int viewFilter = 0;
    bool pickLatched = false;
    int rowCount = 0;
    int selected = 0;
    int firstRow = 0;
    std::vector<EventRow> rows;  // model rows firstRow .. firstRow + 7
    Detail detail = Detail::None;
    // A note's knob texts: for each knob its label, value, SHIFT label and SHIFT value.
    std::array<std::string, 12> noteTexts;
    std::string detailTime, detailValue;
};

struct BarBeatTick {
    std::uint32_t bar = 0, beat = 0, tick = 0;
};
// Where a tick falls in the sequence (4/4 bars without one).
BarBeatTick positionOf(Sequence const* seq, std::uint32_t tick);
std::string positionText(Sequence const* seq, std::uint32_t tick);

// The list text of a row, and the value part of a sequence event's text.
std::string stepRowText(StepEditNav const& nav, StepEditNav::Item const& item);
std::string seqEventValue(StepEditNav const& nav, AutoEvent const& ev);

// Builds the snapshot; runs fresh() and drops value editing where no note row is selected.
StepEditView buildStepEditView(StepEditNav& nav, std::string swingText, bool pickLatched);

void drawStepEditScreen(juce::Graphics& g, StepEditView const& view, int w, int h, bool shift);

}  // namespace orvl
