/*
 * Checks the plugin catalogue against the tables of built-ins it is filled from: the order of its
 * three lists, the fields of each built-in record, the lookups by id and index, and the presets.
 * The catalogue is one shared object, so tests that need extra records list them through
 * ListedPlugin and compare only what such additions leave unchanged. The sorting helper and the
 * handing out of presets are tested on small local records.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListedPlugin.h"
#include "fx/Registry.h"
#include "plugins/FxCatalog.h"
#include "plugins/PresetDiscovery.h"

using namespace orvl;

namespace {

struct Keyed {
    int key;
    char const* name;
};

// Turns the sorted pointers back into names, so a failed comparison prints readable text.
std::vector<std::string> names(std::vector<Keyed const*> const& list) {
    std::vector<std::string> out;
    for (Keyed const* k : list)
        out.emplace_back(k->name);
    return out;
}

std::vector<std::string> ids(std::vector<std::unique_ptr<FxPlugin>> const& list) {
    std::vector<std::string> out;
    for (auto const& p : list)
        out.push_back(p->id);
    return out;
}

}  // namespace

TEST(FxCatalog, SortOrderIsAscendingAndStableForEqualKeys) {
    // The keys 5 and 1 each occur twice. Sorted, d (-2) comes first, then b before e and a before
    // c, as they stood in the list.
    Keyed const a{5, "a"}, b{1, "b"}, c{5, "c"}, d{-2, "d"}, e{1, "e"};
    std::vector<Keyed const*> const list{&a, &b, &c, &d, &e};
    EXPECT_EQ(names(inSortOrder(list, [](Keyed const& k) { return k.key; })),
              (std::vector<std::string>{"d", "b", "e", "a", "c"}));
}

TEST(FxCatalog, ListsEveryBuiltinInItsOrderWithALiveInstance) {
    FxCatalog const& cat = FxCatalog::get();
    std::vector<std::string> wantEffects, wantInstruments;
    // One table holds both effects and instruments. It is sorted first and split afterwards, so
    // each half keeps the sorted order.
    for (fx::EffectDef const* def : inSortOrder(fx::builtinEffects(), [](fx::EffectDef const& d) { return d.order; }))
        (def->instrument ? wantInstruments : wantEffects).push_back(def->id);
    std::vector<std::string> wantProcesses;
    for (fx::ProcessDef const* def :
         inSortOrder(fx::builtinProcesses(), [](fx::ProcessDef const& d) { return d.sortOrder; }))
        wantProcesses.push_back(def->id);

    // Test records other tests list may follow the built-ins; compare the front.
    auto front = [](std::vector<std::string> v, std::size_t n) {
        // Taking the smaller size means a list that is too short stays short and fails the
        // comparison, instead of being padded with empty ids.
        v.resize(std::min(v.size(), n));
        return v;
    };
    EXPECT_EQ(front(ids(cat.effects), wantEffects.size()), wantEffects);
    EXPECT_EQ(front(ids(cat.instruments), wantInstruments.size()), wantInstruments);
    EXPECT_EQ(front(ids(cat.processes), wantProcesses.size()), wantProcesses);
    ASSERT_FALSE(wantEffects.empty());

    for (auto const* list : {&cat.effects, &cat.instruments, &cat.processes})
        for (auto const& p : *list) {
            // Records added by other tests need not meet the rules for built-ins below.
            if (!p->builtin)
                continue;
            SCOPED_TRACE(p->id);
            EXPECT_EQ(p->vendor, "Orvelin");
            EXPECT_TRUE(p->path.empty());
            EXPECT_TRUE(p->loaded.load());
            EXPECT_NE(p->instance, nullptr);
            // A built-in already has its instance, and asking for it gives that same one.
            EXPECT_EQ(p->inst(), p->instance);
            // The list is identified by its address: the instrument flag must be set in the
            // instrument list and clear in the other two.
            EXPECT_EQ(p->instrument, list == &cat.instruments);
            EXPECT_EQ(p->process, list == &cat.processes);
            // Among built-ins a description goes with processes only: each process has one, and
            // effects and instruments have none.
            EXPECT_EQ(p->process, !p->description.empty());
        }
    FxPlugin const* reverb = cat.find("orvelin.reverb");
    ASSERT_NE(reverb, nullptr);
    EXPECT_FALSE(reverb->params.empty());
    EXPECT_FALSE(reverb->pages.empty());
    EXPECT_EQ(reverb->inChannels, 2u);
}

TEST(FxCatalog, LookupsKeepToTheirLists) {
    FxPlugin inst, proc;
    inst.id = "test.lookup.inst";
    proc.id = "test.lookup.proc";
    // The record is moved in here, so from now on it is reached through plugin() and no longer
    // through the local variable.
    test::ListedPlugin listedInst(std::move(inst), test::ListedPlugin::List::Instruments);
    test::ListedPlugin listedProc(std::move(proc), test::ListedPlugin::List::Processes);
    FxCatalog const& cat = FxCatalog::get();
    ASSERT_FALSE(cat.effects.empty());
    std::string const fx = cat.effects.front()->id;
    EXPECT_EQ(cat.find("test.lookup.inst"), &listedInst.plugin());
    EXPECT_EQ(cat.find("test.lookup.proc"), &listedProc.plugin());
    EXPECT_EQ(cat.find(fx), cat.effects.front().get());
    // find searches all three lists, but indexOf counts only in the effects and instrumentIndex
    // only in the instruments. An id from the wrong list gives kNotListed, not an index that would
    // point at another record.
    EXPECT_EQ(cat.indexOf("test.lookup.inst"), FxCatalog::kNotListed);
    EXPECT_EQ(cat.instrumentIndex(fx), FxCatalog::kNotListed);
    EXPECT_EQ(cat.indexOf(fx), 0u);
    // The test's record was added at the end, so its index is the last one.
    EXPECT_EQ(cat.instrumentIndex("test.lookup.inst"), cat.instruments.size() - 1);
    EXPECT_EQ(cat.find("test.lookup.none"), nullptr);
    EXPECT_EQ(cat.find("Orvelin.Reverb"), nullptr);  // ids compare byte for byte
}

TEST(FxCatalog, BuiltinPresetsReachTheirRecords) {
    FxCatalog const& cat = FxCatalog::get();
    for (fx::EffectDef const* def : fx::builtinEffects()) {
        FxPlugin const* p = cat.find(def->id);
        ASSERT_NE(p, nullptr) << def->id;
        EXPECT_EQ(p->presets.size(), def->presets.size()) << def->id;
        // The sizes are compared without stopping the test, so the loop ends at the shorter list
        // and never reads past either one.
        for (std::size_t i = 0; i < std::min(p->presets.size(), def->presets.size()); ++i) {
            EXPECT_EQ(p->presets[i].name, def->presets[i].name);
            // The definition's feature becomes the category of the catalogue's preset.
            EXPECT_EQ(p->presets[i].category, def->presets[i].feature);
            EXPECT_EQ(p->presets[i].locationKind, std::uint32_t{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN});
        }
    }
}

TEST(GivePresets, ByIdToEveryNamedRecordElseToAnOnlyRecord) {
    FxPlugin a, b;
    a.id = "x.a";
    b.id = "x.b";
    auto found = [](char const* name, std::vector<std::string> ids) {
        FoundPreset f;
        f.preset.name = name;
        f.pluginIds = std::move(ids);
        return f;
    };
    // The first preset names both records and reaches both, the second reaches only b, and the
    // third names nobody present. The last names no plugin at all, and with two records there is
    // no telling which one it belongs to, so it is dropped.
    std::vector<FoundPreset> presets{found("both", {"x.b", "x.a"}), found("b only", {"x.b", "y.none"}),
                                     found("nobody", {"y.none"}), found("no ids", {})};
    givePresets(presets, {&a, &b});
    auto presetNames = [](FxPlugin const& p) {
        std::vector<std::string> out;
        for (auto const& o : p.presets)
            out.push_back(o.name);
        return out;
    };
    EXPECT_EQ(presetNames(a), (std::vector<std::string>{"both"}));
    EXPECT_EQ(presetNames(b), (std::vector<std::string>{"both", "b only"}));

    FxPlugin only;
    only.id = "z.only";
    // With a single record the preset without ids goes to it. One that names another plugin is
    // still refused.
    std::vector<FoundPreset> single{found("no ids", {}), found("nobody", {"y.none"})};
    givePresets(single, {&only});
    EXPECT_EQ(presetNames(only), (std::vector<std::string>{"no ids"}));
}
