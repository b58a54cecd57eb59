/*
 * Checks how project text is packed, written, read back and parsed, with nlohmann::json as the
 * yardstick for the project's own parser and printer. A project file is normally a gzip stream
 * holding a text header followed by one JSON document; tests that need a file write it to a
 * temporary folder, while the parsing and printing ones work on strings. Refused input is checked
 * as closely as accepted input: which error text comes back, and which outputs keep their old
 * values. The last tests cover streamed writing through XpjTextOut and the typed readers with
 * their defaults.
 */
#include "files/xpj/XpjContainer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include "TempRoots.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjTestUtil.h"

namespace orvl {
namespace {

using Json = nlohmann::json;
using test::TempDir;

TEST(XpjContainer, WritesTheDefaultHeaderAndACompactKeyOrderedDocument) {
    TempDir dir;
    Json tree = Json::parse(R"({"data":{"z":1,"b":"K\u00e9\u00e9p","a":[2.0,-0.5],"n":null}})");
    // JSON text has no form for NaN, infinity or a stray byte, so these are set on the tree after
    // parsing.
    tree["data"]["nan"] = std::nan("");
    tree["data"]["inf"] = -std::numeric_limits<double>::infinity();
    tree["data"]["bad"] = std::string("x\xff" "y");
    std::string const path = (dir / "p.xpj.tmp").string();
    ASSERT_TRUE(writeXpjFile(path, packXpjText("", tree)));

    // Written by hand: five header lines, then members in byte order of their
    // keys, UTF-8 as it is, 1.0 for integral floats, 0.0 for non-finite ones,
    // U+FFFD for a byte that is not UTF-8.
    std::string const expected =
        "ACVS\n0.1.0.1233\nSerialisableProjectData\njson\nLinux\n"
        "{\"data\":{\"a\":[2.0,-0.5],\"b\":\"K\xc3\xa9\xc3\xa9p\",\"bad\":\"x\xef\xbf\xbdy\","
        "\"inf\":0.0,\"n\":null,\"nan\":0.0,\"z\":1}}";
    EXPECT_EQ(std::string(kXpjDefaultHeader).size(), 51u);
    EXPECT_EQ(test::gunzipped(path), expected);
    EXPECT_EQ(test::readBytes(path).substr(0, 2), "\x1f\x8b");

    // The same tree packs to the same text again; a given header is kept.
    Json again = Json::parse(expected.substr(51));
    EXPECT_EQ(packXpjText("", again), expected);
    EXPECT_EQ(packXpjText("H\n", again), "H\n" + expected.substr(51));
}

TEST(XpjContainer, WriteFailsWhereNoFileCanBeMade) {
    TempDir dir;
    // The folder "missing" is not there, so the write must fail rather than create it.
    EXPECT_FALSE(writeXpjFile((dir / "missing" / "p.xpj.tmp").string(), "{}"));
}

// The gzip flag chooses how the bytes are written: compressed, or as they stand, which sends
// importXpj to its XML reader.
struct BadFile {
    char const* name;
    bool gzip;
    std::string bytes;
    char const* error;  // the start of the error
};

TEST(XpjContainer, BadFilesFailWithTheirTexts) {
    TempDir dir;
    BadFile const cases[] = {
        {"empty stream", true, "", "empty payload"},
        {"header only", true, "ACVS\n0.1\n", "no JSON object found"},
        {"trailing text", true, "ACVS\n{\"data\":{}} x", "json parse: "},
        {"comment", true, "{/*c*/\"data\":{}}", "json parse: "},
        {"broken off", true, "ACVS\n{\"data\":{\"a\":[1,2", "json parse: "},
        {"too deep", true, "{\"data\":" + std::string(100000, '[') + std::string(100000, ']') + "}", "json parse: "},
        {"plain text", false, "ACVS\n{\"data\":{}}", "xml parse failed"},
    };
    for (BadFile const& c : cases) {
        std::string const path = (dir / "bad.xpj").string();
        // Each round overwrites the same path, so a failed write must stop the test before an
        // older case is read under this one's name.
        ASSERT_TRUE(c.gzip ? test::writeGz(path, c.bytes) : test::writePlain(path, c.bytes));
        XpjImport const r = importXpj(path);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << c.name << ": " << r.error;
    }
    std::string const missing = (dir / "none.xpj").string();
    EXPECT_EQ(importXpj(missing).error, "xml parse failed");  // not gzip: the XML reader answers
    // Asked for JSON directly, there is no XML reader to fall back to, so the failed open is named
    // with its path.
    EXPECT_EQ(importXpjJson(missing).error, "cannot open " + missing);
}

TEST(XpjContainer, AStreamFailingItsCheckIsDamagedNotRead) {
    TempDir dir;
    std::string const path = (dir / "crc.xpj").string();
    ASSERT_TRUE(test::writeGz(path, "ACVS\n{\"data\":{\"version\":3}}"));
    std::string bytes = test::readBytes(path);
    // A gzip stream ends in four CRC bytes and four length bytes, so size() - 8 is the first CRC
    // byte. The XOR is sure to change it while the compressed data stays intact, so the text
    // inflates but fails its check.
    bytes[bytes.size() - 8] ^= 0x55;  // the stored CRC-32
    ASSERT_TRUE(test::writePlain(path, bytes));
    std::string error;
    EXPECT_EQ(readXpjText(path, &error), "");
    EXPECT_EQ(error, "damaged file");
    EXPECT_EQ(importXpj(path).error, "damaged file");
}

TEST(XpjContainer, TheSizeLimitTakesExactlyItsBytes) {
    TempDir dir;
    std::string const text = "ACVS\n{\"data\":{\"version\":7}}";
    std::string const path = (dir / "p.xpj").string();
    ASSERT_TRUE(test::writeGz(path, text));
    std::string error;
    // The text is 27 bytes: a limit of 27 takes it, 26 refuses it and returns nothing rather than
    // the first 26 bytes.
    EXPECT_EQ(readXpjText(path, &error, text.size()), text);
    EXPECT_EQ(readXpjText(path, &error, text.size() - 1), "");
    EXPECT_EQ(error, "project file too large");
    EXPECT_EQ(importXpjJson(path, text.size() - 1).error, "project file too large");
    EXPECT_TRUE(importXpjJson(path, text.size()).ok);
}

TEST(XpjContainer, PlainTextReadsAsItIs) {
    TempDir dir;
    std::string const path = (dir / "skeleton.xpj").string();
    ASSERT_TRUE(test::writePlain(path, "HEAD\n{\"data\":{}}\n"));
    std::string error;
    // No gzip here, yet the text comes back with its final newline; importXpj, by contrast, hands
    // such a file to the XML reader.
    EXPECT_EQ(readXpjText(path, &error), "HEAD\n{\"data\":{}}\n");
}

TEST(XpjContainer, ParseXpjTextTouchesOutputsOnlyAsItGoes) {
    struct Case {
        char const* text;
        bool ok;
        char const* header;  // after the call, starting from "old"
        bool jsonReplaced;
    };
    Case const cases[] = {
        {"", false, "old", false},
        {"no brace", false, "old", false},
        {"H\n{\"data\":{}}", true, "H\n", true},
        {"H\n{\"other\":1}", false, "H\n", true},
        {"H\n[1]", false, "old", false},
        {"X{\"data\":", false, "X", false},
        {"{\"data\":1} 2", false, "", false},
    };
    // The header is replaced as soon as a brace is found, even if parsing then fails; the tree is
    // replaced once it has parsed whole, even if it has no data member. So the text with "other"
    // is refused but changes both, while the one with [1] has no brace and changes neither.
    for (Case const& c : cases) {
        std::string header = "old";
        Json json = "untouched";
        EXPECT_EQ(parseXpjText(c.text, &header, &json), c.ok) << c.text;
        EXPECT_EQ(header, c.header) << c.text;
        EXPECT_EQ(json != Json("untouched"), c.jsonReplaced) << c.text;
    }
}

// Same kinds (signed, unsigned and floating numbers apart) and same values all through.
bool sameTree(Json const& a, Json const& b) {
    // The library's == calls 1, 1u and 1.0 equal, so the types must be compared first.
    if (a.type() != b.type())
        return false;
    if (a.is_object()) {
        // Equal sizes keep ib from running past its end in the walk below; the walk can go in step
        // because both objects hold their keys sorted.
        if (a.size() != b.size())
            return false;
        for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !sameTree(*ia, *ib))
                return false;
        return true;
    }
    if (a.is_array()) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!sameTree(a[i], b[i]))
                return false;
        return true;
    }
    if (a.is_number_float())  // -0.0 and 0.0 apart too
        return std::signbit(a.get<double>()) == std::signbit(b.get<double>()) && a == b;
    return a == b;
}

TEST(XpjContainer, ParsedTreesAreTheLibrarysOwn) {
    std::string const deep = std::string(600, '[') + std::string(600, ']');
    std::string const cases[] = {
        R"({"note":{"length":96,"velocity":0.7874015748031497},"time":0,"x":[1,-2,3.5,1e+20,true,false,null]})",
        " \n{ \"b\" : 1 ,\t\"a\" : [ ] , \"c\" : { } }\r\n",
        R"({"a":1,"a":2,"b":{"k":1},"b":{"j":2}})",
        R"({"n":[0,-0,-0.0,18446744073709551615,-9223372036854775808,18446744073709551616,-9223372036854775809]})",
        R"({"f":[1E5,0.1e1,1e-400,1e400,2.5e-3,123456789012345678901234567890]})",
        R"({"g":[-0.0e0,0E+1,-1.5e-7]})",
        R"({"s":"\"\\\/\b\f\n\r\t\u0041\u00e9\u20ac\u0000\ud83c\udfb9 plain"})",
        "{\"u\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb9\x7f\"}",
        "\xef\xbb\xbf{\"bom\":1}",
        R"("top")",
        "42",
        // Not JSON: both readers refuse.
        R"({"a":01})", R"({"a":})", R"({"a":1,})", "{\"a\":\"\xc3\"}", "{\"a\":\"\xed\xa0\x80\"}",
        R"({"a":"\ud800"})", R"({"a":"\x"})", "{\"a\":\"tab\there\"}", R"({"a":1} x)", R"([1 2])", "",
        R"([1.])", R"([1e+])", R"([-])", R"([.5])", R"([-01])", "[\"\xe0\x9f\xbf\"]", "[\"\xf4\x90\x80\x80\"]",
        deep,
    };
    for (std::string const& text : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        // No callback and no exceptions: bad text gives a discarded value instead of throwing.
        Json library = Json::parse(text, nullptr, false);
        // The 600 nested arrays are valid to the library but too deep for parseXpjJson, the one
        // case where the two are to differ.
        bool const libraryTakes = !library.is_discarded() && text != deep;
        Json ours = "untouched";
        EXPECT_EQ(parseXpjJson(text.data(), text.data() + text.size(), ours, nullptr), libraryTakes);
        if (libraryTakes)
            EXPECT_TRUE(sameTree(ours, library)) << ours.dump();
        else
            EXPECT_EQ(ours, "untouched");
    }
}

TEST(XpjContainer, PackedTextIsTheLibrarysCompactDump) {
    Json const trees[] = {
        Json::parse(R"({"b":[1,-2,3.5,1e+20,0.1,true,false,null,{},[]],"a":{"z":"plain ASCII ~"},"":0})"),
        Json{{"esc", "quote\" back\\ tab\t nl\n ctl\x01 del\x7f"}, {"utf8", "\xc3\xa9\xf0\x9f\x8e\xb9"}},
        Json{{"bad", "cut \xc3"}, {"k\xff", 1}, {"u", std::numeric_limits<std::uint64_t>::max()},
             {"i", std::numeric_limits<std::int64_t>::min()}},
        Json{{"bin", Json::binary({1, 2, 3})}},
        Json(nullptr),
    };
    for (Json const& tree : trees) {
        // Packing gets a copy, so the expected dump below comes from a tree it never handled.
        Json copy = tree;
        std::string const packed = packXpjText("H\n", copy);
        // Indent -1 puts everything on one line, false keeps UTF-8 unescaped, and replace turns
        // broken bytes into U+FFFD instead of throwing.
        EXPECT_EQ(packed, "H\n" + tree.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    // Here the packer parts from the library, whose dump prints null for non-finite numbers.
    Json nonFinite = {{"n", std::nan("")}, {"i", -std::numeric_limits<double>::infinity()}};
    EXPECT_EQ(packXpjText("", nonFinite), std::string(kXpjDefaultHeader) + R"({"i":0.0,"n":0.0})");
}

// Documents whose clips' event lists a kept-document parse leaves as text:
// it takes and refuses what the tree's parse does, and the text printed from
// the stand-ins is the tree's text, whatever form the events stand in.
TEST(XpjContainer, KeptEventListsPrintAsTheirTrees) {
    std::string const deep = std::string(600, '[') + std::string(600, ']');
    std::string const lists[] = {
        R"([{"note":{"length":96,"velocity":0.7874015748031497},"time":0,"type":3}])",
        R"([ {"type" : 3, "time":0} , {"b":1,"a":2,"a":3}, 7, "s", [1,[2]], null ])",
        R"([{"n":[-0,1E5,0.10,1e400,18446744073709551616]},{"s":"\u0041\u00e9\ud83c\udfb9\/"}])",
        "[{\"u\":\"\xc3\xa9\"},{\"bad\":\"\xc3\"}]",
        "[ ]",
        "[{\"type\":3},]",
        "[{\"a\":1} {\"b\":2}]",
        "[1x 2]",
        "[{\"type\":3}",
        "[" + deep + "]",
        "[{\"a\":tru}]",
    };
    for (std::string const& list : lists) {
        // The own document stands before the sequences: one valid, one broken by nul, and one with
        // a number too large for a double. Crossed with the 11 lists that gives 33 texts.
        for (std::string const& own :
             {std::string("{\"k\":1}"), std::string("[1,{\"x\":nul}]"), std::string("[-1e400]")}) {
            std::string const text = "H\n{\"data\":{\"orvlProject\":" + own +
                                     ",\"sequences\":[{\"value\":{\"trackClipMaps\":[[{\"value\":{\"eventList\":{"
                                     "\"events\":" + list + "}}}]]}}]}}";
            SCOPED_TRACE(text.substr(0, 160));
            Json plain;
            // The plain parse sets the expectation; the parse with pieces must agree with it, also
            // where the fault lies inside a part that it doesn't build.
            bool const takes = parseXpjText(text, nullptr, &plain);
            XpjPieces pieces;
            Json kept;
            ASSERT_EQ(parseXpjText(text, nullptr, &kept, &pieces), takes);
            if (!takes)
                continue;
            // The own document is checked but not built: the save replaces it.
            EXPECT_TRUE(kept["data"]["orvlProject"].is_null());
            // The kept parse left null here, so the plain tree gets the same before the two
            // printed texts are compared.
            plain["data"]["orvlProject"] = nullptr;
            std::string printed;
            XpjTextOut out([&](std::string_view piece) {
                printed.append(piece);
                return true;
            });
            writeXpjText("H\n", kept, &pieces, out);
            ASSERT_TRUE(out.finish());
            EXPECT_EQ(printed, packXpjText("H\n", plain));
        }
    }
}

TEST(XpjContainer, AStreamedWriteLeavesNoFileWhenItsMakerFailsAndTellsAFullCard) {
    TempDir dir;
    std::string const path = (dir / "p.xpj.tmp").string();
    // Pieces of any size, the last one short, come out as one text.
    std::string const text = std::string(3 * XpjTextOut::kPiece + 5, 'x');
    ASSERT_TRUE(writeXpjFile(path, text));
    std::string error;
    EXPECT_EQ(readXpjText(path, &error), text);
    // The maker hands over two pieces' worth of text before it throws, so the write is under way
    // by then; the exception must reach the caller and the file must be gone.
    EXPECT_THROW(writeXpjFile(path, [](XpjTextOut& out) {
                     out.text() = std::string(2 * XpjTextOut::kPiece, 'y');
                     out.spill();
                     throw std::runtime_error("damaged record");
                 }),
                 std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Writes to Linux's /dev/full fail with ENOSPC; systems without it skip this part.
    if (std::filesystem::exists("/dev/full")) {
        // Cleared first, so a left-over ENOSPC cannot pass the check. The writer must keep the
        // failed write's errno through its own closing up.
        errno = 0;
        EXPECT_FALSE(writeXpjFile("/dev/full", std::string(4 * XpjTextOut::kPiece, 'z')));
        EXPECT_EQ(errno, ENOSPC);
    }
}

TEST(XpjContainer, TypedReadersTakeOnlyTheirTypes) {
    Json const o = Json::parse(R"({"s":"t","b":true,"i":-7,"u":4000000000,"f":-2.9,"big":-1e300,"n":null,
                                   "zero":0})");
    EXPECT_EQ(jsonString(o, "s", "d"), "t");
    EXPECT_EQ(jsonString(o, "i", "d"), "d");
    // A value that is no object has no members, so the default comes back.
    EXPECT_EQ(jsonString(Json::array(), "s", "d"), "d");
    EXPECT_TRUE(jsonBool(o, "b", false));
    EXPECT_TRUE(jsonBool(o, "zero", true));  // a number is no boolean
    EXPECT_EQ(jsonInt(o, "i", 0), -7);
    // Fractions are cut toward zero, so -2.9 gives -2; values beyond 32 bits are held at the
    // nearest limit, so 4000000000 gives 2147483647.
    EXPECT_EQ(jsonInt(o, "f", 0), -2);
    EXPECT_EQ(jsonInt(o, "u", 0), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(jsonInt(o, "big", 0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(jsonInt(o, "b", 5), 5);
    EXPECT_EQ(jsonInt(o, "n", 5), 5);
    EXPECT_EQ(jsonInt(o, "missing", 5), 5);
    EXPECT_EQ(jsonNumber(o, "i", 0.0), -7.0);
    EXPECT_EQ(jsonNumber(o, "f", 0.0), -2.9);
    EXPECT_EQ(jsonNumber(o, "s", 1.5), 1.5);
    EXPECT_EQ(jsonNumber(Json(3), "i", 1.5), 1.5);
}

}  // namespace
}  // namespace orvl
