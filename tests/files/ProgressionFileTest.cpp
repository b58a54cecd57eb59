/*
 * Checks chord progression files from parsing a single text up to listing a whole folder. Parsed
 * text becomes a PPProgression, the built-in list is the base that card files are merged into by
 * name, and the merged list then decides where a save goes and whether it replaces something. The
 * fixture gives each folder test its own temporary directory, which the tests fill before they
 * list it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempRoots.h"
#include "files/ProgressionFile.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// Returns the progression even when parsing fails; the result flag goes out through ok when the
// caller passes one.
PPProgression parsed(std::string const& text, bool* ok = nullptr) {
    PPProgression p;
    bool const r = ppParseProgression(text, p);
    if (ok)
        *ok = r;
    return p;
}

TEST(ProgressionFile, ReadsTheFormsAndDropsWhatItCannotUse) {
    struct Case {
        char const* what;
        char const* text;
        bool ok;
        std::vector<int> firstNotes;
        int role;
        int root;
    };
    // Notes are cut to whole numbers and kept from 0 to 127: 64.9 gives 64, while -1, 128 and the
    // text "67" are dropped. A numeric root maps by (n + 9) mod 12, so 13 gives 10. A missing role
    // reads as 1. Chords without notes do not fail a file by themselves, but a file with no usable
    // chord fails, and so does one entry that is not an object.
    Case const cases[] = {
        {"unwrapped object, default role", R"({"name":"X","chords":[{"notes":[60,64,67]}]})", true, {60, 64, 67}, 1, 0},
        {"notes out of range, fractional, text", R"({"chords":[{"notes":[60,64.9,-1,128,"67"]}]})", true, {60, 64}, 1, 0},
        {"flat root", R"({"progression":{"rootNote":"Bb","chords":[{"role":"Root","notes":[1]}]}})", true, {1}, 0, 10},
        {"maker's number root", R"({"progression":{"rootNote":13,"chords":[{"role":"BelowRoot","notes":[1]}]}})", true, {1}, 3, 10},
        {"fractional root gives C", R"({"rootNote":13.0,"chords":[{"role":"AboveRoot","notes":[1]}]})", true, {1}, 2, 0},
        {"object of chords, one note as a value", R"({"chords":{"b":{"notes":5},"a":{"notes":[7]}}})", true, {7}, 1, 0},
        {"a chord without notes only", R"({"chords":[{"notes":[]}]})", false, {}, 0, 0},
        {"a chord that is not an object", R"({"chords":[{"notes":[1]}, 3]})", false, {}, 0, 0},
        {"not an object", R"([1,2])", false, {}, 0, 0},
        {"mistyped name", R"({"name":5,"chords":[{"notes":[1]}]})", false, {}, 0, 0},
        {"trailing text", R"({"chords":[{"notes":[1]}]} x)", false, {}, 0, 0},
    };
    for (Case const& c : cases) {
        bool ok = false;
        PPProgression const p = parsed(c.text, &ok);
        EXPECT_EQ(ok, c.ok) << c.what;
        // Skips rows that should fail, and rows that failed unexpectedly, because front() on an
        // empty chord list is undefined.
        if (!c.ok || !ok)
            continue;
        EXPECT_EQ(p.chords.front().notes, c.firstNotes) << c.what;
        EXPECT_EQ(p.chords.front().role, c.role) << c.what;
        EXPECT_EQ(p.rootNote, c.root) << c.what;
    }
}

TEST(ProgressionFile, WritesAndReadsBackTheSameProgression) {
    PPProgression p;
    p.name = "Mine";
    p.rootNote = -2;  // written wrapped: A#
    p.scale = "Dorian";
    p.recordingOctave = 4;
    // The third chord has a role past the last one, 3, to show that the writer limits it.
    p.chords = {{"Dm7", 0, {50, 53, 57}}, {"G7", 3, {47, 53}}, {"X", 9, {1}}};
    std::string const text = ppProgressionFile(p);
    // Fixes the layout as well as the content: the "progression" wrapper, four spaces for each
    // level, and the name before the root.
    EXPECT_NE(text.find("\n    \"progression\": {\n        \"name\": \"Mine\",\n        \"rootNote\": \"A#\""),
              std::string::npos)
        << text;
    EXPECT_NE(text.back(), '\n');
    PPProgression back;
    ASSERT_TRUE(ppParseProgression(text, back));
    EXPECT_EQ(back.name, "Mine");
    // -2 and 10 are the same pitch class, so the root comes back in the range 0 to 11 rather than
    // as it was set.
    EXPECT_EQ(back.rootNote, 10);
    EXPECT_EQ(back.scale, "Dorian");
    EXPECT_EQ(back.recordingOctave, 4);
    p.chords[2].role = 3;  // clamped when written
    EXPECT_EQ(back.chords, p.chords);
}

TEST(ProgressionFile, BuiltinsHaveOneRootChordEach) {
    auto list = ppBuiltinProgressions();
    ASSERT_EQ(list.size(), 10u);
    for (PPProgression const& p : list) {
        // Counts the chords with role 0, the root role. A progression with none or with two would
        // fail here under its own name.
        int roots = 0;
        for (PPProgChord const& c : p.chords)
            roots += c.role == 0 ? 1 : 0;
        EXPECT_EQ(roots, 1) << p.name;
        EXPECT_FALSE(p.fromCard);
    }
    EXPECT_EQ(list[2].name, "Jazz-Two Five One");
    EXPECT_EQ(list[2].chords[2].role, 0);
    EXPECT_EQ(list[2].chords[1].notes, (std::vector<int>{47, 53, 55, 59}));
    EXPECT_EQ(list[7].rootNote, 3);  // Eb
    // The change is made to this test's copy; asking again must give the untouched list.
    list[0].name = "changed";
    EXPECT_EQ(ppBuiltinProgressions()[0].name, "Pop-Axis");
}

TEST(ProgressionFile, FileNamesStayInsideTheFolder) {
    struct Case {
        // Leading dots and slashes become underscores one by one, so "../up" gives three of them
        // and cannot climb out of the folder. A dot inside the name stays. The name with a NUL is
        // built with its length, since a plain literal would end at the NUL.
        std::string name, file;
    } const cases[] = {
        {"Blues", "Blues.progression"},
        {"../up", "___up.progression"},
        {"a/b", "a_b.progression"},
        {std::string("n\0l", 3), "n_l.progression"},
        {".hidden", "_hidden.progression"},
        {"mid.dot", "mid.dot.progression"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(progressionFileName(c.name), c.file) << c.name;
}

class CardProgressions : public ::testing::Test {
protected:
    void put(fs::path const& rel, std::string const& text) {
        fs::path const p = dir.path() / rel;
        // Makes the subfolders for paths such as sub/b.progression; folders that already exist are
        // no error.
        fs::create_directories(p.parent_path());
        // The unnamed stream closes at the end of the statement, so the file is complete before a
        // test lists the folder.
        std::ofstream(p, std::ios::binary) << text;
    }
    test::TempDir dir;
};

TEST_F(CardProgressions, ReplacesByNameInPathOrderAndSkipsWhatItCannotRead) {
    put("a.progression", R"({"name":"Same","scale":"first","chords":[{"notes":[1]}]})");
    put("sub/b.progression", R"({"name":"Same","scale":"second","chords":[{"notes":[2]}]})");
    put("blues.progression", R"({"name":"Blues-Twelve Bar","chords":[{"notes":[3]}]})");
    put("Stem Name.progression", R"({"name":"","chords":[{"notes":[4]}]})");
    put("broken.progression", "{");
    put("other.PROGRESSION", R"({"name":"Upper","chords":[{"notes":[5]}]})");
    // Valid JSON, since trailing spaces are allowed, but the padding takes it past
    // kMaxProgressionFile, so it is skipped for its size alone.
    put("big.progression", R"({"name":"Big","chords":[{"notes":[6]}]})" + std::string(kMaxProgressionFile, ' '));
    auto list = ppBuiltinProgressions();
    std::size_t const found = addCardProgressions(dir.path().string(), list);
    // The count is of matching files, not of progressions added: the broken and the oversized file
    // are in the six.
    EXPECT_EQ(found, 6u);  // the upper-case extension is not one
    // Ten built-ins and two new names. The blues file takes over the built-in's place, and the two
    // files called "Same" share one entry.
    ASSERT_EQ(list.size(), 12u);
    EXPECT_EQ(list[4].name, "Blues-Twelve Bar");
    EXPECT_TRUE(list[4].fromCard);
    EXPECT_EQ(list[4].path, (dir.path() / "blues.progression").string());
    // An empty name falls back to the file name without its extension. It comes before "Same"
    // because an upper-case S sorts ahead of the a in a.progression.
    EXPECT_EQ(list[10].name, "Stem Name");
    EXPECT_EQ(list[11].name, "Same");
    // sub/b.progression is read after a.progression, so the later file wins but keeps the earlier
    // one's position.
    EXPECT_EQ(list[11].scale, "second");
    EXPECT_EQ(addCardProgressions((dir.path() / "missing").string(), list), 0u);
}

// Where a progression is saved, and whether that replaces one: a listed card
// file of the name keeps its own path; a file or a name already there asks.
TEST_F(CardProgressions, TheTargetOfASaveAndWhetherItReplaces) {
    std::string const folder = dir.path().string();
    put("mine/Old Path.progression", R"({"name":"Mine","chords":[{"notes":[1]}]})");
    put("Stray.progression", "not even JSON");
    // Listed after the files are written, so "Mine" is in the list with its path. "Stray" cannot
    // be parsed and is not listed; it counts as replaced because its file exists. "Blues-Twelve
    // Bar" has no file, but the name is taken by a built-in.
    std::vector<PPProgression> list = allProgressions(folder);
    struct Case {
        char const* name;
        std::string file;
        bool replaces;
    } const cases[] = {
        {"Fresh", folder + "/Fresh.progression", false},
        {"Mine", folder + "/mine/Old Path.progression", true},
        {"Stray", folder + "/Stray.progression", true},
        {"Blues-Twelve Bar", folder + "/Blues-Twelve Bar.progression", true},
        {"../out", folder + "/___out.progression", false},
    };
    for (Case const& c : cases) {
        ProgressionTarget const t = progressionTarget(folder, c.name, list);
        EXPECT_EQ(t.file, c.file) << c.name;
        EXPECT_EQ(t.replaces, c.replaces) << c.name;
    }
}

TEST_F(CardProgressions, ASavedProgressionIsListedAfterTheBuiltins) {
    std::size_t const builtins = ppBuiltinProgressions().size();
    EXPECT_EQ(allProgressions("").size(), builtins) << "no card: the built-ins alone";
    fs::path const folder = dir.path() / "Progressions";
    PPProgression p;
    p.name = "Saved";
    p.chords = {{"C", 0, {48, 52, 55}}};
    // The folder does not exist yet, so this save has to create it. The last check shows the
    // limit: missing folders further down the target path make the save fail.
    ASSERT_TRUE(saveProgressionFile(p, folder.string(), (folder / "Saved.progression").string()));
    std::vector<PPProgression> const list = allProgressions(folder.string());
    ASSERT_EQ(list.size(), builtins + 1);
    EXPECT_EQ(list.back().name, "Saved");
    EXPECT_TRUE(list.back().fromCard);
    EXPECT_EQ(list.back().chords, p.chords);
    EXPECT_FALSE(saveProgressionFile(p, folder.string(), (folder / "no/such/folder/X.progression").string()));
}

}  // namespace
}  // namespace orvl
