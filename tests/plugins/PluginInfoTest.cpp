/*
 * Checks how readPluginInfo turns what a CLAP plug-in reports into the FxPlugin record: usable
 * parameters, defaults, hints, channel counts, the side-chain role and pages of up to eight
 * parameters. Each test sets up a FakePlugin, or a bare clap_plugin_t, reads it into a fresh
 * record and compares the fields. Parameters are settled before pages matter, since a page shows
 * only listed ones. The last test goes on to use such a record for slot values and texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "FakePlugin.h"
#include "plugins/FxPlugin.h"

using namespace orvl;
using test::FakePlugin;
using test::fakeParam;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::uint32_t> ids(std::vector<FxParam> const& params) {
    std::vector<std::uint32_t> out;
    for (FxParam const& p : params)
        out.push_back(p.id);
    return out;
}

// A page reduced to its name and size, comparable so that whole page lists can be checked in one
// go.
struct PageShape {
    std::string name;
    std::size_t count;
    bool operator==(PageShape const&) const = default;
};
std::vector<PageShape> shapes(std::vector<FxPage> const& pages) {
    std::vector<PageShape> out;
    for (FxPage const& p : pages)
        out.push_back({p.name, p.params.size()});
    return out;
}

}  // namespace

// A parameter is listed when its range is finite with the minimum below the maximum and it is
// neither hidden, read-only nor bypass.
TEST(ReadPluginInfo, ListsOnlyUsableParameters) {
    struct Case {
        char const* what;
        double min, max;
        std::uint32_t flags;
        bool listed;
    };
    Case const cases[] = {
        {"plain", 0, 1, 0, true},
        {"stepped and automatable", 0, 3, CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_AUTOMATABLE, true},
        {"zero range", 0, 0, 0, false},
        {"upside down", 1, 0, 0, false},
        {"infinite max", 0, kInf, 0, false},
        {"nan min", kNaN, 1, 0, false},
        {"hidden", 0, 1, CLAP_PARAM_IS_HIDDEN, false},
        {"read-only", 0, 1, CLAP_PARAM_IS_READONLY, false},
        {"bypass", 0, 1, CLAP_PARAM_IS_BYPASS, false},
    };
    FakePlugin fake;
    std::vector<std::uint32_t> want;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Ids start at 100, so an id can't be mistaken for a position in the list.
        auto p = fakeParam(static_cast<clap_id>(100 + i), cases[i].what);
        p.min = cases[i].min;
        p.max = cases[i].max;
        p.flags = cases[i].flags;
        fake.params.push_back(p);
        if (cases[i].listed)
            want.push_back(p.id);
    }
    FxPlugin rec;
    readPluginInfo(rec, fake.get());
    // The order of the plug-in's own list is kept among those that remain.
    EXPECT_EQ(ids(rec.params), want);
    ASSERT_EQ(rec.params.size(), 2u);
    EXPECT_FALSE(rec.params[0].stepped);
    EXPECT_TRUE(rec.params[1].stepped);
    EXPECT_EQ(rec.params[1].max, 3.0);
}

// Only the plain automatable flag makes a target. Further per-key flags next to it do no harm, but
// they don't replace it.
TEST(ReadPluginInfo, OnlyAutomatableParametersAreAutomationTargets) {
    struct Case {
        char const* what;
        std::uint32_t flags;
        bool automatable;
    } const cases[] = {
        {"automatable", CLAP_PARAM_IS_AUTOMATABLE, true},
        {"automatable and per key", CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_AUTOMATABLE_PER_KEY, true},
        {"no flags", 0, false},
        {"modulatable only", CLAP_PARAM_IS_MODULATABLE, false},
        // The host automates all notes at once, which the per-note flags alone don't allow.
        {"per note id", CLAP_PARAM_IS_AUTOMATABLE_PER_NOTE_ID, false},
        {"per key and channel", CLAP_PARAM_IS_AUTOMATABLE_PER_KEY | CLAP_PARAM_IS_AUTOMATABLE_PER_CHANNEL, false},
        {"per port", CLAP_PARAM_IS_AUTOMATABLE_PER_PORT, false},
    };
    FakePlugin fake;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // Here each id equals its position, so i finds the same parameter either way.
        auto p = fakeParam(static_cast<clap_id>(i), cases[i].what);
        p.flags = cases[i].flags;
        fake.params.push_back(p);
    }
    FxPlugin rec;
    readPluginInfo(rec, fake.get());
    ASSERT_EQ(rec.params.size(), std::size(cases));  // all listed: their page may still set them
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(rec.params[i].automatable, cases[i].automatable);
        EXPECT_EQ(rec.automationTarget(i) != nullptr, cases[i].automatable);
    }
    // One past the last parameter gives null instead of reading beyond the list.
    EXPECT_EQ(rec.automationTarget(std::size(cases)), nullptr);
}

// The value is chosen in steps: the instance's current value if finite, else the declared default
// if finite, else the minimum. The result is then clamped to the range, 0 to 1 here, so a current
// 5.0 gives 1.0. An infinite current value counts as unusable and isn't clamped to the maximum.
TEST(ReadPluginInfo, DefaultIsTheFreshInstancesValueClampedToTheRange) {
    struct Case {
        std::optional<double> current;
        double declared;
        double want;
    };
    Case const cases[] = {
        {5.0, 0.5, 1.0},      // current value above the range
        {0.4, 0.9, 0.4},      // current beats the declared default
        {std::nullopt, 0.3, 0.3},
        {kNaN, -2.0, 0.0},    // an unusable current value, then the declared default clamped
        {kNaN, kNaN, 0.0},    // neither: the minimum
        {kInf, kNaN, 0.0},
    };
    for (Case const& c : cases) {
        FakePlugin fake;
        auto p = fakeParam(1, "Level");
        p.current = c.current;
        p.def = c.declared;
        fake.params.push_back(p);
        FxPlugin rec;
        readPluginInfo(rec, fake.get());
        ASSERT_EQ(rec.params.size(), 1u);
        EXPECT_EQ(rec.params[0].def, c.want) << c.declared;
    }
}

// A log curve needs a minimum above 0, since zero has no logarithm. A step that is negative, NaN
// or infinite becomes 0.
TEST(ReadPluginInfo, HintsGiveLogScaleOnlyAbovZeroAndSaneSteps) {
    struct Case {
        double min;
        std::uint32_t curve;
        double step;
        bool logScale;
        double wantStep;
    };
    Case const cases[] = {
        {20, ORVL_CURVE_LOG, 0.5, true, 0.5},
        {0, ORVL_CURVE_LOG, 1.0, false, 1.0},
        {20, ORVL_CURVE_LINEAR, -1.0, false, 0.0},
        {20, ORVL_CURVE_LOG, kNaN, true, 0.0},
        {20, ORVL_CURVE_LOG, kInf, true, 0.0},
    };
    for (Case const& c : cases) {
        FakePlugin fake;
        fake.hasHints = true;
        auto p = fakeParam(1, "Freq");
        p.min = c.min;
        p.max = 20000;
        p.curve = c.curve;
        p.step = c.step;
        fake.params.push_back(p);
        FxPlugin rec;
        readPluginInfo(rec, fake.get());
        ASSERT_EQ(rec.params.size(), 1u);
        EXPECT_EQ(rec.params[0].logScale, c.logScale) << c.min << " " << c.step;
        EXPECT_EQ(rec.params[0].step, c.wantStep) << c.min << " " << c.step;
    }
    FakePlugin plain;  // without the extension nothing is hinted
    auto p = fakeParam(1, "Freq");
    // The same range and curve as a case that gave a log scale above, so only the extension makes
    // the difference.
    p.min = 20;
    p.max = 20000;
    p.curve = ORVL_CURVE_LOG;
    p.step = 2;
    plain.params.push_back(p);
    FxPlugin rec;
    readPluginInfo(rec, plain.get());
    EXPECT_FALSE(rec.params[0].logScale);
    EXPECT_EQ(rec.params[0].step, 0.0);
}

// Channel counts are brought to 1 or 2, so 0 reads as 1 and 6 as 2. The second input is the side
// chain, where 0 channels stays 0 and means there is none. With no ports declared, stereo is
// assumed.
TEST(ReadPluginInfo, PortsGiveChannelCounts) {
    struct Case {
        char const* what;
        bool instrument;
        std::vector<std::uint32_t> in, out;
        std::uint32_t inCh, outCh, side;
    };
    Case const cases[] = {
        {"stereo", false, {2}, {2}, 2, 2, 0},
        {"mono", false, {1}, {1}, 1, 1, 0},
        {"zero channels read as one", false, {0}, {0}, 1, 1, 0},
        {"many channels read as two", false, {6}, {8}, 2, 2, 0},
        {"mono side chain", false, {2, 1}, {2}, 2, 2, 1},
        {"six-channel second input", false, {2, 6}, {2}, 2, 2, 2},
        {"empty second input", false, {2, 0}, {2}, 2, 2, 0},
        {"instrument inputs ignored", true, {1, 1}, {1}, 2, 1, 0},
        {"no ports", false, {}, {}, 2, 2, 0},
    };
    for (Case const& c : cases) {
        FakePlugin fake;
        fake.inputs = c.in;
        fake.outputs = c.out;
        FxPlugin rec;
        // Has to be set before the read: for an instrument the input ports are passed over, so {1,
        // 1} leaves inChannels at 2 and no side chain.
        rec.instrument = c.instrument;
        readPluginInfo(rec, fake.get());
        EXPECT_EQ(rec.inChannels, c.inCh) << c.what;
        EXPECT_EQ(rec.outChannels, c.outCh) << c.what;
        EXPECT_EQ(rec.sidechainChannels, c.side) << c.what;
    }
    FakePlugin none;
    // The mono input must not be seen without the ports extension, so the count stays at 2.
    none.hasPorts = false;
    none.inputs = {1};
    FxPlugin rec;
    readPluginInfo(rec, none.get());
    EXPECT_EQ(rec.inChannels, 2u);
    EXPECT_EQ(rec.outChannels, 2u);
}

// The bus parameter is taken only together with the send role.
TEST(ReadPluginInfo, SidechainSendNamesItsBusParameter) {
    FakePlugin send;
    send.hasSidechain = true;
    send.sidechainRole = ORVL_SIDECHAIN_SEND;
    send.busParam = 7;
    FxPlugin rec;
    readPluginInfo(rec, send.get());
    EXPECT_EQ(rec.sidechainSend, 1u);
    EXPECT_EQ(rec.busParam, 7);

    FakePlugin other;
    other.hasSidechain = true;
    other.sidechainRole = 2;
    other.busParam = 7;
    FxPlugin rec2;
    readPluginInfo(rec2, other.get());
    // Another role leaves both fields at their unset values, even though the plug-in names bus
    // parameter 7.
    EXPECT_EQ(rec2.sidechainSend, 0u);
    EXPECT_EQ(rec2.busParam, -1);
}

// Parameters are grouped by the part of the module before the first slash, and each group is cut
// into pages of eight: twenty give 8, 8 and 4. Further pages of a named group are numbered, as in
// "Filter 2". A page without a usable name is called by its place in the whole list, or "Main"
// when it is the only one.
TEST(ReadPluginInfo, ModulePagesAreCutInEightsAndNamed) {
    struct Case {
        char const* what;
        std::vector<std::string> modules;  // one per parameter
        std::vector<PageShape> want;
    };
    auto many = [](std::size_t n, std::string const& m) { return std::vector<std::string>(n, m); };
    // Takes the first list by value, so it can be extended and returned without changing the
    // caller's.
    auto join = [](std::vector<std::string> a, std::vector<std::string> const& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    Case const cases[] = {
        {"twenty without module", many(20, ""), {{"Page 1", 8}, {"Page 2", 8}, {"Page 3", 4}}},
        {"nine in one module", many(9, "Filter/Env"), {{"Filter", 8}, {"Filter 2", 1}}},
        {"five without module", many(5, ""), {{"Main", 5}}},
        {"groups in order of first parameter",
         join(join(many(2, "Osc"), many(1, "")), many(1, "Osc/Sub")),
         {{"Osc", 3}, {"Page 2", 1}}},
        {"a module starting with a digit", many(3, "2nd"), {{"Main", 3}}},
    };
    for (Case const& c : cases) {
        FakePlugin fake;
        for (std::size_t i = 0; i < c.modules.size(); ++i)
            fake.params.push_back(fakeParam(static_cast<clap_id>(i), "P", c.modules[i]));
        FxPlugin rec;
        readPluginInfo(rec, fake.get());
        EXPECT_EQ(shapes(rec.pages), c.want) << c.what;
    }
}

TEST(ReadPluginInfo, RemotePagesKeepListedIdsAndFallBackToModules) {
    FakePlugin fake;
    for (clap_id id : {1u, 2u, 3u})
        fake.params.push_back(fakeParam(id, "P", "Amp"));
    auto hidden = fakeParam(4, "Hidden");
    hidden.flags = CLAP_PARAM_IS_HIDDEN;
    fake.params.push_back(hidden);
    // From the first page the invalid id, the unknown 99 and the hidden 4 fall out, leaving 3 and
    // 1 in the plug-in's order. The second page is left with nothing and is dropped whole.
    fake.pages = {{"Tone", {3, CLAP_INVALID_ID, 99, 4, 1}}, {"Nothing", {4, 99}}};
    FxPlugin rec;
    readPluginInfo(rec, fake.get());
    ASSERT_EQ(rec.pages.size(), 1u);
    EXPECT_EQ(rec.pages[0].name, "Tone");
    EXPECT_EQ(rec.pages[0].params, (std::vector<std::uint32_t>{3, 1}));

    FakePlugin dropped;  // every remote page empty: module pages as if there were none
    for (clap_id id : {1u, 2u})
        dropped.params.push_back(fakeParam(id, "P", "Amp"));
    dropped.pages = {{"Nothing", {99}}};
    FxPlugin rec2;
    readPluginInfo(rec2, dropped.get());
    // The parameters are shown under their module instead, so losing all remote pages doesn't
    // leave them without a page.
    EXPECT_EQ(shapes(rec2.pages), (std::vector<PageShape>{{"Amp", 2}}));
}

TEST(ReadPluginInfo, NoParamsExtensionGivesNoParametersOrPages) {
    FakePlugin fake;
    fake.hasParams = false;
    // The parameter is there but can't be reached without the extension, so it must not turn up in
    // the record.
    fake.params.push_back(fakeParam(1, "P"));
    FxPlugin rec;
    readPluginInfo(rec, fake.get());
    EXPECT_TRUE(rec.params.empty());
    EXPECT_TRUE(rec.pages.empty());
}

TEST(ReadPluginInfo, NamesAreReadOnlyUpToTheFieldsEnd) {
    // A name that fills its field without a zero byte must not run into the module.
    struct Unterminated {
        static void const* ext(clap_plugin_t const*, char const* id) {
            // The last four callbacks, get_value among them, are null, so the reader must manage
            // without a current value.
            static clap_plugin_params_t const params{
                [](clap_plugin_t const*) { return 1u; },
                [](clap_plugin_t const*, std::uint32_t, clap_param_info_t* info) {
                    // Fills all CLAP_NAME_SIZE bytes and leaves no terminator. The module field
                    // follows in the struct, so an unbounded read would go on into "Mod".
                    std::memset(info->name, 'n', sizeof info->name);
                    std::snprintf(info->module, sizeof info->module, "Mod");
                    // Only the maximum is written; the minimum and the flags are whatever the
                    // reader put there before the call.
                    info->max_value = 1;
                    return true;
                },
                nullptr, nullptr, nullptr, nullptr};
            return std::strcmp(id, CLAP_EXT_PARAMS) == 0 ? &params : nullptr;
        }
    };
    clap_plugin_t plugin{};
    plugin.get_extension = Unterminated::ext;
    FxPlugin rec;
    readPluginInfo(rec, &plugin);
    ASSERT_EQ(rec.params.size(), 1u);
    // The name is the full field: every one of its bytes and nothing after them.
    EXPECT_EQ(rec.params[0].name, std::string(CLAP_NAME_SIZE, 'n'));
    EXPECT_EQ(rec.params[0].module, "Mod");
}

// A value comes from the slot if it holds one, else from the parameter's default, else it is 0 for
// an unknown id.
TEST(FxPluginValues, SlotValueThenDefaultThenZeroAndTexts) {
    FakePlugin fake;
    auto a = fakeParam(2, "Even");
    a.current = 0.25;
    auto b = fakeParam(3, "Odd");
    b.current = 0.75;
    fake.params = {a, b};
    FxPlugin rec;
    readPluginInfo(rec, fake.get());
    // The record has no file behind it, so the instance and its state flags are set by hand before
    // any text is asked for.
    rec.instance = fake.get();
    rec.loaded = true;
    rec.made = true;
    rec.builtin = true;

    FxSlot slot;
    slot.set(3, 0.5);
    slot.set(3, 0.6);  // replaces, does not add
    EXPECT_EQ(rec.value(slot, 3), 0.6);
    EXPECT_EQ(rec.value(slot, 2), 0.25);
    EXPECT_EQ(rec.value(slot, 42), 0.0);
    std::vector<std::uint32_t> slotIds;
    std::vector<double> values;
    // Gives every parameter in list order, not just the ones the slot holds: 2 comes with its
    // default 0.25 and 3 with the slot's 0.6.
    rec.slotValues(slot, slotIds, values);
    EXPECT_EQ(slotIds, (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(values, (std::vector<double>{0.25, 0.6}));

    // The fake has a text for the even id but none for the odd one, where two decimals are used
    // instead: 0.126 becomes "0.13".
    EXPECT_EQ(rec.text(2, 0.5), "<0.5>");
    EXPECT_EQ(rec.text(3, 0.5), "0.50");  // the plug-in has no text for it
    EXPECT_EQ(rec.text(3, 0.126, slot), "0.13");
    EXPECT_EQ(rec.summary(slot), "");  // two parameters and no summary of its own
    // The plug-in belongs to the fake, so the record lets go of it before either is destroyed.
    rec.instance = nullptr;
}
