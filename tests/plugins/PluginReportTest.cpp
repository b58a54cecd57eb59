/*
 * Checks the JSON text that pluginReport writes about the plug-in folders of a card. Each test
 * lays out a temporary card and compares the text itself, so key order and spacing count too. The
 * report joins the files on disk with what the shared catalogue has listed or refused, so the
 * first test adds entries to that catalogue and takes its refusals out again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "ListedPlugin.h"
#include "plugins/FxCatalog.h"
#include "plugins/PluginReport.h"
#include "support/TempRoots.h"

using namespace orvl;
namespace fs = std::filesystem;

namespace {

std::string fixture(char const* name) { return std::string(ORVL_FIXTURE_PLUGIN_DIR) + "/" + name + ".clap"; }

// Searches from the start after each replacement, so the new text must not contain the mark or the
// loop would never end.
std::string replaced(std::string text, std::string const& mark, std::string const& by) {
    for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), by);
    return text;
}

// What the card holds after a start-up scan: one file of each status, and a
// file that can't run here sharing its name with a listed one.
TEST(PluginReport, OneFileOfEachStatus) {
    test::TempDir card;
    for (char const* folder : {"Plugins", "FX/more", "Instruments", "Processes"})
        fs::create_directories(card / folder);
    // Four bytes, too short for a plug-in file, which gives the status "remove".
    std::ofstream(card / "Plugins" / "good.clap") << "junk";
    fs::copy_file(fixture("orvl_subject_gain"), card / "FX" / "more" / "good.clap");
    fs::copy_file(fixture("orvl_subject_gain"), card / "Instruments" / "failed.clap");
    fs::copy_file(fixture("orvl_subject_gain"), card / "Processes" / "new.clap");
    std::ofstream(card / "Processes" / "readme.txt") << "not a plug-in";

    FxPlugin good;
    good.id = "test.report.good";
    good.name = "Good \"One\"";
    // This path is not on the card; only its last part, good.clap, ties the record to files there.
    // That is why the junk file and the real one in FX/more both report this plug-in as loaded.
    good.path = "/ram/FX/good.clap";
    test::ListedPlugin listed(std::move(good));
    FxCatalog& cat = FxCatalog::get();
    // The catalogue is shared by the whole process, so its old length is kept to cut off the
    // entries added below.
    std::size_t const kept = cat.refused.size();
    std::string const dupe = "has the same id as a plugin already listed";
    // A refusal of a plug-in that is listed turns up under "notes". The two for failed.clap, from
    // which nothing is listed, are joined with "; " under "failed", even though their texts are
    // equal.
    cat.refused.push_back({"good.clap", "test.report.good", "page turned off: page doesn't open"});
    cat.refused.push_back({"failed.clap", "a", dupe});
    cat.refused.push_back({"failed.clap", "b", dupe});

    std::string const report = pluginReport(card.path().string());
    cat.refused.resize(kept);

    // The raw strings need the delimiter j because the text contains a closing bracket followed by
    // a quote, which would end a plain one. SIZE holds the place of the fixture's length, which
    // depends on the build. The text file in Processes must not appear.
    std::string const golden =
        R"j({"plugins": [)j"
        R"j({"file": "Plugins/good.clap", "folder": "Plugins", "bytes": 4, "status": "remove", "remove": true, )j"
        R"j("problems": ["not a plugin file (too small)"], "failed": "", )j"
        R"j("loaded": [{"id": "test.report.good", "name": "Good \"One\"", "kind": "effect"}], )j"
        R"j("notes": ["page turned off: page doesn't open"]}, )j"
        R"j({"file": "FX/more/good.clap", "folder": "FX", "bytes": SIZE, "status": "loaded", "remove": false, )j"
        R"j("problems": [], "failed": "", )j"
        R"j("loaded": [{"id": "test.report.good", "name": "Good \"One\"", "kind": "effect"}], )j"
        R"j("notes": ["page turned off: page doesn't open"]}, )j"
        R"j({"file": "Instruments/failed.clap", "folder": "Instruments", "bytes": SIZE, "status": "failed", )j"
        R"j("remove": true, "problems": [], )j"
        R"j("failed": "has the same id as a plugin already listed; has the same id as a plugin already listed", )j"
        R"j("loaded": [], "notes": []}, )j"
        R"j({"file": "Processes/new.clap", "folder": "Processes", "bytes": SIZE, "status": "new", "remove": false, )j"
        R"j("problems": [], "failed": "", "loaded": [], "notes": []})j"
        "]}\n";
    EXPECT_EQ(report, replaced(golden, "SIZE", std::to_string(fs::file_size(fixture("orvl_subject_gain")))));
}

// File names reach the page in ASCII: quotes, backslashes and control
// characters escaped, other characters as \u escapes (pairs beyond the BMP),
// bytes that are no UTF-8 as the replacement character.
TEST(PluginReport, FileNamesAreWrittenInEscapedAscii) {
    // The second string is the report's own text, so a doubled backslash in the source is a single
    // one there. For the note, U+1F3B5 less 0x10000 is 0xF3B5; its upper bits 0x3C and lower ten
    // bits 0x3B5 give the pair d83c and dfb5.
    struct Case {
        char const* name;
        char const* written;
    } const cases[] = {
        {"plain.clap", "Plugins/plain.clap"},
        {"caf\xc3\xa9.clap", "Plugins/caf\\u00e9.clap"},
        {"a\"b\\c.clap", "Plugins/a\\\"b\\\\c.clap"},
        {"tab\there.clap", "Plugins/tab\\there.clap"},
        {"bell\x07.clap", "Plugins/bell\\u0007.clap"},
        {"note\xf0\x9f\x8e\xb5.clap", "Plugins/note\\ud83c\\udfb5.clap"},
        {"bad\xff.clap", "Plugins/bad\\ufffd.clap"},  // not UTF-8: the replacement character
    };
    for (Case const& c : cases) {
        // A new card for each case, so names from earlier cases cannot appear in the report.
        test::TempDir card;
        fs::create_directories(card / "Plugins");
        std::ofstream(card / "Plugins" / c.name) << "junk";
        std::string const report = pluginReport(card.path().string());
        EXPECT_NE(report.find(std::string("{\"file\": \"") + c.written + "\", \"folder\""), std::string::npos)
            << c.written << " in " << report;
        // Covers the whole report, not just the name. Bytes above 127 fail whether char is signed
        // or not: they are either negative or too large.
        bool const ascii = std::all_of(report.begin(), report.end(), [](char ch) { return ch == '\n' || (ch >= 32 && ch < 127); });
        EXPECT_TRUE(ascii) << c.written;
    }
}

// A card without plug-in folders and a card path that does not exist give the same valid, empty
// list.
TEST(PluginReport, NoCardFoldersGiveAnEmptyList) {
    test::TempDir card;
    EXPECT_EQ(pluginReport(card.path().string()), "{\"plugins\": []}\n");
    EXPECT_EQ(pluginReport((card / "missing").string()), "{\"plugins\": []}\n");
}

}  // namespace
