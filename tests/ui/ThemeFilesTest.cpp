// Theme files, the theme list, the theme in use, card import and export and
// free names, in scratch storage roots.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TempRoots.h"
#include "ui/ThemeFiles.h"

namespace orvl {
namespace {

namespace fs = std::filesystem;

// Makes the parent folders first, since ofstream doesn't create them. The stream is a temporary,
// so it is flushed and closed by the end of the statement and the file can be read straight away.
void writeFile(fs::path const& p, std::string const& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

fs::path themesDir(test::TempRoots const& roots) { return roots.internal() / "Orvelin" / "Themes"; }
fs::path cardThemes(test::TempRoots const& roots) { return roots.external() / "Orvelin" / "Themes"; }

// Keeps the order of the list, so callers can check sorting as well as content.
std::vector<std::string> names(std::vector<themes::Entry> const& list) {
    std::vector<std::string> out;
    for (themes::Entry const& e : list)
        out.push_back(e.name);
    return out;
}

TEST(ThemeFiles, WriteAndReadBackEveryMember) {
    Theme t = themeByIndex(14);
    // An alpha of 80 shows that transparency survives the trip. The pad colour is a plain number
    // without alpha and is written with FF in front.
    t.knob = juce::Colour(0x80123456u);
    t.pads = 0xABCDEF;
    juce::String const text = themes::toJson("Mine", t);
    EXPECT_TRUE(text.contains("\"knob\": \"#80123456\"")) << text;
    EXPECT_TRUE(text.contains("\"pads\": \"#FFABCDEF\""));
    // The position of the keys in the text is pinned too, name before chrome and base before
    // surface, not just their presence.
    EXPECT_LT(text.indexOf("\"name\""), text.indexOf("\"chrome\""));
    EXPECT_LT(text.indexOf("\"base\""), text.indexOf("\"surface\""));
    std::string name;
    Theme back;
    ASSERT_TRUE(themes::fromJson(text, name, back));
    EXPECT_EQ(name, "Mine");
    EXPECT_EQ(back, t);
}

TEST(ThemeFiles, BadMembersFallBackToTheDefault) {
    Theme const def = themeByIndex(0);
    // Chrome is held to 0 to 4, so 9 reads as 4 and -3 as 0, and a number in quotes is accepted.
    // Colours may lack the "#" or have spaces around them, and six digits get an alpha of FF.
    // Anything else leaves the default, while text that isn't a JSON object fails as a whole.
    struct Case {
        char const* json;
        bool ok;
        std::int32_t chrome;
        std::uint32_t base;  // read base colour
    } const cases[] = {
        {"{}", true, 0, def.base.getARGB()},
        {R"({"chrome": 9})", true, 4, def.base.getARGB()},
        {R"({"chrome": -3})", true, 0, def.base.getARGB()},
        {R"({"chrome": "2"})", true, 2, def.base.getARGB()},
        {R"({"colors": {"base": "#0080ff"}})", true, 0, 0xFF0080FF},
        {R"({"colors": {"base": " 800080ff "}})", true, 0, 0x800080FF},
        {R"({"colors": {"base": "blue"}})", true, 0, def.base.getARGB()},
        {R"({"colors": {"base": "#12345"}})", true, 0, def.base.getARGB()},
        {R"({"colors": "#0080ff"})", true, 0, def.base.getARGB()},
        {"[1, 2]", false, 0, 0},
        {"not json", false, 0, 0},
        {"", false, 0, 0},
    };
    for (Case const& c : cases) {
        std::string name = "kept";
        // The outputs start with recognisable contents: a failed read must leave them as they
        // were, and a good read must fill gaps from theme 0, not from what the caller passed in.
        Theme out = themeByIndex(5);
        Theme const before = out;
        bool const ok = themes::fromJson(c.json, name, out);
        EXPECT_EQ(ok, c.ok) << c.json;
        if (!c.ok) {
            EXPECT_EQ(out, before) << c.json;
            EXPECT_EQ(name, "kept");
            continue;
        }
        EXPECT_EQ(out.chrome, c.chrome) << c.json;
        EXPECT_EQ(out.base.getARGB(), c.base) << c.json;
    }
    std::string name;
    Theme out;
    // Two members don't come through as written: fader takes the wave colour 112233 in place of
    // its own 445566, and a padHit of 1 reads back as 4.
    ASSERT_TRUE(themes::fromJson(R"({"colors": {"wave": "#FF112233", "fader": "#FF445566"}, "padHit": 1})", name, out));
    EXPECT_EQ(out.fader, out.wave) << "fader always follows the waveform";
    EXPECT_EQ(out.padHit, 4);
}

TEST(ThemeFiles, SaveListLoad) {
    test::TempRoots roots;
    EXPECT_FALSE(themes::save("dark", themeByIndex(3))) << "a built-in name, in any case";
    EXPECT_FALSE(fs::exists(themesDir(roots) / "dark.json"));
    // The counter is compared only for growth, so the test doesn't depend on how far a single save
    // moves it.
    int const gen = themes::generation();
    Theme mine = themeByIndex(7);
    mine.accent = juce::Colour(0xFFFF00FFu);
    ASSERT_TRUE(themes::save("zebra", mine));
    ASSERT_TRUE(themes::save("Apple", themeByIndex(2)));
    EXPECT_GT(themes::generation(), gen);
    // Of these three only Empty.json is listed: "{}" is a valid theme made of defaults,
    // broken.json doesn't parse, and notes.txt has the wrong extension. With the two saved themes
    // that makes three user entries.
    writeFile(themesDir(roots) / "broken.json", "{ not json");
    writeFile(themesDir(roots) / "Empty.json", "{}");
    writeFile(themesDir(roots) / "notes.txt", "{}");

    std::vector<themes::Entry> const list = themes::list();
    ASSERT_EQ(list.size(), 3u + kBuiltinThemes);
    EXPECT_EQ(names(list)[0], "Apple");
    EXPECT_EQ(names(list)[1], "Empty");
    EXPECT_EQ(names(list)[2], "zebra");
    // User themes come first and carry -1, as they have no place in the built-in table; the
    // built-ins follow with their own index.
    EXPECT_EQ(list[2].index, -1);
    EXPECT_EQ(list[3].name, "Orvelin");
    EXPECT_EQ(list[3].index, 0);

    Theme back;
    ASSERT_TRUE(themes::load("zebra", back));
    EXPECT_EQ(back, mine);
    ASSERT_TRUE(themes::load("Empty", back));
    EXPECT_EQ(back, themeByIndex(0));
    // Built-in names are matched in any case when loading, just as they are when a save is
    // refused.
    ASSERT_TRUE(themes::load("mpc60 ii", back));
    EXPECT_EQ(back, themeByIndex(14));
    Theme untouched = themeByIndex(9);
    EXPECT_FALSE(themes::load("broken", untouched));
    EXPECT_FALSE(themes::load("missing", untouched));
    EXPECT_EQ(untouched, themeByIndex(9));
}

TEST(ThemeFiles, NamesCannotLeaveTheThemeFolder) {
    test::TempRoots roots;
    // This file exists and holds a valid theme one folder up, so the failures below come from the
    // name and not from a missing or unreadable file.
    writeFile(roots.internal() / "Orvelin" / "secret.json", "{}");
    for (char const* bad : {"", ".", "..", "../secret", "a/b"})
        EXPECT_EQ(themes::fileIn("/x", bad), "") << bad;
    // The explicit length keeps the zero byte and the "b"; built from the literal alone, the
    // string would end after "a".
    EXPECT_EQ(themes::fileIn("/x", std::string("a\0b", 3)), "");
    EXPECT_EQ(themes::fileIn("/x", "My Theme"), "/x/My Theme.json");
    Theme t;
    EXPECT_FALSE(themes::load("../secret", t));
    EXPECT_FALSE(themes::save("../secret", t));
    // The name stored in theme.txt goes through the same rule, so a path there gives the default
    // theme.
    writeFile(roots.internal() / "Orvelin" / "theme.txt", "../secret");
    EXPECT_EQ(themes::inUse(), "Orvelin");
}

TEST(ThemeFiles, TheThemeInUse) {
    test::TempRoots roots;
    fs::path const file = roots.internal() / "Orvelin" / "theme.txt";
    EXPECT_EQ(themes::inUse(), "Orvelin") << "no file";
    writeFile(file, "   Dark\n");
    EXPECT_EQ(themes::inUse(), "Dark");
    writeFile(file, "Gone");
    EXPECT_EQ(themes::inUse(), "Orvelin") << "a deleted user theme";
    ASSERT_TRUE(themes::save("Mine", themeByIndex(11)));
    themes::setInUse("Mine");
    // Read raw rather than through inUse(), which trims white space, so the check shows that the
    // name is written without a newline.
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "Mine");
    // theme() refers to the one current theme of the process, which applyInUse() overwrites. It is
    // copied here and put back at the end for whatever runs next.
    Theme const before = theme();
    themes::applyInUse();
    EXPECT_EQ(theme(), themeByIndex(11));
    theme() = before;
}

TEST(ThemeFiles, ImportFromTheCard) {
    test::TempRoots roots;
    ASSERT_TRUE(themes::save("Here", themeByIndex(4)));
    // The card's "here" matches the saved "Here" despite the case, so it counts as already there
    // and isn't added.
    writeFile(cardThemes(roots) / "here.json", themes::toJson("here", themeByIndex(4)).toStdString());
    writeFile(cardThemes(roots) / "Notes.json", "just some text");
    Theme clash = themeByIndex(0);
    // Text in the background's own colour can't be read, so the import turns the file down and
    // gives the clashing pair as its reason.
    clash.text = clash.base;
    writeFile(cardThemes(roots) / "Dim.json", themes::toJson("Dim", clash).toStdString());
    themes::ImportResult r = themes::importFromSd();
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.alreadyThere, 1);
    // Sorted first because directory iteration has no fixed order.
    std::sort(r.notReadable.begin(), r.notReadable.end());
    EXPECT_EQ(r.notReadable, (std::vector<std::string>{"Dim (Primary Text on Background)", "Notes (not a theme)"}));

    // The name inside the file is "x", but the theme is imported under its file name, "New One".
    writeFile(cardThemes(roots) / "New One.json", themes::toJson("x", themeByIndex(6)).toStdString());
    r = themes::importFromSd();
    EXPECT_EQ(r.added, 1);
    Theme back;
    ASSERT_TRUE(themes::load("New One", back));
    EXPECT_EQ(back, themeByIndex(6));

    // Midnight is built in and was never saved in this scratch root, so the export doesn't depend
    // on a user file.
    ASSERT_TRUE(themes::exportToSd("Midnight"));
    EXPECT_TRUE(fs::exists(cardThemes(roots) / "Midnight.json"));
    EXPECT_FALSE(themes::exportToSd("nothing by that name"));
}

TEST(ThemeFiles, FreeNames) {
    test::TempRoots roots;
    EXPECT_EQ(themes::freeName("Orvelin"), "Orvelin 2");
    ASSERT_TRUE(themes::save("Orvelin 2", themeByIndex(0)));
    EXPECT_EQ(themes::freeName("Orvelin"), "Orvelin 3");
    // A number already at the end isn't counted up; the whole name is the stem and gets its own
    // suffix.
    EXPECT_EQ(themes::freeName("Orvelin 2"), "Orvelin 2 2");
    // The stem is cut to 248 bytes: with " 2" and ".json" that makes 248 + 2 + 5 = 255, the usual
    // limit for a file name.
    std::string const longName(300, 'a');
    EXPECT_EQ(themes::freeName(longName), std::string(248, 'a') + " 2");
    // A plain cut at 248 bytes would keep the first half of the two-byte character. The cut moves
    // back to 247, so the name stays valid UTF-8.
    std::string split(247, 'b');
    split += "\xC3\xA9";  // bytes 247 and 248: one character
    split += std::string(60, 'c');
    EXPECT_EQ(themes::freeName(split), std::string(247, 'b') + " 2");
}

}  // namespace
}  // namespace orvl
