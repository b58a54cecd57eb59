#pragma once
// Applies track automation to a project through applyAutomation and reports
// side effects through hooks; passes the Flex Beat sequence events on. With a
// changedHook set it never inserts (the audio thread's way: the change goes
// to the UI thread, which applies it with insert on its own copy).

#include <functional>

#include "sequencer/ApplyAutomation.h"
#include "sequencer/EventSink.h"

namespace orvl {

class AutomationSink final : public EventSink {
public:
    void noteOn(Track const&, Program const*, NoteEvent const&) override {}
    void noteOff(Track const&, Program const*, unsigned short) override {}
    void automation(Track& track, AutoEvent const& event) override;
    void seqAutomation(AutoEvent const& event, bool chase) override;

    ProgramHook programHook;
    std::function<void(Track const& track, AutoEvent const& event)> changedHook;
    FxHook fxHook;
    MidiHook midiHook;
    QLinkHook qlinkHook;
    std::function<void(AutoEvent const& event, bool chase)> sequenceHook;
    Project* project = nullptr;  // not owned
    // Where the project's effect parameters are found (not owned); none: effect
    // automation changes nothing. The audio thread's is a table made with the copy.
    FxTargets const* targets = nullptr;
};

}  // namespace orvl
