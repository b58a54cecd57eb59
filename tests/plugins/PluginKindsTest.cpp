/*
 * Lists the plug-ins of one fixture file and checks what their records, presets and running
 * instances look like. Every test builds its own KindsFile, which opens the file, works out
 * whether each plug-in is an instrument from a live instance, and keeps the resulting records in a
 * catalogue. The tests then read ports and pages from those records, hand a discovered preset to
 * them, or run them through ClapFx and collect the notices.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugins/ClapFx.h"
#include "plugins/FxCatalog.h"
#include "plugins/Notices.h"
#include "plugins/PluginLoading.h"
#include "plugins/PresetDiscovery.h"
#include "plugins/ScreenPages.h"

using namespace orvl;

namespace {

// Every plug-in of the kinds fixture, listed as the folder scan lists them.
struct KindsFile {
    FxCatalog cat{FxCatalog::Empty{}};
    // Points into records that cat owns. They stay valid while cat.effects grows, because the
    // vector moves the owning pointers and not the records.
    std::map<std::string, FxPlugin*> byId;
    clap_plugin_entry_t const* entry = nullptr;

    KindsFile() {
        std::string const path = std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/orvl_fixture_kinds.clap";
        // Held until the constructor returns, so opening the file, making the short-lived
        // instances and listing all happen under one lock.
        std::lock_guard lock(loadLock());
        OpenPluginFile const& file = openPluginFile(path);
        entry = file.entry;
        // Leaves byId empty, which the tests' size and lookup checks then report.
        if (!file.factory)
            return;
        for (std::uint32_t i = 0; i < file.factory->get_plugin_count(file.factory); ++i) {
            clap_plugin_descriptor_t const& desc = *file.factory->get_plugin_descriptor(file.factory, i);
            // Only the id is filled in, enough to create a throwaway instance. The kind has to be
            // asked of a live instance before listing; if none could be made it stays 0, an
            // effect.
            FxPlugin probe;
            probe.id = desc.id;
            clap_plugin_t const* inst = createInstance(file.factory, probe);
            int const kind = inst && isInstrument(inst, &desc) ? 1 : 0;
            destroyInstance(inst);
            auto rec = listCardPlugin(path, file.factory, desc, kind);
            if (!rec)
                continue;
            // Must come before the move below, which leaves rec empty.
            byId[rec->id] = rec.get();
            cat.effects.push_back(std::move(rec));
        }
    }
    // at() throws for an unknown id, where the map's own operator[] would insert a null pointer to
    // be dereferenced here.
    FxPlugin& operator[](std::string const& id) { return *byId.at(id); }
};

}  // namespace

TEST(PluginKinds, RecordsShowEachKindsPortsAndSideChain) {
    KindsFile file;
    ASSERT_EQ(file.byId.size(), 8u);
    struct Case {
        char const* id;
        bool instrument, midi;
        std::uint32_t send, sideChannels;
        std::int32_t busParam;
    };
    Case const cases[] = {
        {"test.kinds.synth", true, false, 0, 0, -1},   {"test.kinds.midisynth", true, true, 0, 0, -1},
        {"test.kinds.error", false, false, 0, 0, -1},  {"test.kinds.send", false, false, 1, 0, 4},
        {"test.kinds.receiver", false, false, 0, 1, -1}, {"test.kinds.wide", false, false, 0, 2, -1},
    };
    for (Case const& c : cases) {
        FxPlugin& rec = file[c.id];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(rec.instrument, c.instrument);
        EXPECT_EQ(wantsMidi(rec.instance), c.midi);
        EXPECT_EQ(rec.sidechainSend, c.send);
        EXPECT_EQ(rec.busParam, c.busParam);
        EXPECT_EQ(rec.sidechainChannels, c.sideChannels);
        EXPECT_EQ(rec.outChannels, 2u);
        EXPECT_TRUE(rec.loaded.load());
        EXPECT_EQ(rec.lastUse.load(), 0u);
    }
    PortScratch wide;
    PortScratch::setup(wide, file["test.kinds.wide"].instance, 128);
    EXPECT_EQ(wide.inputPorts, 256u);
    EXPECT_EQ(wide.secondInput.size(), 6u);

    FxPlugin& page = file["test.kinds.page"];
    EXPECT_EQ(page.name, "test.kinds.page");  // no name in its descriptor
    EXPECT_TRUE(screen::offers(page.instance));
    EXPECT_GE(screen::testDraw(page.instance, ScreenFocus{0, -1, false}), 0.0);
    EXPECT_FALSE(screen::offers(file["test.kinds.synth"].instance));
}

TEST(PluginKinds, APresetNamingTwoPluginsReachesBoth) {
    KindsFile file;
    ASSERT_NE(file.entry, nullptr);
    auto const* factory = static_cast<clap_preset_discovery_factory_t const*>(
        file.entry->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
    std::vector<FoundPreset> found = discoverPresets(factory);
    ASSERT_EQ(found.size(), 1u);
    std::vector<FxPlugin*> origin;
    // These are the same records that byId points at, so presets added through origin show up in
    // the loop below.
    for (auto const& p : file.cat.effects)
        origin.push_back(p.get());
    givePresets(found, origin);
    for (auto const& [id, rec] : file.byId) {
        bool const named = id == "test.kinds.synth" || id == "test.kinds.page";
        // Stops the test on a wrong count, so presets[0] is never read from an empty list.
        ASSERT_EQ(rec->presets.size(), named ? 1u : 0u) << id;
        if (named) {
            EXPECT_EQ(rec->presets[0].name, "Shared");
            EXPECT_EQ(rec->presets[0].category, "keys");
            EXPECT_EQ(rec->presets[0].loadKey, "shared");
            EXPECT_EQ(rec->presets[0].locationKind, 1u);
        }
    }
}

TEST(PluginKinds, ErrorsAndNaNStopTheirInstancesWithNotices) {
    KindsFile file;
    // Takes away notices left from earlier, so each case below counts only its own.
    printFxNotices();
    struct Case {
        char const* id;
        float want;  // every sample of the block afterwards
        bool midi;
    };
    Case const cases[] = {
        {"test.kinds.error", 0.5f, false},  // dry
        {"test.kinds.nan", 0.0f, false},    // zeroed
        {"test.kinds.synth", 0.125f, false},
        {"test.kinds.midisynth", 0.125f, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.id);
        auto fx = ClapFx::create(file[c.id], 48000, 64);
        ASSERT_NE(fx, nullptr);
        EXPECT_EQ(fx->notesAsMidi, c.midi);
        // 100 samples are more than the 64 given to create. Where the wanted value differs from
        // the 0.5 input, a run that handled only the first 64 would fail the check.
        std::vector<float> l(100, 0.5f), r(100, 0.5f);
        fx->noteOn(60, 0.5f, 0);
        fx->process(l.data(), r.data(), 100, SongPos{}, nullptr, nullptr);
        for (float v : l)
            ASSERT_EQ(v, c.want);
        // 0.125 is the output of the two synths, which keep running. The wanted values are exact
        // binary fractions, so comparing floats for equality is sound here.
        bool const stops = c.want != 0.125f;
        EXPECT_EQ(fx->stopped, stops);
        std::vector<FxNotice> const notices = printFxNotices();
        ASSERT_EQ(notices.size(), stops ? 1u : 0u);
        if (stops) {
            EXPECT_TRUE(notices[0].badAudio);
        }
    }
}
