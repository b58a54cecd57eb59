#pragma once
// Hands every sequencer call to a list of sinks, in list order. Audio thread.

#include <vector>

#include "sequencer/EventSink.h"

namespace orvl {

class RoutingSink final : public EventSink {
public:
    void noteOn(Track const& track, Program const* program, NoteEvent const& note) override;
    void noteOff(Track const& track, Program const* program, unsigned short note) override;
    void automation(Track& track, AutoEvent const& event) override;
    void seqAutomation(AutoEvent const& event, bool chase) override;
    void setEventFrame(unsigned frame) override;

    std::vector<EventSink*> sinks;  // not owned
};

}  // namespace orvl
