/*
 * Checks the project that usbtest::build makes for trying out sixteen output channels: sixteen
 * pads, each with a sample of its own, and one looping sequence that plays them. The build
 * replaces whatever the project held and puts the audio into the pool, where it is found by the
 * sample's id. The first test therefore starts from a project with old contents, and the second
 * uses a sample rate far too low for the usual sound.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/AudioPool.h"
#include "plugins/NewProject.h"

using namespace orvl;

TEST(UsbTestProject, SixteenPadsOnSixteenChannels) {
    Project p;
    p.name = "Old";
    p.addSequence("old");
    p.returns[0].level = 0.5f;
    AudioPool pool;
    usbtest::build(p, pool, 44100);

    EXPECT_EQ(p.name, "USB Test");
    EXPECT_EQ(p.bpm, 120.0);
    EXPECT_TRUE(p.bpmIsMaster);
    ASSERT_EQ(p.programs.size(), 1u);
    ASSERT_EQ(p.samples.size(), 16u);
    ASSERT_EQ(p.sequences.size(), 1u) << "the old contents are gone";
    EXPECT_EQ(p.returns, newProject().returns) << "the mixer is a new project's";
    Program const& prog = p.programs[0];
    EXPECT_EQ(prog.name, "USB Test");
    EXPECT_EQ(prog.type, ProgramType::Drum);

    struct Route {
        int pad;
        std::uint8_t dest, sub, bits;
        std::size_t period;
    };
    // The rows follow a pattern: two pads share a sub, bits is 1 for the even pad and 2 for the
    // odd one, and the period falls by 4 frames per pad. Pad 6 has sub 6 / 2 + 1 = 4, bits 1 and
    // period 96 - 24 = 72.
    Route const routes[] = {{0, 2, 1, 1, 96}, {1, 2, 1, 2, 92}, {6, 2, 4, 1, 72}, {15, 2, 8, 2, 36}};
    for (Route const& r : routes) {
        Pad const& pad = prog.pads[r.pad];
        ASSERT_EQ(pad.layers.size(), 1u);
        EXPECT_EQ(pad.outDest, r.dest);
        EXPECT_EQ(pad.outSub, r.sub) << r.pad;
        EXPECT_EQ(pad.outBits, r.bits) << r.pad;
        Layer const& layer = pad.layers[0];
        EXPECT_EQ(layer.gain, 1.0f);
        EXPECT_EQ(layer.velLow, 0);
        EXPECT_EQ(layer.velHigh, 127);
        Sample const* s = p.findSample(layer.sample);
        ASSERT_NE(s, nullptr);
        char name[16];
        std::snprintf(name, sizeof name, "USB %02d", r.pad + 1);
        EXPECT_EQ(s->name, name);
        // One and a half seconds at 44100 frames a second.
        EXPECT_EQ(s->frames, 66150u);
        SampleAudio const* a = pool.get(layer.sample);
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->data.size(), 66150u);
        // The first 16 frames are a click at a steady 0.9.
        EXPECT_EQ(a->data[0], 0.9f);
        EXPECT_EQ(a->data[15], 0.9f);
        // The tone starts at frame 16 and repeats every `period` frames.
        EXPECT_EQ(a->data[16], 0.0f);
        // A quarter of the period in, the tone is at its peak; for pad 0 that is frame 16 + 24 =
        // 40.
        EXPECT_NEAR(a->data[16 + r.period / 4], 0.4f, 1e-6);
        // Compared exactly, so five periods later the very same value is due, with no rounding
        // drift.
        EXPECT_EQ(a->data[16 + 5 * r.period + 3], a->data[16 + 3]);
    }
    EXPECT_TRUE(prog.pads[16].layers.empty());

    Sequence const& seq = p.sequences[0];
    EXPECT_EQ(seq.name, "USB Test");
    EXPECT_EQ(seq.bars, 1);
    EXPECT_EQ(seq.bpm, 120.0);
    EXPECT_TRUE(seq.loop);
    EXPECT_EQ(seq.loopStart, 0u);
    EXPECT_EQ(seq.loopEnd, 1u);
    ASSERT_EQ(seq.tracks.size(), 1u);
    Track const& t = seq.tracks[0];
    EXPECT_EQ(t.name, "USB Test");
    EXPECT_EQ(t.program, prog.id);
    EXPECT_NE(t.id, 0u);
    EXPECT_EQ(t.id, p.lastId) << "the track takes the last id";
    ASSERT_EQ(t.events.size(), 16u);
    for (std::uint16_t i = 0; i < 16; ++i) {
        EXPECT_EQ(t.events[i].t, 0u);
        EXPECT_EQ(t.events[i].n, i);
        EXPECT_EQ(t.events[i].v, 127);
        EXPECT_EQ(t.events[i].d, 0u);
    }
}

TEST(UsbTestProject, TinyRatesStillBuild) {
    Project p;
    AudioPool pool;
    usbtest::build(p, pool, 10);  // 15 frames: shorter than the click
    ASSERT_EQ(p.samples.size(), 16u);
    SampleAudio const* a = pool.get(p.samples[0].id);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->data.size(), 15u);
    // With 15 frames the click fills the sample to its last frame and no tone follows.
    EXPECT_EQ(a->data[14], 0.9f);
}
