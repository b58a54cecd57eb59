/*
 * Drives a Sampler block by block and checks how it plays, mutes, replaces and retires instrument
 * plug-ins, plus one test of side-chain order. A project change goes through prepareFx, which
 * makes the instances into readyInsts, then syncFx, which moves them into instBuses and puts
 * replaced ones into handover. The next rendered block stops those, and the publish after that
 * destroys them. The tests make the calls of both sides themselves, so they set the order.
 * ToneInstrument gives a constant level for each held note and logs its calls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocGuard.h"
#include "ToneInstrument.h"
#include "engine/Sampler.h"

namespace orvl {
namespace {

constexpr unsigned kRate = 48000;
constexpr std::uint32_t kSynth = 9, kOther = 10;
constexpr float kTone = 0.25f;  // the test instrument's level per held note

// A plug-in program on tracks A and B and a drum program on track C; no
// return effects, so the output is the instrument alone.
class SamplerInstTest : public ::testing::Test {
protected:
    void SetUp() override {
        Program& synth = project.programs.emplace_back(kSynth, "Synth", ProgramType::Plugin);
        synth.instrument.id = test::ToneInstrument::kId;
        project.programs.emplace_back(kOther, "Kit", ProgramType::Drum);
        Sequence& s = project.sequences.emplace_back();
        s.id = 1;
        for (auto [id, program] : {std::pair{21u, kSynth}, std::pair{22u, kSynth}, std::pair{23u, kOther}}) {
            Track& t = s.tracks.emplace_back();
            t.id = id;
            t.program = program;
        }
        engine = std::make_unique<Sampler>(pool, kRate, 8);
        // The engine holds plain pointers into the project, so a test that may move the sequences
        // has to set sequence again before it renders.
        engine->project = &project;
        engine->sequence = &project.sequences[0];
        publish();
    }
    // The order matters: instances are made before syncFx takes them, and freeStopped comes last
    // because it destroys, which is kept out of the lock that syncFx runs under in the program.
    void publish() {
        engine->prepareFx(project);
        engine->syncFx(project, 120.0);
        engine->freeStopped();
        engine->readyInsts.clear();
    }
    Program& synth() { return project.programs[0]; }
    Track& track(int i) { return project.sequences[0].tracks[static_cast<std::size_t>(i)]; }
    // Null means the program has no bus at all; a bus whose inst is null belongs to a plug-in that
    // could not be used.
    Sampler::InstBus* bus() {
        auto const it = engine->instBuses.find(kSynth);
        return it == engine->instBuses.end() ? nullptr : it->second.get();
    }
    // The frame is an offset into the next block rendered. It goes back to 0 so that a later event
    // does not inherit it.
    void on(int key, unsigned frame = 0, int trackNo = 0) {
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(key);
        e.v = 127;
        engine->setEventFrame(frame);
        engine->noteOn(track(trackNo), &synth(), e);
        engine->setEventFrame(0);
    }
    void off(int key, unsigned frame = 0, int trackNo = 0) {
        engine->setEventFrame(frame);
        engine->noteOff(track(trackNo), &synth(), static_cast<unsigned short>(key));
        engine->setEventFrame(0);
    }
    std::vector<float> render() {
        std::vector<float> l(256), r(256);
        engine->renderBlock(l.data(), r.data(), 256, nullptr);
        return l;
    }

    // Members are destroyed in reverse order, so the engine goes first, while the project and the
    // instrument log it uses still exist; keep it last.
    test::ToneInstrument tone;
    AudioPool::Map pool;
    Project project;
    std::unique_ptr<Sampler> engine;
};

TEST_F(SamplerInstTest, NotesPlayTheInstrumentFromTheirFrameUntilTheirRelease) {
    ASSERT_TRUE(bus() && bus()->inst);
    on(60, 100);
    std::vector<float> const first = render();
    EXPECT_EQ(first[99], 0.0f);
    EXPECT_FLOAT_EQ(first[100], kTone);  // unmuted: no fade-in
    EXPECT_FLOAT_EQ(first[255], kTone);
    on(64, 0, 1);  // the second track of the same program
    EXPECT_FLOAT_EQ(render()[0], 2 * kTone);
    EXPECT_EQ(engine->instNotes.size(), 2u);

    off(60, 50);
    off(64, 50, 1);
    std::vector<float> const last = render();
    EXPECT_FLOAT_EQ(last[49], 2 * kTone);
    EXPECT_EQ(last[50], 0.0f);
    EXPECT_TRUE(engine->instNotes.empty());
    EXPECT_EQ(tone.log.noteOns.load(), 2);
    EXPECT_EQ(tone.log.noteOffs.load(), 2);
    // The block before still sounded for its first 50 frames, so it takes one more to be silent
    // throughout.
    render();
    EXPECT_FALSE(bus()->audible);  // an exactly silent block is not audible
}

TEST_F(SamplerInstTest, WhatMutesTheProgram) {
    struct Case {
        char const* name;
        bool muteA, muteB, soloA, soloC, events, stripMute, soloOther;
        bool muted;
    };
    Case const cases[] = {
        {"nothing", false, false, false, false, false, false, false, false},
        {"one of two tracks muted", true, false, false, false, false, false, false, false},
        {"both tracks muted", true, true, false, false, false, false, false, true},
        {"another track soloed", false, false, false, true, false, false, false, true},
        {"a track of it soloed", false, false, true, true, false, false, false, false},
        {"muted tracks with Events", true, true, false, false, true, false, false, false},
        {"its strip muted", false, false, false, false, false, true, false, true},
        {"another program soloed", false, false, false, false, false, false, true, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        track(0).mute = c.muteA;
        track(1).mute = c.muteB;
        track(0).solo = c.soloA;
        track(2).solo = c.soloC;
        synth().mute = c.stripMute;
        project.programs[1].solo = c.soloOther;
        engine->setMuteType(c.events ? kMuteEvents : TrackMuteType{0});
        render();  // refreshes the engine's program table
        // programMuted falls back on this value when the sequence cannot decide. Starting from the
        // wrong answer makes sure the right one was worked out afresh.
        bool sticky = !c.muted;
        EXPECT_EQ(engine->programMuted(kSynth, sticky), c.muted);
    }
}

TEST_F(SamplerInstTest, ASequenceWithoutTheProgramKeepsTheLastDecision) {
    Sequence& other = project.sequences.emplace_back();
    other.tracks.emplace_back().program = kOther;
    // Both outcomes are tried, so a fixed default cannot pass for the remembered one.
    for (bool before : {false, true}) {
        track(0).mute = track(1).mute = before;
        engine->sequence = &project.sequences[0];
        render();
        bool sticky = !before;
        ASSERT_EQ(engine->programMuted(kSynth, sticky), before);
        engine->sequence = &project.sequences[1];
        render();
        EXPECT_EQ(engine->programMuted(kSynth, sticky), before);
        // The decision is kept in the caller's variable, which the second call must leave as the
        // first one set it.
        EXPECT_EQ(sticky, before);
    }
}

TEST_F(SamplerInstTest, AMuteFadesOverFiveMillisecondsAndASilentStartTakesItsTargetAtOnce) {
    on(60);
    render();
    track(0).mute = track(1).mute = true;
    std::vector<float> const out = render();
    // The fade has already stepped at the first frame: 239/240 of 0.25 is about 0.249, between the
    // two bounds.
    EXPECT_LT(out[0], kTone);
    EXPECT_GT(out[0], kTone * 0.99f);
    EXPECT_NEAR(out[120], kTone * 0.5f, 0.01f);  // 240 frames for a full swing at 48 kHz
    EXPECT_EQ(out[240], 0.0f);
    // One unmuted track is enough to bring the program back. The first frame is then about 0.25 /
    // 240 = 0.001.
    track(0).mute = false;
    std::vector<float> const back = render();
    EXPECT_GT(back[0], 0.0f);
    EXPECT_LT(back[0], 0.01f);
    EXPECT_FLOAT_EQ(back[255], kTone);

    // Silent, then started while muted: no fade-in from full, no click.
    off(60);
    render();
    // Track 1 is still muted from above, so this mutes the whole program. The block rendered
    // before it let the bus fall silent, which is what allows the jump to the target.
    track(0).mute = true;
    on(61);
    std::vector<float> const muted = render();
    EXPECT_EQ(*std::max_element(muted.begin(), muted.end()), 0.0f);
}

TEST_F(SamplerInstTest, RepublishingKeepsTheInstrumentAndPreparesNothing) {
    ClapFx* const running = bus()->inst.get();
    int const made = tone.log.made.load();
    engine->prepareFx(project);
    EXPECT_TRUE(engine->readyInsts.empty());
    engine->syncFx(project, 120.0);
    EXPECT_EQ(bus()->inst.get(), running);
    EXPECT_TRUE(engine->handover.empty());
    EXPECT_EQ(tone.log.made.load(), made);
}

TEST_F(SamplerInstTest, AnOwnStateKeepsTheInstanceAndANewPresetIsMadeBeforeTheLock) {
    // A save writes the instance's state into the slot; the next publish keeps the instance.
    ClapFx* const old = bus()->inst.get();
    engine->captureFxState(project);
    std::string const saved = synth().instrument.state;
    ASSERT_FALSE(saved.empty());
    // The bus remembers the saved text too; a slot that matches it asks for no new instance.
    EXPECT_EQ(bus()->state, saved);
    publish();
    EXPECT_EQ(bus()->inst.get(), old);

    synth().instrument.preset = "Warm";
    synth().instrument.state = saved + " changed";
    engine->prepareFx(project);
    ASSERT_EQ(engine->readyInsts.count(kSynth), 1u);
    ClapFx* const prepared = engine->readyInsts.at(kSynth).inst.get();
    ASSERT_NE(prepared, nullptr);
    int const made = tone.log.made.load();
    engine->syncFx(project, 120.0);
    EXPECT_EQ(tone.log.made.load(), made);  // nothing is made under the lock
    EXPECT_EQ(bus()->inst.get(), prepared);
    EXPECT_TRUE(engine->readyInsts.empty());
    ASSERT_EQ(engine->handover.size(), 1u);
    // The old one is only handed over, since the audio side may still be processing it.
    EXPECT_EQ(engine->handover[0].get(), old);

    // Back to the text the old instance saved: a new instance, since this one never held it.
    synth().instrument.state = saved;
    engine->prepareFx(project);
    EXPECT_EQ(engine->readyInsts.count(kSynth), 1u);
}

TEST_F(SamplerInstTest, AMissingOrNonInstrumentPluginIsNotTriedAgain) {
    for (char const* id : {"absent.plugin", "orvelin.utility"}) {
        SCOPED_TRACE(id);
        synth().instrument.id = id;
        engine->prepareFx(project);
        // A failed attempt is recorded as an entry without an instance. syncFx leaves a bus with
        // no instrument from it, and the last prepareFx then finds nothing to try for the same id.
        ASSERT_EQ(engine->readyInsts.count(kSynth), 1u);
        EXPECT_EQ(engine->readyInsts.at(kSynth).inst, nullptr);
        engine->syncFx(project, 120.0);
        engine->readyInsts.clear();
        ASSERT_NE(bus(), nullptr);
        EXPECT_EQ(bus()->inst, nullptr);
        on(60);
        std::vector<float> const out = render();
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), 0.0f);
        EXPECT_TRUE(engine->instNotes.empty());
        engine->prepareFx(project);
        EXPECT_TRUE(engine->readyInsts.empty());
    }
}

TEST_F(SamplerInstTest, ADeletedProgramRetiresItsInstrumentThroughTheAudioSide) {
    on(60);
    render();
    ClapFx* const inst = bus()->inst.get();
    ASSERT_TRUE(inst->processing);
    int const destroyed = tone.log.destroyed.load();
    project.programs.erase(project.programs.begin());
    project.sequences[0].tracks.erase(project.sequences[0].tracks.begin(), project.sequences[0].tracks.begin() + 2);
    publish();
    EXPECT_TRUE(engine->instBuses.empty());
    ASSERT_EQ(engine->handover.size(), 1u);
    EXPECT_EQ(engine->handover[0].get(), inst);
    render();  // the audio side stops it
    EXPECT_FALSE(inst->processing);
    publish();  // the acknowledged batch moves on and is freed after the lock
    // inst dangles from here, so the log has to tell that it was destroyed.
    EXPECT_EQ(tone.log.destroyed.load(), destroyed + 1);
    EXPECT_FALSE(tone.log.destroyedOffThread.load());
}

TEST_F(SamplerInstTest, StopAllSilencesTheInstrument) {
    on(60);
    on(62);
    render();
    engine->stopAll();
    EXPECT_TRUE(engine->instNotes.empty());
    EXPECT_EQ(render()[0], 0.0f);
    EXPECT_EQ(tone.log.allOffs.load(), 1);
}

TEST_F(SamplerInstTest, AValueTheSlotDropsGoesBackToTheDefault) {
    synth().instrument.values = {{0, 0.5}};
    publish();
    on(60);
    EXPECT_FLOAT_EQ(render()[0], 0.5f);
    synth().instrument.values.clear();  // an undo back to the default
    // The slot no longer names the value, so the sync has to notice it is gone and send the
    // default; the held note then drops from 0.5 to 0.25 at once.
    publish();
    EXPECT_FLOAT_EQ(render()[0], kTone);
}

TEST_F(SamplerInstTest, InstrumentBlocksAllocateNothing) {
    on(60);
    // A first note and release run before the guard, so one-time allocations do not count.
    render();
    off(60);
    render();
    // Allocated outside the guard; render() would make two vectors a block.
    std::vector<float> l(256), r(256);
    test::AllocGuard guard;
    for (int i = 0; i < 8; ++i) {
        on(60 + i, static_cast<unsigned>(i * 10));
        engine->renderBlock(l.data(), r.data(), 256, nullptr);
        off(60 + i, 5);
        engine->stopAll();
        engine->renderBlock(l.data(), r.data(), 256, nullptr);
    }
    EXPECT_EQ(guard.count(), 0u);
}

// Program X sends to side-chain bus 1 and is not heard; program Y ducks from
// bus 1. Y's pad bus puts Y's job before X's, so only the bus order across
// jobs lets Y hear X in the same block.
TEST(SamplerSidechain, AReceiverHearsASenderOfAnotherProgramInTheSameBlock) {
    AudioPool::Map pool;
    auto audio = std::make_shared<SampleAudio>();
    audio->rate = kRate;
    audio->channels = 1;
    // A constant level, so the single frame compared later does not hang on the phase of a wave.
    audio->data.assign(kRate, 0.5f);
    pool[1] = audio;
    auto const build = [](bool withSender) {
        Project p;
        Program& y = p.programs.emplace_back(1, "Y", ProgramType::Drum);
        y.pads[0].layers.emplace_back().sample = 1;
        y.pads[0].fx[0].id = "orvelin.utility";
        y.fx[0].id = "orvelin.orvelin-ducker";
        y.fx[0].scBus = 1;
        y.fx[0].values = {{0, -60.0}, {1, 48.0}, {2, 0.1}};
        Program& x = p.programs.emplace_back(2, "X", ProgramType::Drum);
        // Sample 0 is not in the pool, so X is set up the same in both runs and differs only in
        // making a sound.
        x.pads[0].layers.emplace_back().sample = withSender ? 1 : 0;
        x.fx[0].id = "orvelin.orvelin-side-chain";
        // The send has to be taken ahead of this level, or the bus would carry nothing.
        x.level = 0.0f;
        Sequence& s = p.sequences.emplace_back();
        for (std::uint32_t id : {1u, 2u}) {
            Track& t = s.tracks.emplace_back();
            t.id = id;
            t.program = id;
        }
        return p;
    };
    auto const firstBlock = [&](Project const& p) {
        Sampler e(pool, kRate, 8);
        e.project = const_cast<Project*>(&p);
        e.sequence = &p.sequences[0];
        e.syncFx(p, 120.0);
        // EXPECT, since the ASSERT macros return without a value and this lambda returns a float.
        EXPECT_TRUE(e.jobsFlag);
        EXPECT_EQ(e.jobs.front().programId, 1u);  // the receiver's job comes first
        NoteEvent n;
        n.v = 127;
        e.noteOn(p.sequences[0].tracks[0], &p.programs[0], n);
        e.noteOn(p.sequences[0].tracks[1], &p.programs[1], n);
        std::vector<float> l(256), r(256);
        e.renderBlock(l.data(), r.data(), 256, nullptr);
        // The last frame, about 5.3 ms in, leaves the ducker the most time to act within the
        // block.
        return l[255];
    };
    float const alone = firstBlock(build(false));
    ASSERT_GT(alone, 0.1f);
    EXPECT_LT(firstBlock(build(true)), alone * 0.1f);
}

}  // namespace
}  // namespace orvl
