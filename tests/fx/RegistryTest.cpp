// The fixed lists of built-ins and the factories over them. The stock
// families, instruments and processes join at their fixed positions as they
// are built, so these tests look at order, ids and the naming rule rather
// than at how many are in so far.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ClapTestHost.h"
#include "fx/BuiltinPlugin.h"
#include "fx/ProcessPlugin.h"
#include "fx/Registry.h"

namespace orvl::fx {
namespace {

// The prefix picks the rule. After orvl_effect_ a leading stock_ becomes "stock." and the other
// underscores turn into hyphens, so orvl_effect_stock_delay_mono gives orvelin.stock.delay-mono.
// After orvl_process_ the underscores stay, as in orvelin.process.click_remove.
TEST(Registry, EntryNamesGiveTheIds) {
    struct Case {
        char const* entry;
        char const* id;
    } const cases[] = {
        {"orvl_effect_band_pass", "orvelin.band-pass"},
        {"orvl_effect_utility", "orvelin.utility"},
        {"orvl_effect_orvelin_side_chain", "orvelin.orvelin-side-chain"},
        {"orvl_effect_stock_delay_mono", "orvelin.stock.delay-mono"},
        {"orvl_effect_stock_peq2_shelf", "orvelin.stock.peq2-shelf"},
        {"orvl_effect_orvelinpoly", "orvelin.orvelinpoly"},
        {"orvl_process_click_remove", "orvelin.process.click_remove"},
        {"something_else", ""},
    };
    for (Case const& c : cases)
        EXPECT_EQ(idForEntry(c.entry), c.id) << c.entry;
}

TEST(Registry, FixedPositions) {
    auto const effects = effectEntries();
    auto const processes = processEntries();
    ASSERT_EQ(effects.size(), 114u);
    ASSERT_EQ(processes.size(), 17u);
    struct Anchor {
        // Counted from 1, hence the minus one where the array is indexed.
        std::size_t position;
        char const* entry;
    } const anchors[] = {
        {1, "orvl_effect_band_pass"},        {18, "orvl_effect_stereo_to_mono"}, {19, "orvl_effect_stock_amp_sim"},
        {53, "orvl_effect_stock_filter"},    {102, "orvl_effect_stock_tube_drive"}, {103, "orvl_effect_tape"},
        {104, "orvl_effect_utility"},        {106, "orvl_effect_vinyl"},         {107, "orvl_effect_acid"},
        {114, "orvl_effect_tines"},
    };
    for (Anchor const& a : anchors)
        EXPECT_STREQ(effects[a.position - 1].name, a.entry) << a.position;
    EXPECT_STREQ(processes[0].name, "orvl_process_click_remove");
    EXPECT_STREQ(processes[16].name, "orvl_process_trim_silence");
    // One set serves both lists, so a process may not reuse the name of an effect either; insert
    // reports false on a repeat.
    std::set<std::string> names;
    for (EffectEntry const& e : effects)
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
    for (ProcessEntry const& e : processes)
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
}

TEST(Registry, EffectsInListOrderWithTheirIds) {
    auto const& list = builtinEffects();
    EXPECT_EQ(&list, &builtinEffects());
    auto const effects = effectEntries();
    // next walks the built list while pos walks the fixed one. An entry without get takes no place
    // in list, so next can fall behind pos, but the order stays the same.
    std::size_t next = 0;
    std::set<std::string> ids;
    for (std::size_t pos = 0; pos < effects.size(); ++pos) {
        if (!effects[pos].get)
            continue;
        // Has to stop the test, because the next line would index past the end of list.
        ASSERT_LT(next, list.size());
        EffectDef const* def = list[next++];
        EXPECT_EQ(def, effects[pos].get()) << "same description on every call";
        EXPECT_EQ(def->id, idForEntry(effects[pos].name)) << effects[pos].name;
        EXPECT_TRUE(ids.insert(def->id).second) << def->id;
        // pos counts from 0, so 106 is position 107, the first instrument.
        EXPECT_EQ(def->instrument, pos >= 106) << def->id;
        EXPECT_TRUE(static_cast<bool>(def->make)) << def->id;
        EXPECT_EQ(def->version, "1.0.0");
    }
    // Equal only when list holds nothing beyond the entries that have a get.
    EXPECT_EQ(next, list.size());
    // Index 103 is position 104 in the fixed list; the call needs that entry's get to be set.
    EXPECT_EQ(effects[103].get()->id, "orvelin.utility");
}

TEST(Registry, ProcessesInListOrderWithTheirIds) {
    auto const& list = builtinProcesses();
    EXPECT_EQ(&list, &builtinProcesses());
    std::size_t next = 0;
    // Same walk as for the effects: next moves only on entries that have a get.
    for (ProcessEntry const& e : processEntries()) {
        if (!e.get)
            continue;
        ASSERT_LT(next, list.size());
        EXPECT_EQ(list[next]->id, idForEntry(e.name));
        ++next;
    }
    EXPECT_EQ(next, list.size());
}

TEST(Registry, PluginFactoryOverTheRegistry) {
    clap_plugin_factory_t const* factory = builtinFactory();
    auto const& list = builtinEffects();
    ASSERT_EQ(factory->get_plugin_count(factory), list.size());
    // The count itself is the first index out of range.
    EXPECT_EQ(factory->get_plugin_descriptor(factory, static_cast<std::uint32_t>(list.size())), nullptr);
    th_host host;
    // Two hosts set up with different second arguments: the one given 1 gets its plugins, the one
    // given 0 is refused each id in the loop.
    th_host_init(&host, 1);
    th_host old;
    th_host_init(&old, 0);
    for (std::uint32_t i = 0; i < list.size(); ++i) {
        clap_plugin_descriptor_t const* d = factory->get_plugin_descriptor(factory, i);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d, factory->get_plugin_descriptor(factory, i)) << "descriptors stay where they are";
        EXPECT_EQ(d->id, list[i]->id);
        EXPECT_EQ(d->name, list[i]->name);
        EXPECT_EQ(factory->create_plugin(factory, &old.host, d->id), nullptr);
        clap_plugin_t const* p = factory->create_plugin(factory, &host.host, d->id);
        ASSERT_NE(p, nullptr) << d->id;
        EXPECT_EQ(p->desc, d);
        EXPECT_TRUE(p->init(p));
        // The plugin was initialised but not activated, so destroy may follow directly; without it
        // each pass would leak one.
        p->destroy(p);
    }
    // An unknown id, a missing host and a missing id each yield null instead of a plugin.
    EXPECT_EQ(factory->create_plugin(factory, &host.host, "orvelin.nothing"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, nullptr, "orvelin.utility"), nullptr);
    EXPECT_EQ(factory->create_plugin(factory, &host.host, nullptr), nullptr);
}

TEST(Registry, PresetFactoryOverTheRegistry) {
    clap_preset_discovery_factory_t const* factory = builtinPresetFactory();
    // Effects with an empty preset list get no provider, so the factory counts fewer entries than
    // there are effects as soon as one, such as Utility, has none.
    std::size_t withPresets = 0;
    for (EffectDef const* d : builtinEffects())
        withPresets += d->presets.empty() ? 0 : 1;
    ASSERT_EQ(factory->count(factory), withPresets);
    EXPECT_EQ(factory->get_descriptor(factory, static_cast<std::uint32_t>(withPresets)), nullptr);
    th_indexer indexer;
    th_indexer_init(&indexer, true);
    EXPECT_EQ(factory->create(factory, &indexer.indexer, "orvelin.utility.presets"), nullptr)
        << "Utility has no presets";
    EXPECT_EQ(factory->create(factory, &indexer.indexer, nullptr), nullptr);
}

}  // namespace
}  // namespace orvl::fx
