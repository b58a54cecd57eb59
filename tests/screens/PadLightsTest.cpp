// A program pad's light: how the hit modes shape it for a pad with audio and
// one without, at rest and lit, and the track's colour when the pads follow it.

#include <gtest/gtest.h>

#include "FakeScreenHost.h"
#include "screens/PadLights.h"

namespace orvl {
namespace {

TEST(ProgramPadLight, HitModesShapeThePadLight) {
    test::FakeScreenHost host;
    Project& project = host.projectValue;
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    Sequence& seq = project.addSequence("Seq");
    seq.tracks.emplace_back().program = kit.id;
    host.sequenceId = seq.id;
    host.track = 0;
    host.padColorSettings.source = 2;
    kit.padColorsOn = true;
    kit.color = 0xFF8040;
    kit.unused = 0;
    SampleAudio a;
    a.data.assign(10, 0.1f);
    host.poolValue.set(77, std::move(a));
    kit.pads[1].layers.emplace_back().sample = 77;  // pad 1 used, pad 0 not
    struct Case {
        std::uint8_t hit;
        PadColor unusedRest, usedRest, lit;
    };
    for (Case c : {Case{2, {0, 0, 0}, {255, 128, 64}, {255, 128, 64}},
                   Case{4, {0, 0, 0}, {51, 26, 13}, {255, 128, 64}},
                   Case{1, {0, 0, 0}, {0, 0, 0}, {255, 0, 0}}}) {
        kit.hit = c.hit;
        EXPECT_EQ(programPadLight(host, &kit, 0, false), c.unusedRest) << int(c.hit);
        EXPECT_EQ(programPadLight(host, &kit, 1, false), c.usedRest) << int(c.hit);
        EXPECT_EQ(programPadLight(host, &kit, 1, true), c.lit) << int(c.hit);
    }
    kit.follow = true;
    kit.hit = 2;
    EXPECT_EQ(programPadLight(host, &kit, 1, false), (PadColor{0xA2, 0xA9, 0xAD}));
    EXPECT_EQ(programPadLight(host, nullptr, 1, true), PadColor{});
}

}  // namespace
}  // namespace orvl
