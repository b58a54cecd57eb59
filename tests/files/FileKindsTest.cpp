/*
 * Checks three separate helpers: the JUCE form of base 64 in both directions, the recognition of
 * older project files, and the test for folders that belong to the system. The base 64 text is a
 * byte count, a dot and then six bits per character. Project files are told apart by extension
 * and, for some extensions, by their first bytes, so that test writes small files into a temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "TempRoots.h"
#include "files/FileKinds.h"

namespace orvl {
namespace {

TEST(JuceBase64, DecodesTheCountAndSixBitsPerCharacter) {
    struct Case {
        std::string text;
        // A std::string because results may hold zero bytes; the expected values that contain them
        // are built with an explicit length.
        std::string want;
    } const cases[] = {
        {"0.", ""},
        {"3.", std::string(3, '\0')},
        // '.' is 0, 'A' 1, 'B' 2, '+' 63; the lowest bits come first.
        {"1.A", "\x01"},
        {"1.+B", "\xBF"},             // bits 6 and 7 of the byte come from 'B' (2): bit 7 set
        {"1.+C", "\xFF"},
        {"1.+D", "\x3F"},             // 'D' is 4: its one set bit lands beyond the byte
        {"3.++++", "\xFF\xFF\xFF"},   // 24 bits, the fourth character fully used
        {"3.++", std::string("\xFF\x0F\x00", 3)},  // the rest stays zero
        {"2.++++++", "\xFF\xFF"},     // characters past the last bit are not looked at
        {"2.++=/", ""},               // but "=" inside the needed bits empties the result
        {"1.++=", "\xFF"},
        {" +2.AA", std::string("\x41\x00", 2)},  // strtoul's leading blank and sign
        {"", ""},
        {"12", ""},
        {".AAA", ""},
        {"x.AA", ""},
        {"1048577.A", ""},
        {"99999999999999999999999.A", ""},
        {"-1.A", ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(juceBase64Decode(c.text), c.want) << '"' << c.text << '"';
    // 1048576 is the largest count accepted, one more is refused in the table above. With no
    // characters after the dot the bytes are zeros, but the size is still the full count.
    EXPECT_EQ(juceBase64Decode("1048576.").size(), 1048576u);
}

TEST(JuceBase64, EncodesLowBitsFirst) {
    struct Case {
        std::string bytes;
        char const* text;
    } const cases[] = {
        {"abc", "3.gI1X"},
        {std::string(1, '\0'), "1..."},
        {"", "0."},
        {"\xff", "1.+C"},
    };
    // In "abc" the low six bits of 0x61 are 33, written as 'g'. Its top two bits (1) and the low
    // four bits of 0x62 (2, moved up by two) make 9, which is 'I'.
    for (auto const& c : cases)
        EXPECT_EQ(juceBase64Encode(c.bytes), c.text);
    std::string all;
    // 769 bytes leave one over after groups of three, so the partial last group is covered.
    // Because 7 is odd, i * 7 runs through every byte value.
    for (int i = 0; i < 256 * 3 + 1; ++i)
        all.push_back(static_cast<char>(i * 7));
    EXPECT_EQ(juceBase64Decode(juceBase64Encode(all)), all);
}

TEST(LegacyProjectKind, UsesTheExtensionAndTheFileHead) {
    test::TempDir dir;
    auto file = [&](char const* name, std::string const& content) {
        // The stream is a temporary and closes at the end of this statement, so the content is on
        // disk before the path is used.
        std::ofstream(dir / name, std::ios::binary) << content;
        return (dir / name).string();
    };
    struct Case {
        std::string path;
        int want;
    } const cases[] = {
        {file("Song.XPJ", "<?xml version=\"1.0\"?>"), kLegacyXmlProject},
        {file("Old.xpj", "<Project>"), kLegacyXmlProject},
        {file("New.xpj", "\x1f\x8b\x08"), kNotLegacyProject},
        {file("Song.xpj.bak", "<?xml"), kNotLegacyProject},
        {(dir / "Beat.PRJ").string(), kMpc1000Project},  // not opened
        {(dir / "Beat.aps").string(), kMpc2000xlProject},
        {file("SET.ALL", "abcdMPC1000 ALL rest"), kMpc1000Project},
        {file("short.all", "abcdMPC1000 AL"), kNotLegacyProject},  // 14 bytes
        {file("other.all", "abcdMPC2500 ALL rest"), kNotLegacyProject},
        {file("seq.mid", std::string(40, 'x') + "MPC2000XL"), kMpc2000xlProject},
        {file("late.mid", std::string(60, 'x') + "MPC2000"), kNotLegacyProject},  // past the first 64 bytes
        {file("plain.mid", "MThd"), kNotLegacyProject},
        {(dir / "missing.xpj").string(), kNotLegacyProject},
        {file("song.wav", "<?xml"), kNotLegacyProject},
        {(dir / "noext").string(), kNotLegacyProject},
    };
    for (auto const& c : cases)
        EXPECT_EQ(legacyProjectKind(c.path), c.want) << c.path;
}

TEST(SystemFolder, HidesBookkeepingNamesAndTheListedFolders) {
    // The third entry has a "." step and a trailing slash, yet must match "/card/Orvelin-app": the
    // listed paths are normalized as well as the asked one.
    std::vector<std::string> const system{"/int/Orvelin", "/card/autorun", "/card/./Orvelin-app/"};
    struct Case {
        char const* path;
        bool want;
    } const cases[] = {
        {"/card/Beat_[ProjectData]", true},
        {"/card/x/[Previews]", true},
        {"/card/Song_[AutoSave]", true},
        {"_[TrackData]", true},
        {"/card/[previews]", false},
        {"/card/Beat_[projectdata]", false},
        {"/card/[Previews]x", false},
        {"/int/Orvelin", true},
        {"/int//Orvelin/", true},
        {"/int/x/../Orvelin", true},
        {"/card/autorun", true},
        {"/card/Orvelin-app", true},
        {"/int/autorun", false},
        {"/card/autorun/inner", false},
        {"/int/Orvelin2", false},
    };
    for (auto const& c : cases)
        EXPECT_EQ(isSystemFolder(c.path, system), c.want) << c.path;
    // A listed folder is hidden only through the list, while the bracketed endings above need no
    // entry in it.
    EXPECT_FALSE(isSystemFolder("/card/autorun", {}));
}

}  // namespace
}  // namespace orvl
