/*
 * Drives ClapFx, the host side of one CLAP plugin instance, mostly against a recording plugin that
 * notes the calls and events it receives. Values and notes are queued first and reach the plugin
 * with the next process call, so each test queues, runs a block and then looks at the record.
 * Failures are reported through one shared notice queue, which tests empty before or after use.
 * Further tests cover the event queue alone, the transport sent with a block, and a strict fixture
 * plugin that counts breaches of the calling rules.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "Emulation.h"

#include <cmath>
#include <thread>
#include <vector>

#include "AllocGuard.h"
#include "RecordingPlugin.h"
#include "plugins/ClapFx.h"
#include "plugins/FxCatalog.h"
#include "plugins/Notices.h"
#include "platform/SystemProbes.h"

using namespace orvl;
using test::RecordingFactory;
using test::RecordingPlugin;

namespace {

// Members are destroyed in reverse order, so fx goes before the record, factory and plugin it
// works with. Keep fx declared after those three.
struct Rig {
    RecordingPlugin plug;
    RecordingFactory factory;
    FxPlugin rec;
    std::unique_ptr<ClapFx> fx;
    std::vector<float> l, r;

    explicit Rig(bool instrument = false, int maxFrames = 256, double rate = 48000) {
        // Drops notices left by earlier tests, so that a test can count its own.
        printFxNotices();
        factory.next = &plug;
        test::listThrough(rec, factory, "test.recording", instrument);
        fx = ClapFx::create(rec, rate, maxFrames);
    }
    // Both channels are refilled for each block and processed in place, so l and r afterwards hold
    // the output.
    void block(int frames, float value = 1.0f) {
        l.assign(static_cast<std::size_t>(frames), value);
        r.assign(static_cast<std::size_t>(frames), value);
        fx->process(l.data(), r.data(), frames, SongPos{}, nullptr, nullptr);
    }
};

}  // namespace

TEST(ClapFx, BlocksAreCutIntoPiecesAndEventsLandInTheFirst) {
    Rig rig;
    ASSERT_NE(rig.fx, nullptr);
    EXPECT_EQ(rig.rec.users.load(), 1);
    // A block of no frames makes no process call and does not even start processing.
    rig.block(0);
    EXPECT_TRUE(rig.plug.calls.empty());
    EXPECT_EQ(rig.plug.starts, 0);

    rig.fx->setValue(7, 0.2);
    // Frame 500 lies beyond the first piece of 256 frames. The events all go into that piece, so
    // the note is pulled back to its last frame, 255.
    rig.fx->noteOn(60, 1.0f, 500);
    // A second value for the same parameter replaces the queued one, so a single event with 0.9
    // arrives.
    rig.fx->setValue(7, 0.9);
    rig.block(600);
    // 600 frames at no more than 256 a call make 256 + 256 + 88.
    EXPECT_EQ(rig.plug.calls, (std::vector<std::uint32_t>{256, 256, 88}));
    ASSERT_EQ(rig.plug.events[0].size(), 2u);
    EXPECT_EQ(rig.plug.events[0][0].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(rig.plug.events[0][0].value, 0.9);
    EXPECT_EQ(rig.plug.events[0][1].type, CLAP_EVENT_NOTE_ON);
    EXPECT_EQ(rig.plug.events[0][1].time, 255u);
    EXPECT_TRUE(rig.plug.events[1].empty());
    // The input was 1.0, so 0.5 is what the plugin wrote, brought back into the caller's buffer.
    EXPECT_EQ(rig.l[0], 0.5f);

    // Destroying the instance stops, deactivates and destroys the plugin once each and gives back
    // its use of the record.
    rig.fx.reset();
    EXPECT_EQ(rig.rec.users.load(), 0);
    EXPECT_EQ(rig.plug.stops, 1);
    EXPECT_EQ(rig.plug.deactivations, 1);
    EXPECT_EQ(rig.plug.destroys, 1);
}

TEST(ClapFx, ANoteOffQueuedBeforeARestrikeNeverLandsAfterIt) {
    Rig rig;
    rig.fx->noteOn(60, 1.0f, 10);
    // This release at 100 belongs to the first strike, but key 60 is struck again at 40. Left at
    // 100 it would cut off the new note, so it moves to 40 and goes ahead of that strike.
    rig.fx->noteOff(60, 100);
    rig.fx->noteOn(60, 1.0f, 40);
    rig.fx->noteOn(62, 1.0f, 20);
    rig.block(256);
    std::vector<std::pair<std::uint16_t, std::uint32_t>> seen;
    for (auto const& e : rig.plug.events[0])
        seen.emplace_back(e.type, e.time);
    using P = std::pair<std::uint16_t, std::uint32_t>;
    EXPECT_EQ(seen, (std::vector<P>{{CLAP_EVENT_NOTE_ON, 10}, {CLAP_EVENT_NOTE_ON, 20}, {CLAP_EVENT_NOTE_OFF, 40},
                                    {CLAP_EVENT_NOTE_ON, 40}}));
}

TEST(ClapEvents, TheLast128SlotsAreKeptForNoteOffs) {
    ClapEvents q(1024);
    // Of 1000 note-ons the first 896 fit, since 1024 less the 128 kept slots leaves 896. The rest
    // are dropped, as is the value queued next.
    for (int i = 0; i < 1000; ++i)
        q.noteOn(i % 128, 1.0f, static_cast<std::uint32_t>(i));
    EXPECT_EQ(q.size(), 896u);
    q.setValue(1, 0.5);
    EXPECT_EQ(q.size(), 896u);
    for (int i = 0; i < 128; ++i)
        q.noteOff(1, 0);
    EXPECT_EQ(q.size(), 1024u);
    // Losing a note-off would leave a note sounding, so note-on 895 is removed instead. The later
    // entries move down one place, and the new release takes the last slot, 1023.
    q.noteOff(99, 7);  // full: the newest note-on gives way
    EXPECT_EQ(q.size(), 1024u);
    EXPECT_EQ(q.header(1023).type, CLAP_EVENT_NOTE_OFF);
    EXPECT_EQ(q.header(1023).time, 7u);
    EXPECT_EQ(q.header(894).type, CLAP_EVENT_NOTE_ON);
    EXPECT_EQ(q.header(894).time, 894u);
    EXPECT_EQ(q.header(895).type, CLAP_EVENT_NOTE_OFF);  // note-on 895 is gone

    ClapEvents offs(1024);
    for (int i = 0; i < 1100; ++i)
        offs.noteOff(1, 0);  // no note-on to give way: dropped
    EXPECT_EQ(offs.size(), 1024u);
}

TEST(ClapFx, AFailingCallLeavesTheBlockDryOrSilentAndStops) {
    for (bool instrument : {false, true}) {
        SCOPED_TRACE(instrument);
        Rig rig(instrument);
        rig.plug.failProcess = true;
        rig.block(600, 0.25f);
        // 600 frames would need three calls; the first failure ends the block.
        EXPECT_EQ(rig.plug.calls.size(), 1u);
        EXPECT_TRUE(rig.fx->stopped);
        // An effect passes its input through, while an instrument has no input worth hearing and
        // gives silence.
        float const want = instrument ? 0.0f : 0.25f;
        EXPECT_EQ(rig.l[0], want);
        EXPECT_EQ(rig.l[599], want);
        EXPECT_EQ(rig.r[300], want);
        // Once stopped, later blocks are handled the same way without calling the plugin again.
        rig.block(256, 0.75f);
        EXPECT_EQ(rig.plug.calls.size(), 1u);
        EXPECT_EQ(rig.l[10], instrument ? 0.0f : 0.75f);
        std::vector<FxNotice> const notices = printFxNotices();
        // Two blocks were run, but the failure is reported once.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].name, "test.recording");
        EXPECT_TRUE(notices[0].badAudio);
    }
}

TEST(ClapFx, OneNaNZeroesTheWholeBlockAndStops) {
    Rig rig;
    rig.plug.putNaN = true;
    rig.block(256);
    EXPECT_TRUE(rig.fx->stopped);
    // Unlike a failed call, which leaves an effect's input standing, a NaN in the output clears
    // both channels completely.
    for (float v : rig.l)
        ASSERT_EQ(v, 0.0f);
    for (float v : rig.r)
        ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(printFxNotices().size(), 1u);
}

TEST(ClapFx, StateRefusedIsNotSavedOverTheBlob) {
    Rig rig;
    EXPECT_FALSE(rig.fx->loadState(""));
    EXPECT_TRUE(rig.fx->loadState("abcdefg"));
    EXPECT_EQ(rig.plug.loaded, "abcdefg");
    std::string out = "old";
    EXPECT_TRUE(rig.fx->saveState(out));
    EXPECT_EQ(out, "saved");

    rig.plug.stateAccepted = false;
    EXPECT_FALSE(rig.fx->loadState("xyz"));
    out = "the project's blob";
    // After a refused load the plugin does not hold the project's state. Saving therefore fails
    // and leaves the string untouched, so the blob it refused is not lost.
    EXPECT_FALSE(rig.fx->saveState(out));
    EXPECT_EQ(out, "the project's blob");

    Rig stateless;
    stateless.plug.withState = false;
    EXPECT_FALSE(stateless.fx->loadState("abc"));
    EXPECT_FALSE(stateless.fx->saveState(out));
    // 144000 frames are three seconds at 48000 Hz.
    EXPECT_EQ(stateless.fx->tailFrames(), 144000u);
}

TEST(ClapFx, NotesBecomeMidiForMidiOnlyInstruments) {
    RecordingPlugin plug;
    // The plugin takes MIDI only, so note events must be turned into MIDI bytes.
    plug.dialects = CLAP_NOTE_DIALECT_MIDI;
    RecordingFactory factory;
    factory.next = &plug;
    FxPlugin rec;
    test::listThrough(rec, factory, "test.midi", true);
    auto fx = ClapFx::create(rec, 48000, 256);
    ASSERT_NE(fx, nullptr);
    EXPECT_TRUE(fx->notesAsMidi);
    fx->noteOn(60, 0.5f, 0);
    // Key 200 is limited to 127. Velocity 0.001 would round to 0, which MIDI reads as a note-off,
    // so it is raised to 1.
    fx->noteOn(200, 0.001f, 1);
    fx->noteOn(61, 1.0f, 2);
    fx->noteOff(61, 3);
    fx->allNotesOff();  // frame 0: after the note-on queued earlier at frame 0
    std::vector<float> l(64), r(64);
    fx->process(l.data(), r.data(), 64, SongPos{}, nullptr, nullptr);
    std::vector<std::vector<int>> bytes;
    for (auto const& e : plug.events[0]) {
        EXPECT_EQ(e.type, CLAP_EVENT_MIDI);
        bytes.push_back({e.midi[0], e.midi[1], e.midi[2]});
    }
    // Velocity 0.5 times 127 is 63.5 and gives 64. The all-notes-off message sorts by its frame,
    // ahead of the notes at frames 1 to 3, though it was queued last.
    EXPECT_EQ(bytes, (std::vector<std::vector<int>>{
                         {0x90, 60, 64}, {0xB0, 0x7B, 0x00}, {0x90, 127, 1}, {0x90, 61, 127}, {0x80, 61, 0}}));

    RecordingPlugin both;
    both.dialects = CLAP_NOTE_DIALECT_MIDI | CLAP_NOTE_DIALECT_CLAP;
    factory.next = &both;
    FxPlugin rec2;
    test::listThrough(rec2, factory, "test.both", true);
    // When a plugin takes both dialects, CLAP notes are preferred.
    EXPECT_FALSE(ClapFx::create(rec2, 48000, 256)->notesAsMidi);
}

TEST(ClapFx, ProcessAllocatesNothing) {
    Rig rig;
    // The recorder's own lists would allocate, so recording is off.
    rig.plug.record = false;
    rig.block(256);  // starts processing
    // The buffers get their full size before the guard starts counting. 600 frames also take the
    // path that cuts a block into pieces.
    rig.l.assign(600, 0.1f);
    rig.r.assign(600, 0.1f);
    test::AllocGuard guard;
    for (int i = 0; i < 4; ++i) {
        rig.fx->setValue(1, 0.5);
        rig.fx->noteOn(60, 1.0f, 3);
        rig.fx->noteOff(60, 9);
        rig.fx->process(rig.l.data(), rig.r.data(), 600, SongPos{}, nullptr, nullptr);
    }
    // Posting a notice happens on the audio path too, so it must not allocate either. The queue is
    // emptied after the count is read.
    notice::post(nullptr, notice::kNaN);
    EXPECT_EQ(guard.count(), 0u);
    printFxNotices();
}

TEST(HostTransport, BarsFollowTheSongPosition) {
    struct Case {
        SongPos pos;
        std::int32_t bar;
        double barStart;
        std::uint32_t flags;
    };
    auto at = [](double beats, std::int32_t num, std::int32_t den, double barStart, std::int32_t bar, bool playing) {
        SongPos p;
        p.tempo = 100;
        p.beats = beats;
        p.tsNum = num;
        p.tsDen = den;
        p.barStart = barStart;
        p.bar = bar;
        p.playing = playing;
        return p;
    };
    // A bar of 6/8 is three quarter-note beats, so with no known bar, beat 7.5 lies in bar 2,
    // which starts at 6. From bar 2 at beat 8 in 4/4, beat 15 is one whole bar further: bar 3 at
    // 12. Flags 11 stand for tempo, beats and time signature; playing adds 16.
    Case const cases[] = {
        {at(7.5, 6, 8, -1, -1, false), 2, 6.0, 11},
        {at(15, 4, 4, 8, 2, true), 3, 12.0, 27},
        {at(9, 4, 4, 8, 2, true), 2, 8.0, 27},  // still inside the known bar
        {at(3, 0, 0, -1, -1, false), 0, 0.0, 11},  // a signature below 1 counts as 1/1
    };
    for (Case const& c : cases) {
        clap_event_transport_t const t = transportFor(c.pos);
        EXPECT_EQ(t.bar_number, c.bar) << c.pos.beats;
        // CLAP gives beat positions as fixed-point numbers with 2^31 to the beat.
        EXPECT_EQ(t.bar_start, std::llround(c.barStart * 2147483648.0)) << c.pos.beats;
        EXPECT_EQ(t.flags, c.flags);
        EXPECT_EQ(t.song_pos_beats, std::llround(c.pos.beats * 2147483648.0));
        EXPECT_EQ(t.header.size, 104u);
        EXPECT_EQ(t.header.type, CLAP_EVENT_TRANSPORT);
    }
}

TEST(ClapFx, TheStrictPluginSeesNoBreachFromCreationToDestruction) {
    ORVL_SKIP_UNDER_EMULATION();
    std::string const path = std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/orvl_fixture_strict.clap";
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    // Both symbols live inside the loaded library, so they can be read only while it stays open.
    int const* breaches = static_cast<int*>(::dlsym(handle, "fixture_breaches"));
    char const* last = static_cast<char const*>(::dlsym(handle, "fixture_last_breach"));
    FxCatalog::get();
    FxCatalog cat{FxCatalog::Empty{}};
    auto rec = std::make_unique<FxPlugin>();
    rec->id = rec->name = "test.strict.fx";
    rec->path = path;
    // Taken before the pointer is moved into the list; the record itself stays where it is.
    FxPlugin& plugin = *rec;
    cat.effects.push_back(std::move(rec));
    ASSERT_NE(plugin.inst(), nullptr);
    readPluginInfo(plugin, plugin.inst());

    for (bool stopFirst : {true, false}) {
        auto fx = ClapFx::create(plugin, 48000, 128);
        ASSERT_NE(fx, nullptr);
        // CLAP separates main-thread from audio-thread calls. Creation and destruction happen on
        // the test's thread, processing on this one.
        std::thread render([&] {
            res::tCore = 0;
            std::vector<float> l(300, 0.5f), r(300, 0.5f);
            fx->setValue(0, 1.0);
            fx->process(l.data(), r.data(), 300, SongPos{}, nullptr, nullptr);
            fx->process(l.data(), r.data(), 300, SongPos{}, nullptr, nullptr);
            // The two rounds cover both ways to end: a stop on the render thread, or one left to
            // the destructor.
            if (stopFirst)
                fx->stopProcessing();
        });
        // The join must come before the reset, or the instance could be destroyed while it is
        // still processing.
        render.join();
        fx.reset();  // without stopFirst the destructor stops it
        EXPECT_EQ(*breaches, 0) << last;
    }
    ::dlclose(handle);
}
