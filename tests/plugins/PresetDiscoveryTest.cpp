/*
 * Tests preset discovery with a scripted CLAP provider, and the repair of preset paths that came
 * from another machine. Each discovery test fills a Script and passes kFactory to discoverPresets,
 * which creates the provider. The provider's init declares file types and locations, and its
 * get_metadata reports presets to the receiver. The callbacks share the script through gScript,
 * which also collects the receiver's answers and the destroy count for the test to check.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "plugins/PresetDiscovery.h"

using namespace orvl;
namespace fs = std::filesystem;

namespace {

// One provider that declares what the test asks for and reports one preset
// per location it is asked about, with the name, ids and features given.
struct Script {
    std::vector<std::string> extensions;
    std::vector<std::pair<std::uint32_t, std::string>> locations;
    char const* name = nullptr;  // null: the receiver's fallback
    // A null abi is allowed and is passed on as it is.
    std::vector<std::pair<char const*, char const*>> ids;  // (abi, id)
    std::vector<char const*> features;
    int extraBegins = 0;  // more presets begun in one call
    // What init returns after it has made its declarations.
    bool initOk = true;
    // One entry per begin_preset call, in call order: the scripted preset first, then the extra
    // ones.
    std::vector<bool> beginAnswers;
    int destroyed = 0;
};
// The CLAP callbacks are lambdas without captures, so they reach the script through this pointer.
// SetUp must set it before discoverPresets runs.
Script* gScript = nullptr;

clap_preset_discovery_provider_descriptor_t const kDesc{CLAP_VERSION_INIT, "test.presets", "Presets", "Test"};

// Makes a provider on the heap. Nothing here keeps a pointer to it, so it lives until its destroy
// callback is called, which finds the whole object again through provider_data.
clap_preset_discovery_provider_t const* create(clap_preset_discovery_factory_t const*,
                                               clap_preset_discovery_indexer_t const* indexer, char const*) {
    struct Provider {
        clap_preset_discovery_provider_t p{};
        clap_preset_discovery_indexer_t const* indexer = nullptr;
    };
    auto* prov = new Provider;
    prov->indexer = indexer;
    prov->p.desc = &kDesc;
    prov->p.provider_data = prov;
    prov->p.init = [](clap_preset_discovery_provider_t const* p) {
        auto* self = static_cast<Provider*>(p->provider_data);
        for (std::string const& e : gScript->extensions) {
            // The declared structs live on the stack and point into the script's strings, so the
            // receiver can't keep the struct's address beyond the call.
            clap_preset_discovery_filetype_t type{"t", "", e.c_str()};
            self->indexer->declare_filetype(self->indexer, &type);
        }
        for (auto const& [kind, path] : gScript->locations) {
            clap_preset_discovery_location_t loc{0, "l", kind, path.c_str()};
            self->indexer->declare_location(self->indexer, &loc);
        }
        // A null location must be refused, and this is checked on every init, whatever the test.
        EXPECT_FALSE(self->indexer->declare_location(self->indexer, nullptr));
        return gScript->initOk;
    };
    prov->p.destroy = [](clap_preset_discovery_provider_t const* p) {
        ++gScript->destroyed;
        delete static_cast<Provider*>(p->provider_data);
    };
    prov->p.get_metadata = [](clap_preset_discovery_provider_t const*, uint32_t, char const*,
                              clap_preset_discovery_metadata_receiver_t const* r) {
        // The answer is recorded but not obeyed: ids, features and further presets follow even
        // after a false, which lets a test see what the receiver does with a provider that won't
        // stop.
        gScript->beginAnswers.push_back(r->begin_preset(r, gScript->name, "key"));
        for (auto const& [abi, id] : gScript->ids) {
            clap_universal_plugin_id_t uid{abi, id};
            r->add_plugin_id(r, &uid);
        }
        // A null id must add nothing; the test that compares pluginIds would see an extra entry.
        r->add_plugin_id(r, nullptr);
        for (char const* f : gScript->features)
            r->add_feature(r, f);
        for (int i = 0; i < gScript->extraBegins; ++i)
            gScript->beginAnswers.push_back(r->begin_preset(r, "more", nullptr));
        return true;
    };
    return &prov->p;
}

// Offers one provider, and gives the same descriptor for whatever index is asked.
clap_preset_discovery_factory_t const kFactory{[](clap_preset_discovery_factory_t const*) { return 1u; },
                                               [](clap_preset_discovery_factory_t const*, uint32_t) { return &kDesc; },
                                               create};

// Gives each test its own folder with four small files, one of them in a subfolder, and a fresh
// script.
class PresetDiscovery : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/orvl-presets-XXXXXX";
        // mkdtemp writes the final name into the array, so it must be writable and not a literal.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        for (char const* f : {"a.preset", "b.txt", "sub/c.preset", "Bright Pad.preset"}) {
            fs::create_directories((fs::path(root) / f).parent_path());
            std::ofstream(fs::path(root) / f) << "x";
        }
        gScript = &script;
    }
    void TearDown() override { fs::remove_all(root); }

    // Makes the paths relative to the root and sorts them, because a folder walk has no fixed
    // order. The sort goes by bytes, so "Bright Pad.preset" comes before "a.preset".
    std::vector<std::string> locations(std::vector<FoundPreset> const& found) {
        std::vector<std::string> out;
        for (FoundPreset const& f : found)
            out.push_back(fs::relative(f.preset.location, root).string());
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string root;
    Script script;
};

}  // namespace

TEST_F(PresetDiscovery, FolderLocationsAreWalkedForTheDeclaredTypes) {
    struct Case {
        std::vector<std::string> extensions;
        std::vector<std::string> want;
    };
    // With no declared type every file counts, b.txt included. A type must match the whole
    // extension: "pre" does not find a.preset.
    Case const cases[] = {
        {{"preset"}, {"Bright Pad.preset", "a.preset", "sub/c.preset"}},
        {{}, {"Bright Pad.preset", "a.preset", "b.txt", "sub/c.preset"}},
        {{"txt", "nothing"}, {"b.txt"}},
        {{"pre"}, {}},
    };
    for (Case const& c : cases) {
        // Resets the destroy count too, so each case expects exactly 1. The assignment keeps the
        // object's address, and gScript stays valid.
        script = {};
        script.extensions = c.extensions;
        script.locations = {{CLAP_PRESET_DISCOVERY_LOCATION_FILE, root}};
        std::vector<FoundPreset> const found = discoverPresets(&kFactory);
        EXPECT_EQ(locations(found), c.want);
        EXPECT_EQ(script.destroyed, 1);
    }
}

TEST_F(PresetDiscovery, AFileLocationIsItsOwnCandidateAndNamesTheFallback) {
    // No file has this extension, yet the file named directly below is still found: the type
    // filter applies to folder walks, not to single files.
    script.extensions = {"nothing"};
    script.locations = {{CLAP_PRESET_DISCOVERY_LOCATION_FILE, root + "/Bright Pad.preset"},
                        {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, ""}};
    script.name = "";
    // The vst3 id is dropped, while an id with a null abi is taken as a CLAP id. The result is
    // x.one and x.two, in the order they were reported.
    script.ids = {{"clap", "x.one"}, {"vst3", "x.vst"}, {nullptr, "x.two"}};
    script.features = {"pad", "keys"};
    std::vector<FoundPreset> const found = discoverPresets(&kFactory);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].preset.name, "Bright Pad");
    EXPECT_EQ(found[0].preset.location, root + "/Bright Pad.preset");
    EXPECT_EQ(found[0].preset.locationKind, 0u);
    EXPECT_EQ(found[0].preset.loadKey, "key");
    // Of the two features, pad and keys, the first becomes the category.
    EXPECT_EQ(found[0].preset.category, "pad");
    EXPECT_EQ(found[0].pluginIds, (std::vector<std::string>{"x.one", "x.two"}));
    EXPECT_EQ(found[1].preset.name, "");  // inside the plug-in there is no file to name it
    EXPECT_EQ(found[1].preset.location, "");
    EXPECT_EQ(found[1].preset.locationKind, 1u);
}

TEST_F(PresetDiscovery, TheReceiverSaysStopAtThe4096thPresetAndAFailedInitFindsNothing) {
    script.locations = {{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, ""}};
    // One scripted preset plus 4096 extra ones make 4097 calls, so index 4095 holds the answer to
    // the 4096th.
    script.extraBegins = 4096;
    std::vector<FoundPreset> const found = discoverPresets(&kFactory);
    ASSERT_EQ(script.beginAnswers.size(), 4097u);
    EXPECT_TRUE(script.beginAnswers[4094]);   // the 4095th
    EXPECT_FALSE(script.beginAnswers[4095]);  // the 4096th
    EXPECT_EQ(found.size(), 4097u);           // still recorded after being told to stop

    script = {};
    // Init still declares its location before it fails, so the empty result shows that the
    // declarations are discarded. The provider must be destroyed all the same, once.
    script.initOk = false;
    script.locations = {{CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, ""}};
    EXPECT_TRUE(discoverPresets(&kFactory).empty());
    EXPECT_EQ(script.destroyed, 1);
    EXPECT_TRUE(discoverPresets(nullptr).empty());
}

// Covers three outcomes of the rebase: the presets move with the plug-in, the first one is still
// in place and nothing changes, or the search gives up.
TEST(RebasePresetPaths, FilePresetsFromAnotherMachineMoveNextToThePlugin) {
    char tmpl[] = "/tmp/orvl-rebase-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    std::string const root = tmpl;
    fs::create_directories(root + "/p/presets");
    std::ofstream(root + "/p/presets/Lead.fxp") << "x";
    std::ofstream(root + "/p/presets/Bass.fxp") << "x";
    auto preset = [](std::string loc, std::uint32_t kind = CLAP_PRESET_DISCOVERY_LOCATION_FILE) {
        FxPlugin::OwnPreset p;
        p.location = std::move(loc);
        p.locationKind = kind;
        return p;
    };
    auto locations = [](FxPlugin const& rec) {
        std::vector<std::string> out;
        for (auto const& p : rec.presets)
            out.push_back(p.location);
        return out;
    };

    FxPlugin moved;
    moved.path = root + "/p/synth.clap";
    // Lead.fxp is missing at its old path but exists under p/presets, so /home/x is replaced by
    // the root's p folder, for Bass.fxp as well. /home/xy only begins with the same letters and is
    // another folder, so Pad.fxp stays. The plug-in location and the relative path are not
    // touched.
    moved.presets = {preset("inside", CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN), preset("/home/x/presets/Lead.fxp"),
                     preset("/home/x/presets/Bass.fxp"), preset("/home/xy/presets/Pad.fxp"),
                     preset("relative/Keys.fxp")};
    rebasePresetPaths(moved);
    EXPECT_EQ(locations(moved), (std::vector<std::string>{"inside", root + "/p/presets/Lead.fxp",
                                                           root + "/p/presets/Bass.fxp", "/home/xy/presets/Pad.fxp",
                                                           "relative/Keys.fxp"}));

    FxPlugin inPlace;  // the first file preset exists: nothing moves
    inPlace.path = root + "/p/synth.clap";
    inPlace.presets = {preset(root + "/p/presets/Lead.fxp"), preset("/home/x/presets/Bass.fxp")};
    rebasePresetPaths(inPlace);
    EXPECT_EQ(inPlace.presets[1].location, "/home/x/presets/Bass.fxp");

    FxPlugin lost;  // eight tries that match nothing end the walk
    lost.path = root + "/p/synth.clap";
    for (int i = 0; i < 8; ++i)
        lost.presets.push_back(preset("/elsewhere/none" + std::to_string(i) + ".fxp"));
    // This ninth preset would match p/presets/Lead.fxp, so its unchanged path shows that the
    // search ended before reaching it.
    lost.presets.push_back(preset("/home/x/presets/Lead.fxp"));
    rebasePresetPaths(lost);
    EXPECT_EQ(lost.presets[8].location, "/home/x/presets/Lead.fxp");
    fs::remove_all(root);
}
