// Factory presets: loading through clap.preset-load and listing through
// preset discovery.

#include <gtest/gtest.h>

#include "RecordingDsp.h"
#include "WrapperHarness.h"

namespace orvl::fx::test {
namespace {

// Covers factory presets from both sides: loading one into an instance, and listing them for a
// host's preset browser. Both use the same key, the preset's position in the definition written as
// a decimal number. The two presets hold awkward pairs on purpose: an id that no parameter has, a
// fractional choice and a value out of range.
EffectDef withPresets(Log* log) {
    EffectDef d;
    d.id = "test.presets";
    d.name = "Test Presets";
    d.params = {db("GAIN", -24.0f, 24.0f, 0.0f), choice("MODE", {"a", "b", "c"}), pct("MIX", 0.0f, 100.0f, 50.0f)};
    d.presets = {{"Loud", "bass", {{0, 12.0f}, {7, 1.0f}}}, {"Odd", "", {{1, 1.6f}, {0, 99.0f}}}};
    d.make = recording(log, 3);
    return d;
}

// Declared in order of use: the definition points to the log, the instance is built from the
// definition, and the extension belongs to the instance.
struct Fixture {
    Log log;
    EffectDef def = withPresets(&log);
    Instance fx{def};
    clap_plugin_preset_load_t const* load = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
};

TEST(PresetLoad, ResetsToDefaultsThenAppliesThePairs) {
    Fixture f;
    f.fx.host().offer_preset_load = true;
    // Preset 0 says nothing about MIX, so the fall from 90 to the default 50 proves that the reset
    // comes before the pairs.
    f.fx.setValue(2, 90.0);

    // Of its two pairs only GAIN 12 takes effect; id 7 matches no parameter and is skipped without
    // failing the load.
    ASSERT_TRUE(f.load->from_location(f.fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "0"));
    EXPECT_EQ(f.fx.values(), (std::vector<double>{12.0, 0.0, 50.0}));
    EXPECT_EQ(f.fx.host().loaded_calls, 1);
    EXPECT_EQ(f.fx.host().loaded_kind, unsigned(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
    EXPECT_TRUE(f.fx.host().loaded_location_null);
    EXPECT_STREQ(f.fx.host().loaded_key, "0");

    // A location string is accepted and not used for this kind. MODE 1.6 rounds to 2 and GAIN 99
    // is clamped to 24.
    ASSERT_TRUE(f.load->from_location(f.fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "ignored", "1"));
    EXPECT_EQ(f.fx.values(), (std::vector<double>{24.0, 2.0, 50.0})) << "clamped and rounded";
}

TEST(PresetLoad, BadRequestsChangeNothing) {
    Fixture f;
    f.fx.host().offer_preset_load = true;
    struct Case {
        std::uint32_t kind;
        // The key must be digits and nothing else. A strtol-style parse would take " 1", "-1" and
        // "1x", so these are refused explicitly; "2" is one past the last preset.
        char const* key;
    } const cases[] = {{CLAP_PRESET_DISCOVERY_LOCATION_FILE, "0"}, {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "2"},
                       {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "x"}, {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr},
                       {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, ""},  {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, " 1"},
                       {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "-1"}, {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, "1x"}};
    for (Case const& c : cases) {
        EXPECT_FALSE(f.load->from_location(f.fx.plugin(), c.kind, nullptr, c.key)) << (c.key ? c.key : "null");
        EXPECT_EQ(f.fx.values(), (std::vector<double>{0.0, 0.0, 50.0}));
    }
    // The host hears of a load only when it succeeded.
    EXPECT_EQ(f.fx.host().loaded_calls, 0);
}

// The host here does not offer its side of the extension, so the plug-in must do without the
// loaded callback and still succeed.
TEST(PresetLoad, WorksWithoutTheHostExtensionAndJumps) {
    Fixture f;
    Stereo s(64);
    f.fx.run(s, 64);
    ASSERT_TRUE(f.load->from_location(f.fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, "0"));
    EXPECT_EQ(f.fx.host().loaded_calls, 0);
    f.log.calls.clear();
    f.fx.run(s, 64);
    ASSERT_EQ(f.log.calls.size(), 2u);
    // The first set call already carries the full 12, with no steps on the way from 0.
    EXPECT_EQ(f.log.calls[0].values[0], 12.0f);
}

TEST(PresetDiscovery, ProviderDescriptor) {
    Log log;
    EffectDef const def = withPresets(&log);
    PresetProviderDescriptor d;
    describePresets(def, d);
    EXPECT_STREQ(d.desc.id, "test.presets.presets");
    EXPECT_STREQ(d.desc.name, "Test Presets presets");
    EXPECT_STREQ(d.desc.vendor, "Orvelin");
    EXPECT_EQ(d.desc.clap_version.major, 1u);
    EXPECT_EQ(d.desc.clap_version.minor, 2u);
    EXPECT_EQ(d.desc.clap_version.revision, 6u);
}

TEST(PresetDiscovery, DeclaresTheFactoryLocation) {
    Log log;
    EffectDef const def = withPresets(&log);
    PresetProviderDescriptor d;
    describePresets(def, d);
    for (bool answer : {true, false}) {
        th_indexer indexer;
        th_indexer_init(&indexer, answer);
        clap_preset_discovery_provider_t const* p = createPresetProvider(def, &d.desc, &indexer.indexer);
        // The provider keeps the caller's descriptor by address, so d has to outlive it.
        EXPECT_EQ(p->desc, &d.desc);
        // init passes on the indexer's answer to the declared location, whether it accepts or
        // refuses.
        EXPECT_EQ(p->init(p), answer);
        ASSERT_EQ(indexer.locations, 1);
        EXPECT_EQ(indexer.location.flags, unsigned(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
        EXPECT_STREQ(indexer.location_name, "Factory");
        EXPECT_EQ(indexer.location.kind, unsigned(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN));
        EXPECT_EQ(indexer.location.location, nullptr);
        EXPECT_EQ(p->get_extension(p, "anything"), nullptr);
        p->destroy(p);
    }
}

TEST(PresetDiscovery, ListsEveryPresetInOrder) {
    Log log;
    EffectDef const def = withPresets(&log);
    PresetProviderDescriptor d;
    describePresets(def, d);
    th_indexer indexer;
    th_indexer_init(&indexer, true);
    clap_preset_discovery_provider_t const* p = createPresetProvider(def, &d.desc, &indexer.indexer);
    ASSERT_TRUE(p->init(p));

    th_receiver r;
    th_receiver_init(&r, 100);
    // Presets live inside the plug-in, so a file location is refused before the receiver is called
    // at all.
    EXPECT_FALSE(p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_FILE, "/x", &r.receiver));
    EXPECT_EQ(r.count, 0);
    ASSERT_TRUE(p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &r.receiver));
    ASSERT_EQ(r.count, 2);
    EXPECT_STREQ(r.presets[0].name, "Loud");
    EXPECT_STREQ(r.presets[0].key, "0");
    EXPECT_EQ(r.presets[0].plugin_ids, 1);
    EXPECT_STREQ(r.presets[0].plugin_abi, "clap");
    EXPECT_STREQ(r.presets[0].plugin_id, "test.presets");
    EXPECT_EQ(r.presets[0].flags, unsigned(CLAP_PRESET_DISCOVERY_IS_FACTORY_CONTENT));
    EXPECT_EQ(r.presets[0].features, 1);
    EXPECT_STREQ(r.presets[0].feature, "bass");
    EXPECT_STREQ(r.presets[1].key, "1");
    // The second preset has no feature text, so none is declared, rather than a blank one.
    EXPECT_EQ(r.presets[1].features, 0);

    th_receiver stop;
    th_receiver_init(&stop, 1);
    // A receiver that wants no more presets is a normal end, so the call still returns true.
    EXPECT_TRUE(p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &stop.receiver));
    EXPECT_EQ(stop.count, 1) << "a refused preset ends the listing";
    p->destroy(p);
}

}  // namespace
}  // namespace orvl::fx::test
