#pragma once
// Plays the sequencer's notes except those of one track that ERASE holds:
// those go back to the UI as erase events, which remove them from its
// project, instead of being heard. Audio side.

#include <cstdint>

#include "sequencer/EventSink.h"

namespace orvl {

class EngineLink;
class RoutingSink;
struct EngineParams;

class EraseSink final : public EventSink {
public:
    EraseSink(RoutingSink& next, EngineParams const& params, EngineLink& link)
        : next_(&next), params_(&params), link_(&link) {}
    void noteOn(Track const& track, Program const* program, NoteEvent const& note) override;
    void noteOff(Track const& track, Program const* program, unsigned short note) override;
    void automation(Track& track, AutoEvent const& event) override;
    void seqAutomation(AutoEvent const& event, bool chase) override;
    void setEventFrame(unsigned frame) override;

    std::uint32_t trackId = 0;

private:
    RoutingSink* next_;
    EngineParams const* params_;
    EngineLink* link_;
};

}  // namespace orvl
