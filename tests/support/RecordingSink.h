#pragma once
// An event sink that keeps every call, with the frame set before it. Its list
// is reserved up front so recording does not allocate inside an AllocGuard.

#include <cstdint>
#include <vector>

#include "sequencer/EventSink.h"

namespace orvl::test {

class RecordingSink final : public EventSink {
public:
    enum class Kind { NoteOn, NoteOff, Automation, SeqAutomation };

    struct Event {
        Kind kind = Kind::NoteOn;
        unsigned frame = 0;          // the last frame set before the call
        std::uint32_t trackId = 0;
        std::uint32_t programId = 0;  // 0 when the program was null
        std::uint16_t note = 0;
        std::uint8_t velocity = 0;
        std::uint32_t tick = 0;       // the note's or event's own tick
        std::uint32_t length = 0;
        std::uint32_t target = 0;     // automation target code
        float value = 0.0f;
        bool chase = false;
    };

    explicit RecordingSink(std::size_t capacity = 1 << 18) { events.reserve(capacity); }

    void noteOn(Track const& track, Program const* program, NoteEvent const& note) override {
        Event e = base(Kind::NoteOn, track.id, program);
        e.note = note.n;
        e.velocity = note.v;
        e.tick = note.t;
        e.length = note.d;
        events.push_back(e);
    }
    void noteOff(Track const& track, Program const* program, unsigned short note) override {
        Event e = base(Kind::NoteOff, track.id, program);
        e.note = note;
        events.push_back(e);
    }
    void automation(Track& track, AutoEvent const& ev) override {
        Event e = base(Kind::Automation, track.id, nullptr);
        e.tick = ev.t;
        e.target = ev.p;
        e.value = ev.v;
        events.push_back(e);
    }
    void seqAutomation(AutoEvent const& ev, bool chase) override {
        Event e = base(Kind::SeqAutomation, 0, nullptr);
        e.tick = ev.t;
        e.target = ev.p;
        e.value = ev.v;
        e.chase = chase;
        events.push_back(e);
    }
    void setEventFrame(unsigned f) override { frame = f; }

    std::vector<Event> of(Kind kind) const {
        std::vector<Event> out;
        for (Event const& e : events)
            if (e.kind == kind)
                out.push_back(e);
        return out;
    }
    void clear() { events.clear(); }

    std::vector<Event> events;
    unsigned frame = 0;

private:
    Event base(Kind kind, std::uint32_t trackId, Program const* program) const {
        Event e;
        e.kind = kind;
        e.frame = frame;
        e.trackId = trackId;
        e.programId = program ? program->id : 0;
        return e;
    }
};

}  // namespace orvl::test
