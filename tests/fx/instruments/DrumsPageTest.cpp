// The drum machine's description, kits, state and page: its golden text,
// the tune texts, kits loaded through the plug-in, the preview caches and
// the pictures each section draws.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "stock/DescriptionGolden.h"
#include "InstrumentKit.h"
#include "stock/StockKit.h"
#include "WrapperHarness.h"
#include "fx/BuiltinPlugin.h"
#include "fx/Entries.h"
#include "fx/Registry.h"
#include "fx/ValueText.h"
#include "fx/instruments/Drums.h"

namespace orvl::fx::test {
namespace {

using namespace drums;

// Checks the drum machine's description and its page. The description tests go through a live
// plug-in or the preset provider, covering kits, saved state and a played note. The page tests
// draw sections onto a recording canvas and read back titles, polylines and lines, and also look
// inside Drums at its three preview caches: the kick's, filled by section 0, and the snare's and
// clap's, filled by section 1. Expected curve positions are worked out from each graph's own axis
// formula.
EffectDef const& def() { return *orvl_effect_drums(); }

// Looks an entry up by its exact name, passing over entries without a getter; null means that the
// name is not registered.
EffectDef const* registered(std::string const& entry) {
    for (EffectEntry const& e : effectEntries())
        if (e.get && entry == e.name)
            return e.get();
    return nullptr;
}

TEST(DrumsDescription, MatchesItsGoldenAndIsListedAsAnInstrument) {
    EXPECT_TRUE(matchesDescription(def(), ORVL_INSTRUMENT_GOLDEN_DIR));
    EXPECT_EQ(orvl_effect_drums(), &def()) << "built once";
    EXPECT_EQ(registered("orvl_effect_drums"), &def());
    EXPECT_TRUE(def().instrument);
    EXPECT_EQ(idForEntry("orvl_effect_drums"), def().id);
}

TEST(DrumsDescription, TuneTextsAreSignedSemitones) {
    // Whole semitones only: 2.5 rounds up to "+3", -0.4 becomes "0" without a minus sign, and 40
    // is limited to "+12".
    struct Case {
        float value;
        char const* text;
    } const cases[] = {{0, "0"}, {3, "+3"}, {-12, "-12"}, {-5, "-5"}, {2.5f, "+3"}, {-0.4f, "0"}, {40, "+12"}};
    for (int index : {kTomsTune, kPercTune})
        for (Case const& c : cases)
            EXPECT_EQ(text(def().params[index], c.value), c.text) << index << " at " << c.value;
    EXPECT_EQ(text(def().params[kA12Sound], 1), "Clave");
}

TEST(DrumsDescription, KitsLoadOverTheDefaultsThroughThePlugin) {
    Instance fx(def());
    auto const* load = fx.ext<clap_plugin_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    ASSERT_NE(load, nullptr);
    // Moves two values off their defaults so that the first kit has to bring them back: PERC TUNE
    // from 7 to 0 and LEVEL from 3 to -6.
    fx.setValue(kPercTune, 7);
    fx.setValue(kLevel, 3);
    struct Case {
        char const* key;
        std::vector<std::pair<int, double>> want;
    } const cases[] = {
        {"4", {{kPercTune, 0}, {kLevel, -6}, {kA12Sound, 1}, {kTomsTune, 2}, {kKickTune, 48}, {kAccent, 50}}},  // Electro
        {"5", {{kPercTune, 2}, {kLevel, -8}, {kClapDecay, 250}, {kCymDecay, 1500}}},  // Miami Bass
        {"0", {{kKickTune, 50}, {kA12Sound, 0}, {kLevel, -6}, {kDrive, 0}}},  // Init
    };
    // The kits load one after another into the same instance, so each must also undo the one
    // before. Electro sets kA12Sound to 1, and Init has to return it to 0.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_TRUE(load->from_location(fx.plugin(), CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, c.key));
        for (auto const& [index, value] : c.want)
            EXPECT_EQ(fx.value(static_cast<clap_id>(index)), value) << def().params[index].name;
    }
    std::vector<double> defaults;
    for (ParamDef const& p : def().params)
        defaults.push_back(p.def);
    EXPECT_EQ(fx.values(), defaults) << "Init is every default";
}

TEST(DrumsDescription, DiscoveryNamesTheKitsWithTheirCreator) {
    PresetProviderDescriptor d;
    describePresets(def(), d);
    th_indexer indexer;
    th_indexer_init(&indexer, true);
    clap_preset_discovery_provider_t const* p = createPresetProvider(def(), &d.desc, &indexer.indexer);
    // CLAP requires a successful init before the provider is asked for metadata.
    ASSERT_TRUE(p->init(p));
    th_receiver r;
    th_receiver_init(&r, 100);
    ASSERT_TRUE(p->get_metadata(p, CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, &r.receiver));
    // Eleven presets have keys "0" to "10", each key being the preset's place in the list written
    // as text.
    ASSERT_EQ(r.count, 11);
    EXPECT_STREQ(r.presets[0].name, "Init");
    EXPECT_EQ(r.presets[0].features, 0);
    EXPECT_STREQ(r.presets[10].name, "Minimal Clicks");
    EXPECT_STREQ(r.presets[10].key, "10");
    EXPECT_STREQ(r.presets[10].feature, "drums");
    for (int i = 0; i < r.count; ++i)
        EXPECT_STREQ(r.presets[i].creator, "Orvelin") << i;
    p->destroy(p);
}

TEST(DrumsDescription, StateRoundTrips) {
    Instance a(def());
    a.setValue(kKickTune, 61);
    a.setValue(kA12Sound, 1);
    a.setValue(kLevel, -12.5);
    std::string const saved = a.save();
    // Searching backwards from position 0 can only match at the very start, so this tests for the
    // header as a prefix.
    ASSERT_EQ(saved.rfind("ORVL1\n", 0), 0u);
    Instance b(def());
    ASSERT_TRUE(b.load(saved.c_str()));
    EXPECT_EQ(b.values(), a.values());
}

TEST(DrumsDescription, NotesPlayThroughThePlugin) {
    Instance fx(def(), 48000.0);
    th_events ev;
    th_events_init(&ev);
    th_events_note(&ev, CLAP_EVENT_NOTE_ON, 100, 36, 1.0);
    // The buffer starts at 0.5 so that the zeros checked below can only come from the plug-in; in
    // a zeroed buffer, untouched frames would look the same.
    Stereo out(256, 0.5f, 0.5f);
    fx.run(out, 256, &ev);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(out.l[i], 0.0f) << "cleared and silent before the note";
    EXPECT_GT(peakOf(out.l), 0.05f);
    EXPECT_EQ(out.l, out.r);
}

// ---- Page ----

struct Page : InstrumentPage {
    Page() : InstrumentPage(def()) {}
    // The cast holds because the page's Dsp is made from the drum definition given to the
    // constructor.
    Drums& drums() { return static_cast<Drums&>(*dsp); }
};

// Section numbers are clamped at both ends: -3 draws KICK and 7 draws TOMS / PERC.
TEST(DrumsPage, SectionsOutsideTheRangeDrawTheNearestOne) {
    struct Case {
        int section;
        char const* title;
    } const cases[] = {{-3, "KICK"}, {0, "KICK"}, {1, "SNARE / CLAP"}, {2, "HATS"}, {3, "TOMS / PERC"}, {7, "TOMS / PERC"}};
    Page p;
    for (Case const& c : cases) {
        p.draw(c.section);
        EXPECT_EQ(p.subtitle(), c.title) << c.section;
        EXPECT_EQ(p.canvas.texts("OrvelinDrums").size(), 1u);
        for (Draw const& d : p.canvas.draws)
            EXPECT_TRUE(onPage(d)) << d.op << " at " << d.x << ", " << d.y;
    }
}

TEST(DrumsPage, PreviewsRenderOnlyForTheirOwnValues) {
    Page p;
    // Both sections are drawn once up front, so all three caches are filled before any value
    // changes.
    p.draw(0);
    p.draw(1);
    Drums& d = p.drums();
    ASSERT_EQ(d.previews[0].points.size(), 12800u);
    ASSERT_EQ(d.previews[1].points.size(), 8000u);
    ASSERT_EQ(d.previews[2].points.size(), 8000u);
    EXPECT_NEAR(peakOf(d.previews[0].points), 0.875f, 0.2f);
    struct Case {
        char const* what;
        int index;
        // The section drawn after the change. A preview is refreshed only while its own section is
        // drawn, so each case names the one where a refresh could happen.
        float value;
        int section;
        bool kick, snare, clap;
    } const cases[] = {
        {"KICK TUNE", kKickTune, 80, 0, true, false, false},
        {"DRIVE", kDrive, 70, 0, false, false, false},
        {"LEVEL", kLevel, 0, 0, false, false, false},
        {"CLAP DECAY", kClapDecay, 500, 1, false, false, true},
        {"SNAPPY", kSnappy, 10, 1, false, true, false},
        {"HAT TONE", kHatTone, 10, 1, false, false, false},
    };
    // Changes pile up on one page, so each draw differs from the last by a single value. DRIVE and
    // LEVEL leave the kick's picture alone, and HAT TONE touches neither the snare's nor the
    // clap's.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        float const* before[3] = {d.previews[0].points.data(), d.previews[1].points.data(), d.previews[2].points.data()};
        // Copies are kept because a preview that is rendered again has to be compared with its old
        // content.
        std::vector<float> const old[3] = {d.previews[0].points, d.previews[1].points, d.previews[2].points};
        p.canvas.values[static_cast<std::size_t>(c.index)] = c.value;
        p.draw(c.section);
        bool const changed[3] = {c.kick, c.snare, c.clap};
        for (int i = 0; i < 3; ++i) {
            if (changed[i])
                EXPECT_NE(d.previews[i].points, old[i]) << i;
            else
                EXPECT_EQ(d.previews[i].points.data(), before[i]) << i;
        }
    }
}

TEST(DrumsPage, PreviewsAreComputedWithoutACanvas) {
    std::unique_ptr<Dsp> dsp = def().make();
    View v;
    v.effect = &def();
    // Section 1 needs only the snare and clap previews, so the kick's stays empty.
    v.section = 1;
    dsp->draw(v);
    Drums& d = static_cast<Drums&>(*dsp);
    EXPECT_TRUE(d.previews[0].points.empty());
    EXPECT_EQ(d.previews[1].points.size(), 8000u);
    // key holds the values a preview was rendered for. Without a host these are the defaults: 180
    // and 0.55 for the snare, 250 for the clap.
    EXPECT_EQ(d.previews[1].key[0], 180.0f);
    EXPECT_FLOAT_EQ(d.previews[1].key[1], 0.55f);
    EXPECT_EQ(d.previews[2].key[0], 250.0f);
}

TEST(DrumsPage, TheHatFilterCentreFollowsTone) {
    // The centre rises by equal ratios, 1.4 octaves over the whole range: 5000 * 2^0.7 is about
    // 8123 at 50, and 5000 * 2^1.4 about 13195 at 100.
    struct Case {
        float tone, hz;
    } const cases[] = {{0, 5000}, {50, 8123}, {100, 13195}};
    for (Case const& c : cases)
        EXPECT_NEAR(hatCentre(c.tone), c.hz, 1.0f) << c.tone;
}

TEST(DrumsPage, TheClaveIsAFlatLineOf70Ms) {
    Page p;
    p.canvas.values[kA12Sound] = 1;
    p.canvas.values[kPercTune] = 12;
    p.draw(3);
    std::vector<Draw> const curves = p.canvas.of("polyline");
    ASSERT_EQ(curves.size(), 8u);  // rim x2, cowbell x2, the pad's sound, three toms
    std::vector<float> const& clave = curves[4].points;
    // 82 numbers are 41 points, so index 80 is the x of the last one.
    ASSERT_EQ(clave.size(), 82u);
    // The pitch axis is logarithmic, from 40 Hz at y = 156 to 4000 Hz at y = 32. Anything higher
    // is held at the top edge, so the whole line lies at 32.
    float const y = 32.0f + 124.0f * (1.0f - std::log(4000.0f / 40.0f) / std::log(100.0f));  // 5000 Hz clamps
    for (std::size_t i = 1; i < clave.size(); i += 2)
        EXPECT_FLOAT_EQ(clave[i], y);
    // Time runs along a square-root axis of 2.4 s, which widens the short sounds: 0.07 s takes
    // about 17% of the 198 units and ends near x = 150.8.
    EXPECT_NEAR(clave[80], 117.0f + 198.0f * std::sqrt(0.07f / 2.4f), 1e-3f);
    EXPECT_EQ(curves[4].argb, PageCanvas::color("good"));
    EXPECT_EQ(curves[7].argb, PageCanvas::color("accent"));
}

TEST(DrumsPage, TheKickSweepSpansItsGraph) {
    Page p;
    p.canvas.values[kKickPunch] = 0;
    p.draw(0);
    std::vector<Draw> const curves = p.canvas.of("polyline");
    ASSERT_EQ(curves.size(), 1u);
    std::vector<float> const& s = curves[0].points;
    ASSERT_EQ(s.size(), 122u);
    EXPECT_FLOAT_EQ(s[0], 116.0f);
    // With PUNCH at 0 the sweep starts at 1.6 times its final pitch. The axis puts a ratio of 1 at
    // y = 123 and a ratio of 6 at y = 32, so the first point lies about 23.9 above the bottom,
    // near 99.1.
    EXPECT_NEAR(s[1], 123.0f - 91.0f * std::log2(1.6f) / std::log2(6.0f), 1e-3f);
    EXPECT_FLOAT_EQ(s[120], 316.0f);
    // The last point has settled on the final pitch, a ratio of 1, to within a hundredth of a
    // unit.
    EXPECT_NEAR(s[121], 123.0f, 0.01f);
    // Strip: 200 columns of "wave" lines.
    int columns = 0;
    // Other lines on the page use other colours, so the strip's columns are told apart by the
    // "wave" role.
    for (Draw const& d : p.canvas.of("line"))
        columns += d.argb == PageCanvas::color("wave") ? 1 : 0;
    EXPECT_EQ(columns, 200);
}

}  // namespace
}  // namespace orvl::fx::test
