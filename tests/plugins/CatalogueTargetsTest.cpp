/*
 * Lists a plugin with two parameters in the catalogue and asks catalogueTargets about slots that
 * name it by id, then about slots whose id is not listed or not set.
 */
#include <gtest/gtest.h>

#include "ListedPlugin.h"
#include "plugins/CatalogueTargets.h"

namespace orvl {
namespace {

TEST(CatalogueTargets, GivesTheListedParametersAndTextOfASlotsEffect) {
    FxPlugin fx;
    fx.id = "test.catalogue-targets.fx";
    fx.params.resize(2);
    fx.params[0].id = 4;
    fx.params[1].id = 9;
    // The second parameter still shows in the list, but as a target it gives null.
    fx.params[1].automatable = false;
    test::ListedPlugin const listed(std::move(fx));
    FxPlugin const& plugin = listed.plugin();

    FxSlot slot;
    slot.id = plugin.id;
    FxTargets const& targets = catalogueTargets();
    // Equal addresses show that the list is the catalogue's own and not a copy.
    EXPECT_EQ(targets.params(slot).data(), plugin.params.data());
    EXPECT_EQ(targets.params(slot).size(), 2u);
    EXPECT_EQ(targets.target(slot, 0), &plugin.params[0]);
    EXPECT_EQ(targets.target(slot, 1), nullptr);
    EXPECT_EQ(targets.text(slot, plugin.params[0], 0.25), plugin.text(4, 0.25, slot));

    FxSlot unlisted;
    unlisted.id = "test.catalogue-targets.unlisted";
    EXPECT_TRUE(targets.params(unlisted).empty());
    // Without a record there is nothing to format the value, so a dash stands in.
    EXPECT_EQ(targets.text(unlisted, plugin.params[0], 0.25), "-");
    EXPECT_TRUE(targets.params(FxSlot{}).empty());
}

}  // namespace
}  // namespace orvl
