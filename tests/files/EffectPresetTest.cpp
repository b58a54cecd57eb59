/*
 * Checks that the settings in an effect slot survive being written as preset text and read back.
 * toXml puts the plug-in's identity, the preset name and a base 64 state into XML; fromXml first
 * matches the identity, then decodes the state and changes the slot only when both succeed. The
 * state of an own effect is plain text, a line "ORVLV1" followed by one "id value" line per set
 * parameter, while a stock effect has a binary state with the preset name near its end. Plug-ins
 * and texts are built in memory, so no test here opens a file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <regex>
#include <string>

#include "files/EffectPreset.h"
#include "files/FileKinds.h"

namespace orvl::presets {
namespace {

// Parameter ids run from 0 to params - 1, each with the range 0 to 1 and the default 0.25. A test
// that reads back 0.25 is therefore looking at a parameter that was not set.
std::unique_ptr<FxPlugin> plugin(std::string id, std::string name, int params, bool instrument = false) {
    auto p = std::make_unique<FxPlugin>();
    p->id = std::move(id);
    p->name = std::move(name);
    p->instrument = instrument;
    for (int i = 0; i < params; ++i) {
        FxParam q;
        q.id = static_cast<std::uint32_t>(i);
        q.name = "P";
        q.name += std::to_string(i);
        q.min = 0;
        q.max = 1;
        q.def = 0.25;
        p->params.push_back(q);
    }
    return p;
}

// The text with its date of writing taken out.
std::string undated(std::string const& xml) {
    // Text without a date of exactly 4-2-2-2-2 digits comes back unchanged. The writing test
    // relies on this when it takes a difference between the text and its undated copy as proof of
    // a date.
    return std::regex_replace(xml, std::regex("date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}-[0-9]{2}\""), "date=\"D\"");
}

std::string stateOf(std::string const& xml) { return juceBase64Decode(detail::body(xml, "state")); }

// A preset text naming a plug-in by file and uid, with a state element of its own.
std::string file(std::string const& plugin, std::string const& uid, std::string const& state, std::string name = "X") {
    // Name and state go in as they are, so callers escape the name and bring the state's own tags.
    // An empty name leaves the attribute out altogether. The uniqueId comes before the uid on
    // purpose of the match: a reader that confused the two would see 7.
    return "<pluginstate>\n  <version file=\"1\" date=\"D\"/>\n  <PLUGIN " +
           (name.empty() ? std::string() : "name=\"" + name + "\" ") + "uniqueId=\"7\" file=\"" + plugin +
           "\" uid=\"" + uid + "\"/>\n  " + state + "\n</pluginstate>\n";
}

TEST(EffectPreset, AnOwnEffectIsWrittenInTheMakersForm) {
    auto const p = plugin("orvelin.warmth", "Warmth <2>", 2);
    FxSlot slot;
    slot.id = p->id;
    slot.set(0, 0.5);
    // A value this small shows the number form in the state: it is written as 1e-10, not as a row
    // of zeros or a rounded 0.
    slot.set(1, 0.0000000001);
    std::string const xml = toXml(*p, slot, "Bass & Drums");
    std::string const state = "ORVLV1\n0 0.5\n1 1e-10\n";
    EXPECT_EQ(undated(xml),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "\n"
              "<pluginstate>\n"
              "  <version file=\"1\" date=\"D\"/>\n"
              "  <PLUGIN name=\"Warmth &lt;2&gt;\" format=\"MPC\" category=\"\" manufacturer=\"Orvelin\" version=\"\" "
              "file=\"orvelin.warmth\" uid=\"0\" isInstrument=\"0\" fileTime=\"0\" infoUpdateTime=\"0\" "
              "numInputs=\"2\" numOutputs=\"2\" isShell=\"0\" uniqueId=\"0\"/>\n"
              "  <preset>Bass &amp; Drums</preset>\n"
              "  <state>" + juceBase64Encode(state) + "</state>\n"
              "</pluginstate>\n");
    EXPECT_NE(xml, undated(xml));  // a real date was written
}

TEST(EffectPreset, IdentityOfStockCopiesAndOtherPlugins) {
    struct Case {
        std::unique_ptr<FxPlugin> p;
        char const* name;
        char const* manufacturer;
        char const* file;
        char const* uid;
        bool instrument;
    };
    // The first two ids map to a name, maker, file and uid that differ from the plug-in's own. The
    // last id only begins like a stock one and must keep its own identity, so the match is on the
    // whole id and not on a prefix.
    Case cases[] = {
        {plugin("orvelin.stock.delay", "Delay", 10), "AIR Delay", "AIR Music Technology", "MPC:AIR Delay", "6146446c",
         false},
        {plugin("orvelin.stock.lpf", "Filter", 2), "LP Filter", "Akai Professional", "LP Filter", "41435662", false},
        {plugin("card.synth", "Synth", 1, true), "Synth", "Orvelin", "card.synth", "0", true},
        {plugin("orvelin.stock.delay.x", "Not stock", 1), "Not stock", "Orvelin", "orvelin.stock.delay.x", "0", false},
    };
    // Taken by reference because a Case owns its plug-in through a unique_ptr and cannot be
    // copied.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.p->id);
        Identity const id = identityOf(*c.p);
        EXPECT_EQ(id.name, c.name);
        EXPECT_EQ(id.manufacturer, c.manufacturer);
        EXPECT_EQ(id.file, c.file);
        EXPECT_EQ(id.instrument, c.instrument);
        std::string const xml = toXml(*c.p, FxSlot{}, "N");
        EXPECT_EQ(detail::attr(xml, "PLUGIN", "uid"), c.uid);
        EXPECT_EQ(detail::attr(xml, "PLUGIN", "manufacturer"), c.manufacturer);
        EXPECT_EQ(detail::attr(xml, "PLUGIN", "isInstrument"), c.instrument ? "1" : "0");
    }
}

TEST(EffectPreset, AStockPresetCarriesItsNameInTheMakersTrailerAndReadsBack) {
    auto const p = plugin("orvelin.stock.delay", "Delay", 10);
    FxSlot slot;
    slot.id = p->id;
    slot.set(1, 0.75);
    slot.set(3, 0.125);
    std::string const xml = toXml(*p, slot, "Warm");
    std::string const state = stateOf(xml);
    // The zero bytes need care: the one after the name is added as a single character, and the
    // last four bytes are given with their length, since a plain literal would end at its first
    // zero.
    std::string const tail = std::string("Warm") + '\0' + "PRESETNAME" + std::string("\x05\0\0\0", 4);
    // Must stop the test here, because the subtraction in the next check would wrap around for a
    // state shorter than the tail.
    ASSERT_GE(state.size(), tail.size());
    EXPECT_EQ(state.substr(state.size() - tail.size()), tail);
    EXPECT_EQ(state.find("Init"), std::string::npos);

    FxSlot loaded;
    loaded.id = p->id;
    // A successful load must not touch the error text, so it starts with a value that would show a
    // change.
    std::string error = "kept";
    ASSERT_TRUE(fromXml(xml, *p, loaded, error));
    EXPECT_EQ(error, "kept");
    for (std::uint32_t i = 0; i < 10; ++i)
        EXPECT_NEAR(p->value(loaded, i), i == 1 ? 0.75 : i == 3 ? 0.125 : 0.25, 1e-6) << i;
}

TEST(EffectPreset, AnOwnPresetReadsBackAndLoadsOnlyWhatItNames) {
    auto const p = plugin("orvelin.warmth", "Warmth", 3);
    p->params[2].min = -12;
    // Only the range is widened, the default stays 0.25. The value -3 set below would be out of
    // range for the other parameters.
    p->params[2].max = 12;
    FxSlot slot;
    slot.id = p->id;
    slot.set(0, 0.5);
    slot.set(2, -3);
    FxSlot loaded;
    loaded.id = p->id;
    std::string error;
    ASSERT_TRUE(fromXml(toXml(*p, slot, "A"), *p, loaded, error));
    EXPECT_EQ(p->value(loaded, 0), 0.5);
    // Parameter 1 was not set in the saved slot, so the loaded slot still answers with the
    // default.
    EXPECT_EQ(p->value(loaded, 1), 0.25);
    EXPECT_EQ(p->value(loaded, 2), -3);

    // An unknown id is skipped, a value past the range clamped; what the file does not name stays.
    FxSlot kept;
    kept.id = p->id;
    kept.set(1, 0.9);
    // With parameters 0 to 2, id 7 is the unknown one; 5 is clamped to 1 and -40 to -12.
    std::string const own = "ORVLV1\n7 0.3\n0 5\n2 -40\n";
    ASSERT_TRUE(fromXml(file("orvelin.warmth", "0", "<state>" + juceBase64Encode(own) + "</state>"), *p, kept, error));
    // The order counts too: the entry for 1 was there before the load and stays first, and the new
    // ones follow in the order of the text.
    EXPECT_EQ(kept.values, (std::vector<std::pair<std::uint32_t, double>>{{1, 0.9}, {0, 1.0}, {2, -12.0}}));
    EXPECT_EQ(kept.preset, "");
}

TEST(EffectPreset, EveryFailureSaysWhyAndLeavesTheSlot) {
    auto const own = plugin("orvelin.warmth", "Warmth", 2);
    auto const stock = plugin("orvelin.stock.delay", "Delay", 10);
    auto const enc = [](std::string const& s) { return "<state>" + juceBase64Encode(s) + "</state>"; };
    struct Case {
        char const* what;
        // Borrowed from the two plug-ins above, which live longer than the table.
        FxPlugin const* p;
        std::string text;
        char const* error;
    } const cases[] = {
        {"no root", own.get(), "<version a=\"\"/><PLUGIN file=\"orvelin.warmth\"/>", "This is not a preset file."},
        {"no plug-in element", own.get(), "<pluginstate><version file=\"1\"/></pluginstate>",
         "This is not a preset file."},
        {"another plug-in", own.get(), file("card.fuzz", "0", enc("ORVLV1\n"), "Fuzz &amp; More"),
         "This preset is for Fuzz & More."},
        {"no name", own.get(), file("card.fuzz", "0", enc("ORVLV1\n"), ""), "This preset is for another effect."},
        {"the right file but another uid", stock.get(), file("MPC:AIR Delay", "6146446d", enc("x"), "AIR Delay"),
         "This preset is for AIR Delay."},
        {"carriage returns", own.get(), file("orvelin.warmth", "0", enc("ORVLV1\r\n0 0.5\r\n")),
         "The preset's settings could not be read."},
        {"an empty own state", own.get(), file("orvelin.warmth", "0", "<state>0.</state>"),
         "The preset's settings could not be read."},
        {"an undecodable own state", own.get(), file("orvelin.warmth", "0", "<state>9.AB</state>"),
         "The preset's settings could not be read."},
        {"a stock state of another form", stock.get(), file("MPC:AIR Delay", "6146446c", enc("ACVS")),
         "The preset's settings are from another version of AIR Delay."},
        {"a missing stock state", stock.get(), file("MPC:AIR Delay", "6146446c", ""),
         "The preset's settings are from another version of AIR Delay."},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        FxSlot slot;
        slot.id = c.p->id;
        // The slot starts with a value and a state of its own, so that a load that fails halfway
        // and has already cleared or written something shows up in the comparison with the copy.
        slot.set(0, 0.125);
        slot.state = "before";
        FxSlot const before = slot;
        std::string error;
        EXPECT_FALSE(fromXml(c.text, *c.p, slot, error));
        // The name in the message comes from the preset text with its entities resolved: "Fuzz
        // &amp; More" is reported as "Fuzz & More".
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(slot, before);
    }
}

TEST(EffectPreset, UidsInAnyHexFormMatchAndState64WinsOverState) {
    auto const stock = plugin("orvelin.stock.delay", "Delay", 10);
    // A valid stock state is taken from toXml with an empty slot, so the test needs no binary data
    // of its own.
    std::string const state = stateOf(toXml(*stock, FxSlot{}, "S"));
    // The uid is compared as a number, so case and a 0x prefix do not matter. In the last form
    // only the low 32 bits count: 1006146446c ends in the eight digits 6146446c.
    for (char const* uid : {"6146446c", "0x6146446C", "6146446C", "1006146446c"}) {
        SCOPED_TRACE(uid);
        FxSlot slot;
        std::string error;
        EXPECT_TRUE(fromXml(file("MPC:AIR Delay", uid, "<state>" + juceBase64Encode(state) + "</state>"), *stock, slot,
                            error))
            << error;
    }

    auto const own = plugin("orvelin.warmth", "Warmth", 2);
    // "ORVLV1\n0 0.75\n" in standard base 64, broken over lines and padded; the JUCE form says otherwise.
    std::string const wide = "<state64>T1JWTFYxCjAgMC43\nNQo=</state64>";
    std::string const juce = "<state>" + juceBase64Encode("ORVLV1\n0 0.125\n") + "</state>";
    FxSlot slot;
    std::string error;
    // Both states are valid and the JUCE one stands first, so 0.75 instead of 0.125 shows that the
    // element's name decides and not its place. The empty uid is accepted for an own effect.
    ASSERT_TRUE(fromXml(file("orvelin.warmth", "", juce + wide), *own, slot, error)) << error;
    EXPECT_EQ(own->value(slot, 0), 0.75);
}

TEST(EffectPreset, TextHelpers) {
    EXPECT_EQ(detail::esc("a\"b&c'd<e>f"), "a&quot;b&amp;c&apos;d&lt;e&gt;f");
    EXPECT_EQ(detail::unesc(detail::esc("a\"b&c'd<e>f")), "a\"b&c'd<e>f");
    // Entities are resolved in a single pass: "&amp;lt;" becomes "&lt;" and is not resolved again
    // to "<". Numeric and unknown entities stay as they are.
    EXPECT_EQ(detail::unesc("&amp;lt; &#65; & &bogus;"), "&lt; &#65; & &bogus;");

    std::string const xml = "<a><PLUGIN uniqueId=\"9\" x=\"1\"/><PLUGIN uid=\"late\"/><b>one &amp; two</b><b>3</b>";
    EXPECT_EQ(detail::attr(xml, "PLUGIN", "uid"), "");  // only the first element counts, uniqueId is not uid
    EXPECT_EQ(detail::attr(xml, "PLUGIN", "uniqueId"), "9");
    EXPECT_EQ(detail::attr(xml, "NONE", "x"), "");
    bool found = false;
    EXPECT_EQ(detail::body(xml, "b", &found), "one & two");
    EXPECT_TRUE(found);
    // An element that is opened but not closed counts as found with an empty body, whereas a
    // missing one sets found to false. The empty result alone could not tell them apart.
    EXPECT_EQ(detail::body("<c>open", "c", &found), "");
    EXPECT_TRUE(found);
    EXPECT_EQ(detail::body(xml, "c", &found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(detail::body(xml, "b"), "one & two");
}

}  // namespace
}  // namespace orvl::presets
