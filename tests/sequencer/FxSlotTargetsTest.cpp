/*
 * Puts one listed effect into nine places of a project, builds the table over it and checks that
 * parameters and targets then come without another look-up in the source. A slot outside the built
 * project is passed on to the source, which the look-up counter makes visible. A table that was
 * never built answers with an empty list. placesOf names the slots that everyPlace fills, so a
 * place added to one belongs in the other and in the expected size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListedTargets.h"
#include "model/EngineCopy.h"
#include "sequencer/FxSlotTargets.h"

namespace orvl {
namespace {

char const* const kFx = "test.slot-targets.fx";

test::ListedTargets listed() {
    std::vector<FxParam> params(3);
    params[0].id = 1;
    params[1].id = 2;
    // Stays in the list but may not be automated: target() gives null for index 1, while index 2
    // still leads to id 3, so the indexes do not close up.
    params[1].automatable = false;
    params[2].id = 3;
    params[2].name = "Mix";
    return test::ListedTargets(kFx, params);
}

// One listed effect in every place a project keeps effect slots.
Project everyPlace() {
    Project p;
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    kit.fx[3].id = kFx;
    kit.pads[127].fx[0].id = kFx;
    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    keys.keygroups.emplace_back().fx[1].id = kFx;
    p.addProgram("Synth", ProgramType::Plugin).instrument.id = kFx;
    p.channels[5].fx[2].id = kFx;
    p.buses[7].fx[0].id = kFx;
    p.returns[3].fx[1].id = kFx;
    p.usbOuts[1].fx[3].id = kFx;
    p.mainFx[2].id = kFx;
    return p;
}

std::vector<FxSlot const*> placesOf(Project const& p) {
    Program const& kit = p.programs[0];
    return {&kit.fx[3], &kit.pads[127].fx[0], &p.programs[1].keygroups[0].fx[1], &p.programs[2].instrument,
            &p.channels[5].fx[2], &p.buses[7].fx[0], &p.returns[3].fx[1], &p.usbOuts[1].fx[3], &p.mainFx[2]};
}

TEST(FxSlotTargets, HoldsEverySlotOfTheCopyAndAsksTheSourceNothingAfter) {
    test::ListedTargets const source = listed();
    Project engine = engineCopyOf(everyPlace());
    FxSlotTargets table;
    table.build(engine, source);
    EXPECT_EQ(table.size(), 9u);
    int const asked = source.lookups;
    for (FxSlot const* slot : placesOf(engine)) {
        // Equal addresses, not just equal content: the table hands out a view of the source's own
        // list, so the source has to outlive it.
        EXPECT_EQ(table.params(*slot).data(), source.lists.at(kFx).data());
        EXPECT_EQ(table.target(*slot, 0)->id, 1u);
        EXPECT_EQ(table.target(*slot, 1), nullptr) << "not to be automated";
        EXPECT_EQ(table.target(*slot, 2)->id, 3u);
        EXPECT_EQ(table.target(*slot, 3), nullptr) << "past the list";
    }
    EXPECT_TRUE(table.params(engine.mainFx[0]).empty()) << "an empty slot";
    EXPECT_EQ(source.lookups, asked);
}

TEST(FxSlotTargets, ASlotItDoesNotHoldIsAskedOfTheSource) {
    test::ListedTargets const source = listed();
    Project engine = everyPlace();
    FxSlotTargets table;
    table.build(engine, source);
    Project other = everyPlace();
    int const asked = source.lookups;
    // This slot has the same effect id as one in the table, yet the source is asked once more. The
    // table knows slots, not ids.
    EXPECT_EQ(table.target(other.mainFx[2], 2)->id, 3u);
    EXPECT_EQ(source.lookups, asked + 1);
    FxSlot unlisted;
    unlisted.id = "test.slot-targets.unlisted";
    EXPECT_TRUE(table.params(unlisted).empty());
    FxParam const& mix = source.lists.at(kFx)[2];
    EXPECT_EQ(table.text(engine.mainFx[2], mix, 0.5), "Mix=" + std::to_string(0.5)) << "the source's text";

    FxSlotTargets unbuilt;
    EXPECT_TRUE(unbuilt.params(other.mainFx[2]).empty()) << "no source yet";
}

}  // namespace
}  // namespace orvl
