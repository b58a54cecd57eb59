// What a built-in offers a host besides audio: descriptor, parameters, ports,
// tail, remote controls and the program's own extensions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "RecordingDsp.h"
#include "WrapperHarness.h"
#include "fx/ValueText.h"

namespace orvl::fx::test {
namespace {

// One parameter of each kind the wrapper treats differently: plain, choice, integer and
// logarithmic. The recording processor is given the log's pointer, so each test declares its Log
// before the Instance and the log is destroyed last.
EffectDef plain(Log* log) {
    EffectDef d;
    d.id = "test.plain";
    d.name = "Test Plain";
    d.params = {db("GAIN", -24.0f, 24.0f, 0.0f), choice("MODE", {"Plate", "Hall", "Room"}, 1.0f),
                integer("STEPS", 1.0f, 16.0f, 4.0f), hz("FREQ", 20.0f, 20000.0f, 1000.0f)};
    d.make = recording(log, 4);
    return d;
}

TEST(PluginDescriptor, FeaturesAndTexts) {
    Log log;
    EffectDef def = plain(&log);
    BuiltinDescriptor a;
    describe(def, a);
    EXPECT_STREQ(a.desc.id, "test.plain");
    EXPECT_STREQ(a.desc.name, "Test Plain");
    EXPECT_STREQ(a.desc.vendor, "Orvelin");
    EXPECT_STREQ(a.desc.version, "1.0.0");
    EXPECT_STREQ(a.desc.url, "");
    EXPECT_STREQ(a.desc.description, "");
    EXPECT_EQ(a.desc.clap_version.major, 1u);
    EXPECT_EQ(a.desc.clap_version.minor, 2u);
    EXPECT_EQ(a.desc.clap_version.revision, 6u);
    EXPECT_STREQ(a.desc.features[0], "audio-effect");
    // The feature list ends with a null pointer, which hosts rely on to find its end. An added
    // feature moves that end back by one.
    EXPECT_EQ(a.desc.features[1], nullptr);

    def.feature = "reverb";
    BuiltinDescriptor b;
    describe(def, b);
    EXPECT_STREQ(b.desc.features[1], "reverb");
    EXPECT_EQ(b.desc.features[2], nullptr);

    // This replaces the leading feature, so the same description is now listed as an instrument
    // and not as an audio effect.
    asInstrument(def);
    BuiltinDescriptor c;
    describe(def, c);
    EXPECT_STREQ(c.desc.features[0], "instrument");
}

TEST(PluginParams, InfoFlagsAndNames) {
    Log log;
    EffectDef def = plain(&log);
    // Both texts are longer than the fixed arrays CLAP gives them, 256 bytes for a name and 1024
    // for a module path, so they have to be cut.
    def.params[3] = inModule(def.params[3], std::string(2000, 'm'));
    def.params[0].name = std::string(400, 'n');
    Instance fx(def);
    auto const* params = fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    ASSERT_EQ(params->count(fx.plugin()), 4u);
    struct Case {
        std::uint32_t index;
        std::uint32_t flags;
        double min, max, def;
    } const cases[] = {
        {0, CLAP_PARAM_IS_AUTOMATABLE, -24, 24, 0},
        {1, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM, 0, 2, 1},
        {2, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED, 1, 16, 4},
        {3, CLAP_PARAM_IS_AUTOMATABLE, 20, 20000, 1000},
    };
    for (Case const& c : cases) {
        clap_param_info_t info;
        // Filling the struct with a pattern makes any field that get_info forgets to write show up
        // as a wrong value.
        std::memset(&info, 0x5A, sizeof info);
        ASSERT_TRUE(params->get_info(fx.plugin(), c.index, &info));
        EXPECT_EQ(info.id, c.index);
        // A choice counts from 0, so three names give the range 0..2. The logarithmic FREQ has no
        // flag of its own here; its curve is told through the param hints extension.
        EXPECT_EQ(info.flags, c.flags) << c.index;
        EXPECT_EQ(info.cookie, nullptr);
        EXPECT_EQ(info.min_value, c.min);
        EXPECT_EQ(info.max_value, c.max);
        EXPECT_EQ(info.default_value, c.def);
    }
    clap_param_info_t info;
    params->get_info(fx.plugin(), 0, &info);
    // The length is the array size less one, which shows that the text was cut and still ends with
    // its terminator.
    EXPECT_EQ(std::strlen(info.name), sizeof info.name - 1);
    EXPECT_STREQ(info.module, "");
    params->get_info(fx.plugin(), 3, &info);
    EXPECT_EQ(std::strlen(info.module), sizeof info.module - 1);
    EXPECT_FALSE(params->get_info(fx.plugin(), 4, &info));
}

TEST(PluginParams, TextsBothWays) {
    Log log;
    EffectDef const def = plain(&log);
    Instance fx(def);
    auto const* params = fx.ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    char buf[64];
    ASSERT_TRUE(params->value_to_text(fx.plugin(), 0, 3.0, buf, sizeof buf));
    EXPECT_STREQ(buf, "+3.0 dB");
    ASSERT_TRUE(params->value_to_text(fx.plugin(), 1, 2.0, buf, sizeof buf));
    EXPECT_STREQ(buf, "Room");
    // A capacity of 4 leaves three characters and the terminator.
    ASSERT_TRUE(params->value_to_text(fx.plugin(), 3, 1500.0, buf, 4));
    EXPECT_STREQ(buf, "1.5") << "cut to the capacity";
    // With no room even for the terminator the call must fail rather than write.
    EXPECT_FALSE(params->value_to_text(fx.plugin(), 0, 3.0, buf, 0));
    EXPECT_FALSE(params->value_to_text(fx.plugin(), 4, 3.0, buf, sizeof buf));

    // Parsed numbers go through the parameter's own rules: 99 is held to the GAIN maximum of 24,
    // 7.6 rounds to 8 because STEPS is stepped, and "1.5 kHz" is scaled to 1500. Unreadable text
    // and the unknown id 4 are refused.
    struct Case {
        std::uint32_t id;
        char const* text;
        bool ok;
        double value;
    } const cases[] = {
        {1, "Hall", true, 1},   {0, "abc", false, 0},      {0, "-3.0 dB", true, -3},
        {0, "99", true, 24},    {3, "1.5 kHz", true, 1500}, {2, "7.6", true, 8},
        {4, "1", false, 0},
    };
    for (Case const& c : cases) {
        double v = -1;
        EXPECT_EQ(params->text_to_value(fx.plugin(), c.id, c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(PluginPorts, AudioPortsByRole) {
    struct Case {
        // Only an effect that receives a sidechain gets a second input. One that sends keeps the
        // single main input.
        std::int32_t sidechain;
        std::uint32_t inputs;
    } const cases[] = {{kSidechainNone, 1}, {kSidechainSend, 1}, {kSidechainReceive, 2}};
    for (Case const& c : cases) {
        Log log;
        EffectDef def = plain(&log);
        def.sidechain = c.sidechain;
        Instance fx(def);
        auto const* ports = fx.ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
        ASSERT_EQ(ports->count(fx.plugin(), true), c.inputs);
        ASSERT_EQ(ports->count(fx.plugin(), false), 1u);
        clap_audio_port_info_t info;
        ASSERT_TRUE(ports->get(fx.plugin(), 0, true, &info));
        EXPECT_EQ(info.id, 0u);
        EXPECT_STREQ(info.name, "In");
        EXPECT_EQ(info.flags, unsigned(CLAP_AUDIO_PORT_IS_MAIN));
        EXPECT_EQ(info.channel_count, 2u);
        EXPECT_STREQ(info.port_type, "stereo");
        // The main input and output name each other by id 0, which lets a host use one buffer for
        // both.
        EXPECT_EQ(info.in_place_pair, 0u);
        ASSERT_TRUE(ports->get(fx.plugin(), 0, false, &info));
        EXPECT_STREQ(info.name, "Out");
        EXPECT_EQ(info.flags, unsigned(CLAP_AUDIO_PORT_IS_MAIN));
        EXPECT_EQ(info.in_place_pair, 0u);
        EXPECT_FALSE(ports->get(fx.plugin(), 1, false, &info));
        // The answer of get has to agree with count: index 1 exists just when two inputs were
        // reported.
        EXPECT_EQ(ports->get(fx.plugin(), 1, true, &info), c.inputs == 2);
        if (c.inputs == 2) {
            EXPECT_EQ(info.id, 1u);
            EXPECT_STREQ(info.name, "Sidechain");
            EXPECT_EQ(info.flags, 0u);
            // The sidechain has no output to share a buffer with, so it must not be paired.
            EXPECT_EQ(info.in_place_pair, CLAP_INVALID_ID);
        }
        EXPECT_FALSE(ports->get(fx.plugin(), 2, true, &info));
        EXPECT_EQ(th_ext(fx.plugin(), CLAP_EXT_NOTE_PORTS), nullptr);
    }
}

// Infinite and NaN tails, whatever their sign, give UINT32_MAX. A finite tail stops one below it:
// 1e9 s at 48000 is far beyond 32 bits and becomes 4294967294. Negative tails give 0, and
// fractions are dropped, as 0.00001 x 44100 = 0.441 gives 0.
TEST(PluginTail, SecondsBecomeFrames) {
    double const inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        double rate;
        std::uint32_t frames;
    } const cases[] = {
        {0.25, 44100, 11025},     {0.5, 48000, 24000},       {inf, 44100, UINT32_MAX},
        {-inf, 44100, UINT32_MAX}, {std::nan(""), 44100, UINT32_MAX}, {1e9, 48000, 4294967294u},
        {-1.0, 44100, 0},         {0.00001, 44100, 0},
    };
    for (Case const& c : cases) {
        Log log;
        // Set before the Instance exists, because the wrapper keeps the answer it got earlier and
        // does not ask again when the host does.
        log.tail = c.seconds;
        EffectDef const def = plain(&log);
        Instance fx(def, c.rate);
        auto const* tail = fx.ext<clap_plugin_tail_t>(CLAP_EXT_TAIL);
        ASSERT_NE(tail, nullptr);
        EXPECT_EQ(tail->get(fx.plugin()), c.frames) << c.seconds;
    }
}

// The host may ask on its own thread while the processor plays, so the answer
// is the one the processor gave at its last change.
TEST(PluginTail, FollowsTheProcessorsLastChange) {
    Log log;
    EffectDef const def = plain(&log);
    Instance fx(def, 48000);
    auto const* tail = fx.ext<clap_plugin_tail_t>(CLAP_EXT_TAIL);
    // The log's starting tail is 0.25 s, and 0.25 x 48000 = 12000.
    EXPECT_EQ(tail->get(fx.plugin()), 12000u);
    log.tail = 2.0;
    EXPECT_EQ(tail->get(fx.plugin()), 12000u) << "the processor is not asked from the host's thread";
    th_events ev;
    th_events_init(&ev);
    // The parameter change is what makes the wrapper take a new tail: after the block, 2.0 x 48000
    // = 96000.
    th_events_param(&ev, 0, 1, 2.0);
    Stereo s(32);
    ASSERT_EQ(fx.run(s, 32, &ev), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(tail->get(fx.plugin()), 96000u);
}

TEST(PluginExtensions, OfferedOnlyWhenTheDescriptionHasThem) {
    Log log;
    EffectDef const bare = plain(&log);
    Instance fx(bare);
    for (char const* id : {CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_AUDIO_PORTS, CLAP_EXT_TAIL, ORVL_EXT_PARAM_HINTS})
        EXPECT_NE(th_ext(fx.plugin(), id), nullptr) << id;
    // Each of these depends on something that the bare description lacks, or is not offered for it
    // at all. A host takes a null pointer to mean that the feature is absent.
    for (char const* id : {CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT, CLAP_EXT_NOTE_PORTS, ORVL_EXT_PARAM_TEXT,
                           ORVL_EXT_SIDECHAIN_BUS, CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS_COMPAT,
                           ORVL_EXT_SCREEN, CLAP_EXT_LATENCY, ORVL_EXT_SAMPLE_PROCESS, "clap.gui", "clap.note-name", ""})
        EXPECT_EQ(th_ext(fx.plugin(), id), nullptr) << id;

    // Every addition switches on its own extension: textWith the parameter text, the sidechain
    // role the bus, pages the remote controls, presets the preset loading, and the log's view the
    // screen. The compat ids must be answered too, for hosts that ask by the older name.
    EffectDef full = plain(&log);
    full.textWith = [](std::uint32_t, float const*) { return std::string("x"); };
    asSidechain(full, 2);
    full.pages = {{"Main", {0, 1}}};
    full.presets = {{"Warm", "", {}}};
    log.view = true;
    Instance rich(full);
    for (char const* id : {CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT, ORVL_EXT_PARAM_TEXT,
                           ORVL_EXT_SIDECHAIN_BUS, CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS_COMPAT,
                           ORVL_EXT_SCREEN})
        EXPECT_NE(th_ext(rich.plugin(), id), nullptr) << id;
    auto const* bus = rich.ext<orvl_plugin_sidechain_bus_t>(ORVL_EXT_SIDECHAIN_BUS);
    EXPECT_EQ(bus->role(rich.plugin()), unsigned(ORVL_SIDECHAIN_SEND));
    // The bus is chosen by a parameter, and the index given to asSidechain comes back as that
    // parameter's id.
    EXPECT_EQ(bus->bus_param(rich.plugin()), 2);
}

TEST(PluginExtensions, RemoteControlPages) {
    Log log;
    EffectDef def = plain(&log);
    // The second page lists ten parameters, two more than a CLAP page can hold, and has no name.
    def.pages = {{"Main", {0, 1, 2}}, {"", {3, 2, 1, 0, 3, 2, 1, 0, 3, 3}}};
    Instance fx(def);
    auto const* rc = fx.ext<clap_plugin_remote_controls_t>(CLAP_EXT_REMOTE_CONTROLS);
    ASSERT_EQ(rc->count(fx.plugin()), 2u);
    clap_remote_controls_page_t page;
    std::memset(&page, 0x5A, sizeof page);
    ASSERT_TRUE(rc->get(fx.plugin(), 0, &page));
    EXPECT_STREQ(page.section_name, "");
    EXPECT_EQ(page.page_id, 0u);
    EXPECT_STREQ(page.page_name, "Main");
    // Slots beyond the listed parameters must hold the invalid id. Leftover bytes or a 0 would be
    // read as a real parameter, since 0 is the id of GAIN.
    clap_id const first[8] = {0, 1, 2, CLAP_INVALID_ID, CLAP_INVALID_ID, CLAP_INVALID_ID, CLAP_INVALID_ID,
                              CLAP_INVALID_ID};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(page.param_ids[i], first[i]) << i;
    EXPECT_FALSE(page.is_for_preset);
    ASSERT_TRUE(rc->get(fx.plugin(), 1, &page));
    EXPECT_EQ(page.page_id, 1u);
    // The eighth entry of the list is 0, while the two entries left out are both 3.
    EXPECT_EQ(page.param_ids[7], 0u) << "only the first eight";
    EXPECT_FALSE(rc->get(fx.plugin(), 2, &page));
}

TEST(PluginExtensions, ParamHints) {
    Log log;
    EffectDef def = plain(&log);
    def.params[0] = withStep(def.params[0], 0.1);
    // Writes GAIN and STEPS as whole numbers, and gives an empty text when MODE is 0, so one
    // function serves both the normal and the no-summary case.
    def.summary = [](float const* v) {
        return v[1] == 0.0f ? std::string() : std::to_string(static_cast<int>(v[0])) + "/" + std::to_string(int(v[2]));
    };
    Instance fx(def);
    auto const* hints = fx.ext<orvl_plugin_param_hints_t>(ORVL_EXT_PARAM_HINTS);
    EXPECT_EQ(hints->curve(fx.plugin(), 3), unsigned(ORVL_CURVE_LOG));
    EXPECT_EQ(hints->curve(fx.plugin(), 0), 0u);
    // Unknown ids get a neutral 0 from curve and step instead of an error.
    EXPECT_EQ(hints->curve(fx.plugin(), 9), 0u);
    EXPECT_EQ(hints->step(fx.plugin(), 0, true), 0.1);
    EXPECT_EQ(hints->step(fx.plugin(), 1, false), 0.0);
    EXPECT_EQ(hints->step(fx.plugin(), 9, false), 0.0);

    char buf[32];
    // GAIN 40 is held to 24, STEPS 7.4 rounds to 7 and id 77 belongs to no parameter. MODE is not
    // listed, so it stays at its default of 1 and the summary is not empty.
    clap_id const ids[] = {0, 2, 77};
    double const values[] = {40.0, 7.4, 1.0};
    ASSERT_TRUE(hints->summary(fx.plugin(), ids, values, 3, buf, sizeof buf));
    EXPECT_STREQ(buf, "24/7") << "values clamped, stepped ones rounded, unknown ids skipped";
    // With a count of 0 the null arrays must not be read. The defaults 0 and 4 make up the text.
    ASSERT_TRUE(hints->summary(fx.plugin(), nullptr, nullptr, 0, buf, sizeof buf));
    EXPECT_STREQ(buf, "0/4") << "defaults";
    ASSERT_TRUE(hints->summary(fx.plugin(), ids, values, 3, buf, 2));
    EXPECT_STREQ(buf, "2");
    EXPECT_FALSE(hints->summary(fx.plugin(), ids, values, 3, buf, 0));
    clap_id const mode[] = {1};
    double const zero[] = {0.0};
    EXPECT_FALSE(hints->summary(fx.plugin(), mode, zero, 1, buf, sizeof buf)) << "an empty summary is none";

    // The extension is offered even without a summary function, since it also answers curve and
    // step. Only the summary call fails.
    EffectDef none = plain(&log);
    Instance bare(none);
    EXPECT_FALSE(bare.ext<orvl_plugin_param_hints_t>(ORVL_EXT_PARAM_HINTS)->summary(bare.plugin(), ids, values, 3, buf,
                                                                                     sizeof buf));
}

TEST(PluginExtensions, ParamTextSeesTheOtherValues) {
    Log log;
    EffectDef def = plain(&log);
    // Has a text for STEPS alone, and only while MODE is 2. An empty string means that it has
    // none.
    def.textWith = [](std::uint32_t i, float const* v) {
        if (i != 2 || v[1] != 2.0f)
            return std::string();
        return std::to_string(static_cast<int>(v[2])) + " beats";
    };
    Instance fx(def);
    auto const* pt = fx.ext<orvl_plugin_param_text_t>(ORVL_EXT_PARAM_TEXT);
    char buf[32];
    clap_id const ids[] = {1, 2};
    // The list gives STEPS as 9 while the call asks about 99. The asked value replaces the listed
    // one and is held to the maximum of 16 before the function sees it.
    double const values[] = {2.0, 9.0};
    ASSERT_TRUE(pt->text(fx.plugin(), 2, 99.0, ids, values, 2, buf, sizeof buf));
    EXPECT_STREQ(buf, "16 beats") << "the asked value wins, clamped";
    double const other[] = {0.0, 9.0};
    // MODE is 0 in this list, so the function returns an empty text and the call reports failure,
    // which lets the host fall back to the plain value text.
    EXPECT_FALSE(pt->text(fx.plugin(), 2, 5.0, ids, other, 2, buf, sizeof buf));
    EXPECT_FALSE(pt->text(fx.plugin(), 4, 5.0, ids, values, 2, buf, sizeof buf));
    EXPECT_FALSE(pt->text(fx.plugin(), 2, 5.0, ids, values, 2, buf, 0));
}

TEST(PluginExtensions, ScreenPageThroughTheView) {
    Log log;
    log.view = true;
    View seen;
    int draws = 0;
    // The view is copied so that its fields can still be checked after draw returns. The lambda
    // refers to locals of this test, which must therefore outlive the instance.
    log.draw = [&](View& v) {
        seen = v;
        ++draws;
        v.row(0, 30, 320, 24, 0, "", false);
    };
    EffectDef def = plain(&log);
    def.cursor = {3, 1, 0};
    Instance fx(def);
    auto const* screen = fx.ext<orvl_plugin_screen_t>(ORVL_EXT_SCREEN);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->open(fx.plugin(), ORVL_SCREEN_WIDTH, ORVL_SCREEN_HEIGHT));
    th_canvas canvas;
    th_canvas_init(&canvas);
    // The page must show the host's value: the plugin itself still has GAIN at its default of 0,
    // so "+6.0 dB" can only come from the canvas.
    canvas.values[0] = 6.0;
    orvl_screen_focus_t focus{2, 0, true};
    screen->draw(fx.plugin(), &canvas, th_screen_host(), &focus);
    ASSERT_EQ(draws, 1);
    EXPECT_EQ(seen.host, &canvas);
    EXPECT_EQ(seen.fns, th_screen_host());
    EXPECT_EQ(seen.section, 2);
    EXPECT_EQ(seen.cursor, 0);
    EXPECT_TRUE(seen.editing);
    ASSERT_EQ(canvas.count, 3);
    EXPECT_STREQ(canvas.draws[2].text, "+6.0 dB");

    // A null focus is allowed and stands for the first section, no cursor and no editing; -1 is
    // needed because 0 is a valid cursor.
    screen->draw(fx.plugin(), &canvas, th_screen_host(), nullptr);
    EXPECT_EQ(seen.section, 0);
    EXPECT_EQ(seen.cursor, -1);
    EXPECT_FALSE(seen.editing);
    screen->close(fx.plugin());

    clap_id ids[8];
    // The return value is the number of ids written, so a smaller capacity cuts the order short:
    // with room for 2 of the 3 ids it gives 2.
    EXPECT_EQ(screen->cursor_order(fx.plugin(), ids, 8), 3u);
    EXPECT_EQ(ids[0], 3u);
    EXPECT_EQ(ids[2], 0u);
    EXPECT_EQ(screen->cursor_order(fx.plugin(), ids, 2), 2u);
}

TEST(PluginExtensions, NoPageWithoutAView) {
    Log log;
    // The description is the same as in the page test apart from the cursor order, so whether the
    // screen is offered depends on the processor having a view.
    log.view = false;
    EffectDef const def = plain(&log);
    Instance fx(def);
    EXPECT_EQ(th_ext(fx.plugin(), ORVL_EXT_SCREEN), nullptr);
}

}  // namespace
}  // namespace orvl::fx::test
