/*
 * Tests the texts shown for an effect slot and the loading of a plug-in's own preset into a slot.
 * The text cases compare slots against a catalogue that lists one plug-in. The preset test gives
 * loadPluginPreset a fake instance that records the location and key it receives, then answers the
 * queries for values and state that the slot is filled from.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ListedPlugin.h"
#include "plugins/SlotTexts.h"

using namespace orvl;

TEST(SlotTexts, NameAndDetailFollowTheirRules) {
    FxPlugin plug;
    plug.id = "test.texts";
    plug.name = "Texts";
    plug.builtin = true;
    plug.loaded = true;  // no instance: summaries are empty
    plug.made = true;
    test::ListedPlugin listed(std::move(plug));
    auto slot = [](char const* id, char const* name, bool bypass) {
        FxSlot s;
        s.id = id;
        s.name = name;
        s.bypass = bypass;
        return s;
    };
    struct Case {
        FxSlot slot;
        char const* name;
        char const* detail;
    };
    // For a listed plug-in the catalogue's name wins over the one stored in the slot. Otherwise
    // the stored name is used, and after that the id, as with gone.plugin. Bypassed goes before
    // both Not installed and Stock (off).
    Case const cases[] = {
        {slot("", "kept", false), "\u2014", ""},
        {slot("test.texts", "Old name", false), "Texts", ""},
        {slot("test.texts", "", true), "Texts", "Bypassed"},
        {slot("gone.plugin", "Gone", false), "Gone", "Not installed"},
        {slot("gone.plugin", "", true), "gone.plugin", "Bypassed"},
        {slot("stock", "Maker Comp", false), "Maker Comp", "Stock (off)"},
        {slot("stock", "", false), "Stock", "Stock (off)"},
        {slot("stock", "", true), "Stock", "Bypassed"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(fxp::slotName(c.slot), c.name) << c.slot.id;
        EXPECT_EQ(fxp::slotDetail(c.slot), c.detail) << c.slot.id;
    }
}

namespace {

// A catalogue instance that loads presets and reports values afterwards.
struct PresetPlugin {
    clap_plugin_t plugin{};
    bool accept = true;
    bool withState = true;
    // Start values that no preset in the test uses, so a load that never happened can't pass for
    // one.
    std::uint32_t kind = 99;
    std::string location = "unset", key = "unset";
    // The strings below turn null into an empty text, so these flags keep the difference.
    bool nullLocation = false, nullKey = false;

    PresetPlugin() {
        plugin.plugin_data = this;
        plugin.get_extension = ext;
    }
    static PresetPlugin& of(clap_plugin_t const* p) { return *static_cast<PresetPlugin*>(p->plugin_data); }
    static void const* ext(clap_plugin_t const* p, char const* id) {
        static clap_plugin_preset_load_t const load{
            [](clap_plugin_t const* p, uint32_t kind, char const* location, char const* key) {
                PresetPlugin& self = of(p);
                // The arguments are recorded before the answer, even when accept is off.
                self.kind = kind;
                self.nullLocation = !location;
                self.nullKey = !key;
                self.location = location ? location : "";
                self.key = key ? key : "";
                return self.accept;
            }};
        static clap_plugin_params_t const params{
            nullptr, nullptr,
            [](clap_plugin_t const*, clap_id id, double* out) {
                // Three kinds of answer: parameter 3 can't be read, parameter 1 reports 1.5, above
                // its maximum of 1, and the others give 0.25.
                if (id == 3)
                    return false;
                *out = id == 1 ? 1.5 : 0.25;
                return true;
            },
            nullptr, nullptr, nullptr};
        // Can only be saved; the load function is null and must not be called.
        static clap_plugin_state_t const state{
            [](clap_plugin_t const*, clap_ostream_t const* s) { return s->write(s, "st", 2) == 2; }, nullptr};
        // Answers to the compat id of the extension, so the host has to ask for that one.
        if (!std::strcmp(id, CLAP_EXT_PRESET_LOAD_COMPAT))
            return &load;
        if (!std::strcmp(id, CLAP_EXT_PARAMS))
            return &params;
        if (!std::strcmp(id, CLAP_EXT_STATE))
            return of(p).withState ? &state : nullptr;
        return nullptr;
    }
};

FxParam param(std::uint32_t id) {
    FxParam p;
    p.id = id;
    p.max = 1;
    return p;
}

}  // namespace

TEST(LoadPluginPreset, PassesTheLocationAndReadsValuesAndStateBack) {
    PresetPlugin inst;
    FxPlugin rec;
    rec.id = "test.presets";
    rec.params = {param(1), param(2), param(3)};
    // The record borrows the instance, which belongs to this test.
    rec.instance = &inst.plugin;
    rec.loaded = true;
    rec.made = true;

    FxPlugin::OwnPreset file{"Lead", "", "/p/Lead.fxp", "", CLAP_PRESET_DISCOVERY_LOCATION_FILE};
    FxSlot slot;
    slot.set(3, 0.75);
    ASSERT_TRUE(loadPluginPreset(rec, file, slot));
    EXPECT_EQ(inst.location, "/p/Lead.fxp");
    EXPECT_TRUE(inst.nullKey);
    // Parameter 3 could not be read and keeps its 0.75 in first place. Parameter 1 is limited from
    // 1.5 to 1.0, and 2 is added with 0.25.
    EXPECT_EQ(slot.values, (std::vector<std::pair<std::uint32_t, double>>{{3, 0.75}, {1, 1.0}, {2, 0.25}}));
    EXPECT_EQ(slot.state, "st");

    // A preset inside the plug-in has no file, so its location must arrive as null even though the
    // record holds a text.
    FxPlugin::OwnPreset inside{"Pad", "", "ignored", "pad-1", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN};
    inst.withState = false;
    slot.state = "kept";
    ASSERT_TRUE(loadPluginPreset(rec, inside, slot));
    EXPECT_TRUE(inst.nullLocation);
    EXPECT_EQ(inst.key, "pad-1");
    EXPECT_EQ(inst.kind, 1u);
    EXPECT_EQ(slot.state, "kept");  // could not save: the old state stays

    inst.accept = false;
    // A refused preset must change nothing in the slot, so the whole slot is compared with a copy
    // made before the call.
    FxSlot untouched;
    untouched.set(1, 0.1);
    FxSlot const before = untouched;
    EXPECT_FALSE(loadPluginPreset(rec, file, untouched));
    EXPECT_EQ(untouched, before);

    FxPlugin none;  // no instance at all
    none.loaded = true;
    none.made = true;
    EXPECT_FALSE(loadPluginPreset(none, file, untouched));
    // Drops the borrowed pointer before the record is destroyed.
    rec.instance = nullptr;
}
