#include <gtest/gtest.h>

#include "plugins/FxCatalog.h"
#include "plugins/FxSlots.h"

using namespace orvl;

namespace {

// Lists a plug-in for the length of one test.
class Listed {
public:
    explicit Listed(FxPlugin plugin, bool instrument = false)
        : list_(instrument ? FxCatalog::get().instruments : FxCatalog::get().effects) {
        list_.push_back(std::make_unique<FxPlugin>(std::move(plugin)));
    }
    ~Listed() { list_.pop_back(); }

private:
    std::vector<std::unique_ptr<FxPlugin>>& list_;
};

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
    plug.params = {param(10, "Time", 0, 2, 0.5), param(11, "Mix", 0, 100, 30), param(12, "dry / wet", 0, 1, 0.2),
                   param(13, "Mixer", 0, 1, 0.1)};
    Listed listed(plug);

    FxSlot wet = fxp::make("test.echo", true);
    EXPECT_EQ(wet.id, "test.echo");
    EXPECT_EQ(wet.name, "Echo");
    EXPECT_EQ(wet.values, (std::vector<std::pair<std::uint32_t, double>>{{10, 0.5}, {11, 100}, {12, 1}, {13, 0.1}}));
    EXPECT_FALSE(wet.bypass);
    EXPECT_TRUE(wet.state.empty());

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

TEST(FxCatalog, FindsEveryListAndPositionsPerList) {
    FxPlugin fx;
    fx.id = "test.fx";
    FxPlugin inst;
    inst.id = "test.inst";
    Listed a(fx), b(inst, true);
    FxCatalog const& cat = FxCatalog::get();
    ASSERT_NE(cat.find("test.inst"), nullptr);
    EXPECT_EQ(cat.find("test.inst")->id, "test.inst");
    EXPECT_EQ(cat.find("test.none"), nullptr);
    EXPECT_EQ(cat.indexOf("test.inst"), FxCatalog::kNotListed);
    EXPECT_EQ(cat.instrumentIndex("test.fx"), FxCatalog::kNotListed);
    EXPECT_EQ(cat.indexOf("test.fx"), cat.effects.size() - 1);
}
