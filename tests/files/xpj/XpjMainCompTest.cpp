/*
 * Drives mainCompFromStock and mainCompToStock with JSON built in memory, to pin how compressor
 * settings move between a plugin state block and MainComp. The helpers stack up: xmlState makes a
 * block, comp wraps it as base64 in an effect entry, projectWith hangs entries under the first
 * mixer output, and stateOf digs a block back out after a write. Reading takes a strip with an
 * inserts member, writing takes the whole project.
 */
#include "files/xpj/XpjMainComp.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "files/FileKinds.h"
#include "fx/stock/StockFx.h"

namespace orvl {
namespace {

using Json = nlohmann::json;

// Least significant byte first, whatever the host's byte order: 258 gives 02 01 00 00.
std::string u32(std::uint32_t v) {
    std::string s;
    for (int b = 0; b < 4; ++b)
        s.push_back(static_cast<char>(v >> (8 * b)));
    return s;
}

// Four header bytes, the byte count of the XML, then the XML. Release has stray characters around
// its number, Amount has no number and InputGainBoost does not fit a float.
std::string xmlState(std::string const& colourValue, bool withColour = true) {
    std::string xml = "<?xml version=\"1.0\"?><p><param id=\"Attack\" value=\"0.5\"/>"
                      "<param id=\"Release\" value=\" 0.75x\"/><param id=\"Amount\" value=\"abc\"/>"
                      "<param id=\"InputGainBoost\" value=\"1e99\"/>";
    if (withColour)
        xml += "<param id=\"Colour\" value=\"" + colourValue + "\"/>";
    xml += "<param id=\"Bypass\" value=\"0\"/></p>";
    return std::string("HEAD", 4) + u32(static_cast<std::uint32_t>(xml.size())) + xml;
}

Json comp(std::string const& block, bool enable = true, char const* name = "Color Compressor") {
    return {{"enable", enable}, {"plugin", {{"description", {{"name", name}}}, {"state", juceBase64Encode(block)}}}};
}

Json projectWith(Json effects) {
    return {{"mixer", {{"outputs", {{{"mixable", {{"inserts", {{"effects", std::move(effects)}}}}}}}}}}};
}

std::string stateOf(Json const& project, std::size_t i = 0) {
    return juceBase64Decode(project["mixer"]["outputs"][0]["mixable"]["inserts"]["effects"][i]["plugin"]["state"]);
}

TEST(XpjMainComp, ReadsTheXmlAndTheFixedForm) {
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale changes nothing, where installed
    MainComp c;
    c.color = 0.3f;
    Json strip = {{"inserts", {{"effects", {comp("nothing here"), comp(xmlState("2")), comp(xmlState("0"))}}}}};
    strip["inserts"]["effects"][0]["plugin"]["description"]["name"] = "Other";
    mainCompFromStock(strip, c);
    EXPECT_EQ(c.attack, 0.5f);
    EXPECT_EQ(c.release, 0.75f);
    EXPECT_EQ(c.amount, MainComp{}.amount);   // no number
    EXPECT_EQ(c.inBoost, MainComp{}.inBoost);  // out of range
    EXPECT_EQ(c.color, 1.0f);                  // clamped; the second entry is not read
    EXPECT_EQ(c.bypass, 0.0f);

    MainComp d;
    d.color = 0.3f;
    // The XML says Bypass 0, but a disabled entry reads as bypassed all the same. With no Colour
    // in the text, the 0.3 set beforehand has to survive.
    Json disabled = {{"inserts", {{"effects", {comp(xmlState("", false), false, "Colour Compressor")}}}}};
    mainCompFromStock(disabled, d);
    EXPECT_EQ(d.color, 0.3f);
    EXPECT_EQ(d.bypass, 1.0f);

    // The third value, 1.5, is clamped to 1.0 in amount, and the fourth, the NaN, would land in
    // inBoost.
    std::string fixed = stockfx::make(*stockfx::byStockName("AIR Maximizer"), {0.1f, 0.2f, 1.5f, NAN, 0.5f, 0.0f});
    ASSERT_GT(fixed.size(), 103u);
    MainComp f;
    mainCompFromStock(Json{{"inserts", {{"effects", {comp(fixed)}}}}}, f);
    EXPECT_EQ(f.attack, 0.1f);
    EXPECT_EQ(f.amount, 1.0f);
    EXPECT_EQ(f.inBoost, MainComp{}.inBoost);  // a NaN leaves the value
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(XpjMainComp, WritesNumberTextsAndKeepsTheCount) {
    // The texts carry up to nine significant digits, enough to give the same float back: 0.1f is
    // stored as 0.10000000149, hence 0.100000001. A whole number keeps its ".0".
    struct Case {
        float value;
        char const* text;
    } const cases[] = {{1.0f, "1.0"}, {0.25f, "0.25"}, {0.1f, "0.100000001"}, {std::ldexp(1.0f, -20), "9.53674316e-07"}};
    for (auto const& c : cases) {
        Json project = projectWith({comp(xmlState("0.5"), false)});
        MainComp m;
        m.attack = 0.5f;
        m.release = 0.75f;
        m.color = c.value;
        mainCompToStock(project, m);
        std::string const after = stateOf(project);
        std::string const want = "<param id=\"Colour\" value=\"" + std::string(c.text) + "\"";
        EXPECT_NE(after.find(want), std::string::npos) << c.text;
        // Only the values changed: the count follows their lengths.
        std::string const xml = after.substr(8);
        // Bytes 4 to 7 hold the count. Going from "0.5" to "0.100000001" alone lengthens the XML
        // by 8, so a count left as it was would no longer match.
        EXPECT_EQ(after.substr(4, 4), u32(static_cast<std::uint32_t>(xml.size()))) << c.text;
        EXPECT_EQ(project["mixer"]["outputs"][0]["mixable"]["inserts"]["effects"][0]["enable"], true);
        EXPECT_NE(after.find("value=\"0.75\""), std::string::npos);  // " 0.75x" rewritten whole
    }
}

TEST(XpjMainComp, WhatTheWriterLeavesAlone) {
    MainComp m;
    m.bypass = 0.0f;
    // The first compressor with a string state is written, the rest left.
    Json noState = {{"plugin", {{"description", {{"name", "Colour Compressor"}}}}}};
    Json project = projectWith({noState, comp(xmlState("0.5")), comp(xmlState("0.5"))});
    mainCompToStock(project, m);
    EXPECT_NE(stateOf(project, 1), xmlState("0.5"));
    EXPECT_EQ(stateOf(project, 2), xmlState("0.5"));

    // An XML text too early in the block, and a fixed block of another count.
    std::string early = xmlState("0.5").substr(8);
    std::string other = stockfx::make(*stockfx::byStockName("AIR Pumper"), std::vector<float>(7, 0.5f));
    // The entries start out disabled, so comparing the whole project also shows that a skipped
    // block does not get its enable flag switched on.
    for (std::string const& block : {early, other}) {
        Json p = projectWith({comp(block, false)});
        Json const before = p;
        mainCompToStock(p, m);
        EXPECT_EQ(p, before);
    }
    // A missing mixer, an empty output list and a mixer of the wrong type end the write quietly.
    for (Json p : {Json::object(), Json{{"mixer", {{"outputs", Json::array()}}}}, Json{{"mixer", 3}}}) {
        Json const before = p;
        mainCompToStock(p, m);
        EXPECT_EQ(p, before);
    }
    // A name of the wrong type is not skipped like the cases above: the JSON exception reaches the
    // caller.
    Json bad = projectWith({Json{{"plugin", {{"description", {{"name", 3}}}}}}});
    EXPECT_THROW(mainCompToStock(bad, m), nlohmann::json::exception);
}

}  // namespace
}  // namespace orvl
