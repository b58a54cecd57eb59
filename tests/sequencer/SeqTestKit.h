#pragma once
// The sequencer tests' harness: event builders, a fixture project, a player
// that runs it into a recording sink and the text its notes read as.

#include <cmath>
#include <cstdint>
#include <string>

#include "Notes.h"
#include "RecordingSink.h"
#include "model/Project.h"
#include "sequencer/Sequencer.h"

namespace orvl::test {

inline AutoEvent autoAt(std::uint32_t t, std::uint32_t p, float v, std::int16_t tg = -1) {
    AutoEvent e;
    e.t = t;
    e.p = p;
    e.v = v;
    e.tg = tg;
    return e;
}

// A project at 120 BPM with one drum program and one looping 4/4 sequence.
struct PlayFixture {
    Project project;
    Program* kit = nullptr;
    Sequence* seq = nullptr;

    explicit PlayFixture(int bars = 1) {
        project.bpm = 120.0;
        kit = &project.addProgram("Kit", ProgramType::Drum);
        seq = &project.addSequence("Seq");
        seq->bars = static_cast<std::uint16_t>(bars);
        seq->loopEnd = static_cast<std::uint32_t>(bars);
    }
    PlayFixture(PlayFixture const&) = delete;
    PlayFixture& operator=(PlayFixture const&) = delete;

    Track& addTrack(std::int8_t type = 0) {
        Track& t = seq->tracks.emplace_back();
        t.id = project.newId();
        t.type = type;
        t.program = kit->id;
        return t;
    }
};

// The fixture's sequence, current and playing, into a recording sink.
struct Player {
    PlayFixture f;
    Sequencer s{f.project};
    RecordingSink sink;

    explicit Player(int bars = 1) : f(bars) {
        s.current = f.seq;
        s.playing = true;
    }
    // Plays [from, from + ticks) in one block at 120 BPM / 48 kHz (25 frames a tick).
    void play(double from, double ticks) {
        s.locate(from, -1);
        s.process(static_cast<unsigned>(ticks * 25), 48000, sink);
    }
};

// The notes as a compact text: "+n" for a note-on, "-n" for a note-off, "@frame" when asked.
inline std::string trace(RecordingSink const& sink, bool frames = false) {
    std::string out;
    for (auto const& e : sink.events) {
        if (e.kind != RecordingSink::Kind::NoteOn && e.kind != RecordingSink::Kind::NoteOff)
            continue;
        if (!out.empty())
            out += ' ';
        out += (e.kind == RecordingSink::Kind::NoteOn ? '+' : '-') + std::to_string(e.note);
        if (frames)
            out += '@' + std::to_string(e.frame);
    }
    return out;
}

// Plays blocks and makes the recorded frames absolute (counted from the first block).
inline void runBlocks(Sequencer& s, RecordingSink& sink, unsigned frames, int blocks, unsigned rate = 48000,
                      std::uint64_t* base = nullptr) {
    std::uint64_t local = 0;
    std::uint64_t& at = base ? *base : local;
    for (int b = 0; b < blocks; ++b) {
        std::size_t const before = sink.events.size();
        s.process(frames, rate, sink);
        for (std::size_t i = before; i < sink.events.size(); ++i)
            sink.events[i].frame += static_cast<unsigned>(at);
        at += frames;
    }
}

// The tick that lies at an absolute frame, at a constant tempo.
inline double tickAtFrame(std::uint64_t frame, double bpm, unsigned rate = 48000) {
    return static_cast<double>(frame) * bpm / 60.0 * kTicksPerQuarter / rate;
}

}  // namespace orvl::test
