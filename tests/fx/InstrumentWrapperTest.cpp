// The built-in wrapper around an instrument: blocks split at events, notes
// and MIDI, values without glides.

#include <gtest/gtest.h>

#include "AllocGuard.h"
#include "RecordingDsp.h"
#include "WrapperHarness.h"

namespace orvl::fx::test {
namespace {

// Parameter order matters to the tests: LEVEL is index 0 and DECAY index 1, in the parameter
// events as in the recorded values. The definition's maker holds `log`, so the log has to outlive
// the instances built from it.
EffectDef instrument(Log* log) {
    EffectDef d;
    d.id = "test.synth";
    d.name = "Test Synth";
    d.feature = "synthesizer";
    d.params = {db("LEVEL", -24.0f, 24.0f, 0.0f), ms("DECAY", 1.0f, 5000.0f, 200.0f)};
    d.make = recording(log, 2);
    asInstrument(d);
    return d;
}

// Member order is part of the setup: `def` takes the address of `log` and `synth` is built from
// `def`, so both must be declared, and thus constructed, before it. Destruction runs the other way
// round, which keeps the log alive until the instance is gone.
struct Fixture {
    Log log;
    EffectDef def = instrument(&log);
    Instance synth{def};
    th_events ev;

    // One block of 16 frames runs with an empty event list, then its calls are dropped, so each
    // script starts with the block under test. The list has to be initialised first because
    // `render` passes it on.
    Fixture() {
        th_events_init(&ev);
        Stereo s(16);
        render(s, 16);
        log.calls.clear();
    }

    // A failed ASSERT leaves only this helper; the calling test carries on. The event list is not
    // emptied afterwards, so a second render would pass the same events again.
    void render(Stereo& s, std::uint32_t frames) { ASSERT_EQ(synth.run(s, frames, &ev), CLAP_PROCESS_CONTINUE); }

    // The calls as a short script: "P100 N60 P412".
    std::string script() const {
        // Steps are joined by single spaces with none at either end, so an empty log gives "" and
        // the tests can compare whole strings.
        std::string out;
        for (Call const& c : log.calls) {
            if (!out.empty())
                out += ' ';
            switch (c.op) {
            case Call::Set: out += "S"; break;
            case Call::Process: out += "P" + std::to_string(c.n); break;
            case Call::NoteOn: out += "N" + std::to_string(c.n); break;
            case Call::NoteOff: out += "F" + std::to_string(c.n); break;
            case Call::AllOff: out += "A"; break;
            case Call::Prepare: out += "R"; break;
            }
        }
        return out;
    }
};

TEST(InstrumentWrapper, LongBlocksAreRenderedInChunksOf1024) {
    Fixture f;
    Stereo s(3000);
    f.render(s, 3000);
    // 1024 + 1024 + 952 = 3000: the remainder gets a shorter chunk of its own.
    EXPECT_EQ(f.script(), "P1024 P1024 P952");
}

TEST(InstrumentWrapper, NotesSplitTheBlockAtTheirFrames) {
    Fixture f;
    th_events_note(&f.ev, CLAP_EVENT_NOTE_ON, 100, 60, 0.5);
    th_events_note(&f.ev, CLAP_EVENT_NOTE_OFF, 100, 61, 0.0);
    th_events_note(&f.ev, CLAP_EVENT_NOTE_CHOKE, 300, 62, 0.0);
    th_events_note(&f.ev, CLAP_EVENT_NOTE_OFF, 9999, -1, 0.0);  // past the block: at its end
    Stereo s(512);
    f.render(s, 512);
    // Two events at frame 100 cause one split, with no empty chunk between them. The chunks are
    // 100, 300 - 100 = 200 and 512 - 300 = 212 frames. A choke arrives as a plain note-off, and
    // the note-off with key -1 as all-off after the last chunk.
    EXPECT_EQ(f.script(), "P100 N60 F61 P200 F62 P212 A");
    EXPECT_FLOAT_EQ(f.log.of(Call::NoteOn)[0].velocity, 0.5f);
    auto const procs = f.log.of(Call::Process);
    // Chunks are rendered in place: each gets the host's buffer advanced by the frames already
    // done.
    EXPECT_EQ(procs[1].L, s.l.data() + 100);
    EXPECT_EQ(procs[2].R, s.r.data() + 300);
}

TEST(InstrumentWrapper, MidiMessages) {
    struct Case {
        std::uint8_t status, d1, d2;
        char const* script;
    } const cases[] = {
        {0x93, 60, 127, "N60"},  // any channel
        {0x90, 61, 0, "F61"},    // velocity 0 is a note-off
        {0x8F, 62, 64, "F62"},
        {0xB0, 120, 0, "A"},
        {0xB5, 123, 0, "A"},
        {0xB0, 7, 100, ""},      // other controllers do nothing
        {0xE0, 0, 64, ""},
        {0x90, 200, 100, ""},    // not a MIDI data byte
    };
    for (Case const& c : cases) {
        // A new fixture per case, since events and recorded calls would otherwise pile up from one
        // message to the next.
        Fixture f;
        th_events_midi(&f.ev, 0, c.status, c.d1, c.d2);
        Stereo s(64);
        f.render(s, 64);
        std::string expected = c.script;
        // The message sits at frame 0 and so comes before the audio; an ignored one leaves just
        // "P64".
        expected += expected.empty() ? "P64" : " P64";
        EXPECT_EQ(f.script(), expected) << std::hex << int(c.status);
    }
    Fixture f;
    th_events_midi(&f.ev, 0, 0x90, 64, 127);
    Stereo s(8);
    f.render(s, 8);
    EXPECT_FLOAT_EQ(f.log.of(Call::NoteOn)[0].velocity, 1.0f);
}

TEST(InstrumentWrapper, NoteKeysOutsideMidiAreIgnored) {
    Fixture f;
    // Key -1 is a wildcard only for releases; a note-on with it is dropped. 127 is the highest key
    // let through.
    th_events_note(&f.ev, CLAP_EVENT_NOTE_ON, 0, -1, 1.0);
    th_events_note(&f.ev, CLAP_EVENT_NOTE_ON, 0, 128, 1.0);
    th_events_note(&f.ev, CLAP_EVENT_NOTE_OFF, 0, 300, 0.0);
    th_events_note(&f.ev, CLAP_EVENT_NOTE_ON, 0, 127, 1.0);
    Stereo s(8);
    f.render(s, 8);
    EXPECT_EQ(f.script(), "N127 P8");
}

TEST(InstrumentWrapper, ValuesJumpAndReachTheProcessorBeforeNotesAndAudio) {
    Fixture f;
    th_events_param(&f.ev, 10, 0, 12.0);
    th_events_note(&f.ev, CLAP_EVENT_NOTE_ON, 10, 48, 1.0);
    th_events_param(&f.ev, 20, 1, 1000.0);
    Stereo s(64);
    f.render(s, 64);
    // At frame 10 the value is set before the note that shares its frame, so the note starts with
    // the new LEVEL. The change at 20 splits again: 20 - 10 = 10, then 64 - 20 = 44.
    EXPECT_EQ(f.script(), "P10 S N48 P10 S P44");
    auto const sets = f.log.of(Call::Set);
    EXPECT_EQ(sets[0].values[0], 12.0f);
    // Each set carries the full list of values, so LEVEL is still 12 when only DECAY changes.
    EXPECT_EQ(sets[1].values[0], 12.0f);
    EXPECT_EQ(sets[1].values[1], 1000.0f);
}

TEST(InstrumentWrapper, OutputIsClearedBeforeTheInstrumentAdds) {
    Fixture f;
    f.log.add = 0.25f;
    Stereo s(300, 5.0f, -5.0f);
    f.render(s, 300);
    // Without the clearing, the old contents would show through as 5.25 on the left and -4.75 on
    // the right.
    EXPECT_EQ(s.l[0], 0.25f);
    EXPECT_EQ(s.r[299], 0.25f);
}

TEST(InstrumentWrapper, MonoOutputRendersTheRightSideIntoAClearedScratch) {
    Fixture f;
    f.log.add = 0.25f;
    std::vector<float> mono(1500, 3.0f);
    float* ch[1] = {mono.data()};
    th_block b{};
    b.frames = 1500;
    b.out = ch;
    b.out_channels = 1;
    ASSERT_EQ(th_process(f.synth.plugin(), &b), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(f.script(), "P1024 P476");
    // The last frame lies in the second chunk (1024 + 476 = 1500), so clearing has to cover later
    // chunks too; otherwise this would read 3.25.
    EXPECT_EQ(mono[1499], 0.25f);
    // Were both sides the same buffer, the instrument would add its signal to it twice.
    EXPECT_NE(f.log.calls[0].R, f.log.calls[0].L);
}

TEST(InstrumentWrapper, WithoutAnOutputTheEventsAreNotLookedAt) {
    Fixture f;
    th_events_param(&f.ev, 0, 0, 12.0);
    th_events_note(&f.ev, CLAP_EVENT_NOTE_ON, 0, 60, 1.0);
    // Zero-initialising leaves the block with no output buffers and no channels, while the events
    // are still attached.
    th_block b{};
    b.frames = 64;
    b.events = &f.ev;
    ASSERT_EQ(th_process(f.synth.plugin(), &b), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(f.script(), "");
    // LEVEL keeps its default of 0, so the 12.0 event was dropped, not just kept from the
    // processor.
    EXPECT_EQ(f.synth.value(0), 0.0);
}

TEST(InstrumentWrapper, PortsAndNoTail) {
    Fixture f;
    auto const* audio = f.synth.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    // The bool asks for input ports when true and output ports when false.
    EXPECT_EQ(audio->count(f.synth.plugin(), true), 0u);
    EXPECT_EQ(audio->count(f.synth.plugin(), false), 1u);
    auto const* notes = f.synth.ext<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(f.synth.plugin(), true), 1u);
    EXPECT_EQ(notes->count(f.synth.plugin(), false), 0u);
    clap_note_port_info_t info;
    ASSERT_TRUE(notes->get(f.synth.plugin(), 0, true, &info));
    EXPECT_EQ(info.id, 0u);
    EXPECT_STREQ(info.name, "Notes");
    EXPECT_EQ(info.supported_dialects, unsigned(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
    EXPECT_EQ(info.preferred_dialect, unsigned(CLAP_NOTE_DIALECT_CLAP));
    EXPECT_FALSE(notes->get(f.synth.plugin(), 1, true, &info));
    EXPECT_FALSE(notes->get(f.synth.plugin(), 0, false, &info));
    EXPECT_EQ(th_ext(f.synth.plugin(), CLAP_EXT_TAIL), nullptr);
}

TEST(InstrumentWrapper, ProcessAllocatesNothing) {
    Fixture f;
    for (int i = 0; i < 8; ++i) {
        // The last event falls at 40 x 7 + 2 = 282, inside both the 2048-frame and the 700-frame
        // block, so both calls handle the whole list.
        th_events_param(&f.ev, 40u * i, 0, i);
        th_events_note(&f.ev, CLAP_EVENT_NOTE_ON, 40u * i + 1, static_cast<std::int16_t>(40 + i), 0.8);
        th_events_midi(&f.ev, 40u * i + 2, 0x80, static_cast<std::uint8_t>(40 + i), 0);
    }
    Stereo s(2048);
    std::vector<float> mono(700);
    float* ch[1] = {mono.data()};
    th_block m{};
    m.frames = 700;
    m.out = ch;
    m.out_channels = 1;
    m.events = &f.ev;
    // The guard starts counting only after the buffers and events exist, because building those
    // allocates. The stereo call then needs more than one chunk, and the mono call takes the path
    // with the scratch right side.
    orvl::test::AllocGuard guard;
    f.render(s, 2048);
    th_process(f.synth.plugin(), &m);
    EXPECT_EQ(guard.count(), 0u);
}

}  // namespace
}  // namespace orvl::fx::test
