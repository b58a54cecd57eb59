/*
 * Checks how effect slots get their starting values and how the catalogue finds plug-ins by id.
 * Tests list a plug-in for the length of a scope with ListedPlugin, then call the slot maker or
 * the catalogue, which look it up by id. The last test checks that helper, since the others rely
 * on it to leave the shared catalogue unchanged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "ListedPlugin.h"
#include "plugins/FxCatalog.h"
#include "plugins/FxSlots.h"

using namespace orvl;

namespace {

using test::ListedPlugin;

FxParam param(std::uint32_t id, std::string name, double min, double max, double def) {
    FxParam p;
    p.id = id;
    p.name = std::move(name);
    p.min = min;
    p.max = max;
    p.def = def;
    return p;
}

}  // namespace

TEST(FxSlots, MakeSetsDefaultsAndFullWetMix) {
    FxPlugin plug;
    plug.id = "test.echo";
    plug.name = "Echo";
    // "Mix" and "dry / wet" should go to their maximum, 100 and 1, when a full wet mix is asked
    // for. "Mixer" merely begins like one and must keep its 0.1.
    plug.params = {param(10, "Time", 0, 2, 0.5), param(11, "Mix", 0, 100, 30), param(12, "dry / wet", 0, 1, 0.2),
                   param(13, "Mixer", 0, 1, 0.1)};
    ListedPlugin listed(std::move(plug));

    FxSlot wet = fxp::make("test.echo", true);
    EXPECT_EQ(wet.id, "test.echo");
    EXPECT_EQ(wet.name, "Echo");
    EXPECT_EQ(wet.values, (std::vector<std::pair<std::uint32_t, double>>{{10, 0.5}, {11, 100}, {12, 1}, {13, 0.1}}));
    EXPECT_FALSE(wet.bypass);
    EXPECT_TRUE(wet.state.empty());

    // Without the full wet request the mix parameters keep their own defaults.
    FxSlot dry = fxp::make("test.echo", false);
    EXPECT_EQ(dry.values[1].second, 30.0);
    EXPECT_EQ(dry.values[2].second, 0.2);
}

TEST(FxSlots, MakeForAnUnlistedIdKeepsTheId) {
    FxSlot s = fxp::make("nobody.here", true);
    EXPECT_EQ(s.id, "nobody.here");
    EXPECT_EQ(s.name, "nobody.here");
    EXPECT_TRUE(s.values.empty());
}

// find looks through effects and instruments alike, while each index function knows one list and
// answers kNotListed for an id from the other.
TEST(FxCatalog, FindsEveryListAndPositionsPerList) {
    FxPlugin fx;
    fx.id = "test.fx";
    FxPlugin inst;
    inst.id = "test.inst";
    ListedPlugin a(std::move(fx)), b(std::move(inst), ListedPlugin::List::Instruments);
    FxCatalog const& cat = FxCatalog::get();
    ASSERT_NE(cat.find("test.inst"), nullptr);
    EXPECT_EQ(cat.find("test.inst")->id, "test.inst");
    EXPECT_EQ(cat.find("test.none"), nullptr);
    EXPECT_EQ(cat.indexOf("test.inst"), FxCatalog::kNotListed);
    EXPECT_EQ(cat.instrumentIndex("test.fx"), FxCatalog::kNotListed);
    // A newly listed plug-in goes to the end, so its position is the last one.
    EXPECT_EQ(cat.indexOf("test.fx"), cat.effects.size() - 1);
}

TEST(ListedPlugin, LeavesTheCatalogueAsItFoundItInAnyOrder) {
    FxCatalog const& cat = FxCatalog::get();
    // Addresses are kept in list order, so a lost, replaced or reordered entry would show in the
    // final comparison.
    std::vector<FxPlugin const*> const before = [&] {
        std::vector<FxPlugin const*> all;
        for (auto const* list : {&cat.effects, &cat.instruments, &cat.processes})
            for (auto const& p : *list)
                all.push_back(p.get());
        return all;
    }();
    auto named = [](char const* id) {
        FxPlugin fx;
        fx.id = id;
        return fx;
    };
    // Held by pointer so that it can end before the ones listed after it, which scopes alone would
    // not allow.
    auto first = std::make_unique<ListedPlugin>(named("test.first"));
    {
        ListedPlugin second(named("test.second"));
        // Shares its id with the effect above; find must still return the effect.
        ListedPlugin process(named("test.second"), ListedPlugin::List::Processes);
        first.reset();  // the first one listed ends first
        EXPECT_EQ(cat.find("test.first"), nullptr);
        EXPECT_EQ(cat.find("test.second"), &second.plugin());
    }
    std::vector<FxPlugin const*> after;
    for (auto const* list : {&cat.effects, &cat.instruments, &cat.processes})
        for (auto const& p : *list)
            after.push_back(p.get());
    EXPECT_EQ(after, before);
}
