// The manual as it is built into the program: every link and picture a page
// names is in the bundle (anchors included), every picture is shown at its
// own size by the chapter it is named after, no page still tells the reader
// that a screen is missing, and what the pages quote of the program's own
// tables (key words, window rows, the knobs of each program page) is what the
// program holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ManualPages.h"
#include "app/AppFiles.h"
#include "app/KeyScript.h"
#include "files/ProjectPaths.h"
#include "model/Project.h"
#include "remote/RemoteServer.h"
#include "screens/PadParams.h"
#include "screens/browse/ProjectWindow.h"
#include "screens/browse/SettingsMenu.h"
#include "settings/SettingsFiles.h"
#include "screens/program/ProgramModeNav.h"
#include "ui/TextFit.h"

namespace {

using Manual = orvl::test::ManualBundle;

// Gives the text between the quotes after the first `name=` in one tag. A missing attribute and an
// empty one both come back as an empty string, so one check for empty covers both. The name goes
// into the pattern unescaped and has to be a plain word.
std::string attribute(std::string const& tag, char const* name) {
    std::regex const re(std::string("\\b") + name + "=\"([^\"]*)\"");
    std::smatch m;
    return std::regex_search(tag, m, re) ? m[1].str() : std::string();
}

// Only double-quoted, non-empty ids are found. They land in a set, so an id used twice on a page
// counts once.
std::set<std::string> idsOf(std::string const& page) {
    std::set<std::string> ids;
    std::regex const re(R"re(\bid="([^"]+)")re");
    for (std::sregex_iterator m(page.begin(), page.end(), re), end; m != end; ++m)
        ids.insert((*m)[1].str());
    return ids;
}

// Width and height from a PNG's IHDR chunk; false when the bytes are no PNG.
bool pngSize(std::string const& png, int& width, int& height) {
    // The signature is eight bytes long. The comparison below passes that length itself, so the
    // string's closing zero takes no part.
    static char const kSignature[] = "\x89PNG\r\n\x1a\n";
    // 24 bytes cover the signature (0 to 7), the chunk length (8 to 11), the chunk name (12 to
    // 15), the width (16 to 19) and the height (20 to 23). The size is tested first, so the later
    // reads stay inside the string.
    if (png.size() < 24 || png.compare(0, 8, kSignature, 8) != 0 || png.compare(12, 4, "IHDR") != 0)
        return false;
    // PNG numbers have the high byte first: 00 00 01 E0 becomes 1 * 256 + 224 = 480. The cast to
    // unsigned char matters, because a byte of 0x80 or more in a signed char would go negative and
    // fill the upper bits with ones.
    auto be32 = [&png](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(png[at + i]);
        return static_cast<int>(v);
    };
    width = be32(16);
    height = be32(20);
    return true;
}

// Each target is looked up by its file name among the bundle's own files, so a link that leads out
// of the bundle fails as well.
TEST(Manual, EveryLinkAndPictureLandsInTheBundle) {
    Manual const manual;
    auto const pages = manual.pages();
    ASSERT_EQ(pages.size(), 20u);  // 17 chapters, 2 appendices and the contents
    std::regex const ref(R"re((?:href|src)="([^"]*)")re");
    int anchors = 0;
    for (auto const& [file, page] : pages) {
        SCOPED_TRACE(file);
        for (std::sregex_iterator m(page.begin(), page.end(), ref), end; m != end; ++m) {
            std::string const target = (*m)[1].str();
            std::size_t const hash = target.find('#');
            // `npos` is the largest value, so the minimum picks whichever of '#' and '?' is there,
            // or the whole target when neither is. "ch03-projects.html#save" has its hash at 18,
            // which gives the name "ch03-projects.html" and the anchor "save".
            std::string const name = target.substr(0, std::min(hash, target.find('?')));
            std::string const anchor = hash == std::string::npos ? std::string() : target.substr(hash + 1);
            // A target such as "#keys" has no file part and means a place on the page being read.
            std::string const landing = name.empty() ? file : name;
            auto const found = manual.files.find(landing);
            // This has to stop the test rather than just note a failure, since the lines after it
            // read through `found`.
            ASSERT_NE(found, manual.files.end()) << target << " is not in the manual";
            EXPECT_FALSE(found->second.empty()) << target;
            if (!anchor.empty()) {
                ++anchors;
                EXPECT_TRUE(idsOf(found->second).count(anchor)) << target << ": no such place on " << landing;
            }
        }
    }
    // Without this the test would also pass if the pattern found no anchors at all.
    EXPECT_GT(anchors, 0);
}

// Works in two passes. The first goes from the pages to the files, checks each image tag and notes
// in `shownOn` which pages show it. The second goes from the files to the pages, and so finds
// pictures that no page uses.
TEST(Manual, EveryPictureIsShownAtItsSizeByItsChapter) {
    Manual const manual;
    std::map<std::string, std::set<std::string>> shownOn;
    std::regex const img(R"re(<img\b[^>]*>)re");
    for (auto const& [file, page] : manual.pages())
        for (std::sregex_iterator m(page.begin(), page.end(), img), end; m != end; ++m) {
            std::string const tag = m->str();
            std::string const src = attribute(tag, "src");
            SCOPED_TRACE(file + ": " + src);
            // The key is the `src` text as written, and the second pass looks it up by file name,
            // so the two must be spelled alike.
            shownOn[src].insert(file);
            EXPECT_FALSE(attribute(tag, "alt").empty()) << "a picture without its words";
            auto const png = manual.files.find(src);
            ASSERT_NE(png, manual.files.end()) << "not in the manual";
            int width = 0, height = 0;
            ASSERT_TRUE(pngSize(png->second, width, height)) << "not a PNG";
            // Both sizes are compared as text: for a picture 480 wide, "480" passes, while "480px"
            // or a missing width fails.
            EXPECT_EQ(attribute(tag, "width"), std::to_string(width));
            EXPECT_EQ(attribute(tag, "height"), std::to_string(height));
        }
    int pictures = 0;
    for (auto const& [file, body] : manual.files) {
        if (!Manual::endsWith(file, ".png"))
            continue;
        ++pictures;
        SCOPED_TRACE(file);
        auto const shown = shownOn.find(file);
        ASSERT_NE(shown, shownOn.end()) << "no page shows it";
        // "ch09_trim.png" belongs to "ch09-samples.html".
        if (file.size() > 5 && file.compare(0, 2, "ch") == 0 && file[4] == '_') {
            // The first four characters and a hyphen make the page prefix, here "ch09-". A picture
            // whose name lacks the "ch" start or the underscore at position 4 skips this part and
            // only has to be shown somewhere.
            std::string const chapter = file.substr(0, 4) + "-";
            bool onItsChapter = false;
            // One page of the right chapter is enough; other chapters may show the picture too.
            for (std::string const& page : shown->second)
                onItsChapter = onItsChapter || page.compare(0, chapter.size(), chapter) == 0;
            EXPECT_TRUE(onItsChapter) << "not shown in its chapter";
        }
    }
    EXPECT_GT(pictures, 0);
}

TEST(Manual, NoPageSaysAScreenIsMissing) {
    Manual const manual;
    // The raw page is searched, so a phrase inside a tag, such as a picture's alternative text,
    // counts too.
    for (auto const& [file, page] : manual.pages())
        for (char const* phrase : {"not yet", "still being built", "are not there"})
            EXPECT_EQ(page.find(phrase), std::string::npos) << file << " says \"" << phrase << "\"";
}

// "chapter 6" and "appendix A" as a reader meets them in a page's text: each
// is a link, and the link leads to the page the contents list under that
// number or letter.
TEST(Manual, EveryChapterAPageNamesIsALinkToThatChapter) {
    Manual const manual;
    std::map<std::string, std::string> pageOf;  // "chapter 6" -> "ch06-sequences.html"
    std::string const contents = orvl::test::pageSection(manual.page("index.html"), "id=\"contents\"", "</ol>");
    // Group 1 is the page linked to. Just one of the other two groups matches: group 2 for a
    // chapter's digits, group 3 for an appendix letter.
    std::regex const entry(R"re(<a href="([^"]+)">(?:(\d+)\.|Appendix ([A-Z]):))re");
    // An entry "6." is stored as "chapter 6" and "Appendix B:" as "appendix b". The letter is
    // lowered because `named` below accepts lower case only.
    for (std::sregex_iterator m(contents.begin(), contents.end(), entry), end; m != end; ++m)
        pageOf[(*m)[2].matched ? "chapter " + (*m)[2].str() : "appendix " + orvl::test::lower((*m)[3].str())] =
            (*m)[1].str();
    // 19 is the 20 pages less the contents page itself. Two entries with the same number would
    // share one key and leave the count short.
    ASSERT_EQ(pageOf.size(), 19u);
    // Group 1 ends before any '#', so a link to a place within a chapter still counts as a link to
    // that chapter's page.
    std::regex const link(R"re(<a href="([^"#]*)[^"]*">([^<]*)</a>)re");
    std::regex const named(R"re(\b(?:chapter \d+|appendix [a-z])\b)re");
    int references = 0;
    for (auto const& [file, page] : manual.pages()) {
        // The contents page is where `pageOf` comes from, so it is not checked against itself.
        if (file == "index.html")
            continue;
        SCOPED_TRACE(file);
        // The heading and the bottom navigation are left out, so that their links and chapter
        // names do not enter the two counts.
        std::string const body = orvl::test::pageSection(page, "</h1>", "<nav class=\"bottom\">");
        int linked = 0;
        for (std::sregex_iterator m(body.begin(), body.end(), link), end; m != end; ++m) {
            std::string const text = orvl::test::readerText((*m)[2].str());
            // The whole link text has to be the name. A link reading "see chapter 6" is not
            // counted here, but its words are counted below, so the totals then differ.
            if (!std::regex_match(text, named))
                continue;
            ++linked;
            auto const chapter = pageOf.find(text);
            ASSERT_NE(chapter, pageOf.end()) << "no " << text;
            EXPECT_EQ((*m)[1].str(), chapter->second) << text;
        }
        std::string const text = orvl::test::readerText(body);
        // Counts every mention in the text, linked or not. A page that says "chapter 6" three
        // times and links it twice gives 3 against 2 and fails.
        auto const said = std::distance(std::sregex_iterator(text.begin(), text.end(), named), std::sregex_iterator());
        EXPECT_EQ(said, linked) << "a chapter named without its link";
        references += linked;
    }
    // A floor on the total, so that a pattern that stops matching cannot let the test pass with
    // next to nothing checked.
    EXPECT_GT(references, 50);
}

// "a", "a and b", "a, b and c": a list as the pages write it.
std::string spoken(std::vector<std::string> const& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The separator goes in front of every name but the first, and the last name gets " and ".
        // One name therefore has no separator, and an empty list gives an empty string.
        if (i > 0)
            out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return orvl::test::lower(out);
}

// Appendix B's key-script table against the table the program runs: every
// token it shows is understood, and every plain word the program knows is
// shown.
TEST(Manual, AppendixKeyScriptsAreTheWordsTheProgramKnows) {
    Manual const manual;
    std::string const keys = orvl::test::pageSection(manual.page("appendix.html"), "id=\"keys\"", "</table>");
    // Cut a second time so that code words in the text ahead of the table are not taken for table
    // entries.
    std::string const table = orvl::test::pageSection(keys, "<table>", "</table>");
    ASSERT_FALSE(table.empty());
    std::set<std::string> shown;
    std::regex const code(R"re(<code>([^<]*)</code>)re");
    for (std::sregex_iterator m(table.begin(), table.end(), code), end; m != end; ++m)
        shown.insert((*m)[1].str());
    for (std::string const& token : shown) {
        SCOPED_TRACE(token);
        // `rfind` with position 0 tests only the start of the token, so this means "begins with
        // wait".
        if (token.rfind("wait", 0) == 0) {
            EXPECT_GT(orvl::RemoteServer::pauseMs(token), 0);  // the server's own pause, not a key
        } else {
            EXPECT_NE(orvl::KeyScript::parse(token).form, orvl::KeyToken::Form::none) << "the program does not know it";
        }
    }
    // The loop above catches words the manual has and the program lacks; this one catches the
    // reverse.
    for (std::string const& word : orvl::KeyScript::plainWords())
        EXPECT_TRUE(shown.count(word)) << "appendix B does not show the word " << word;
}

// The project window's rows as chapter 3 lists them: the program's labels in
// its order, and "only" said of exactly the rows a project without a file or
// a default template does not show.
TEST(Manual, ProjectWindowRowsAreTheWindowsOwn) {
    Manual const manual;
    std::string const window = orvl::test::pageSection(manual.page("ch03-projects.html"), "id=\"window\"", "<h2");
    // `[\s\S]*?` also runs across line breaks, which a plain dot would not, and stops at the first
    // closing tag, so each match stays within one row.
    std::regex const item(R"re(<li><b>([^<]*)</b>([\s\S]*?)</li>)re");
    std::vector<std::string> labels, texts;
    for (std::sregex_iterator m(window.begin(), window.end(), item), end; m != end; ++m) {
        labels.push_back(orvl::test::readerText((*m)[1].str()));
        texts.push_back(orvl::test::readerText((*m)[2].str()));
    }
    auto const& own = orvl::ProjectWindowView::kLabels;
    // Must stop the test on a difference, because the loop below uses one index for `labels`,
    // `texts` and `own`.
    ASSERT_EQ(labels.size(), own.size());
    std::vector<int> const bare = orvl::projectWindowRows(false, false);
    for (std::size_t id = 0; id < own.size(); ++id) {
        SCOPED_TRACE(own[id]);
        EXPECT_EQ(labels[id], orvl::test::lower(own[id]));
        // The row numbers in `bare` are positions in `kLabels`, so the loop index can be looked up
        // in it directly.
        bool const always = std::count(bare.begin(), bare.end(), static_cast<int>(id)) > 0;
        // Both sides are truth values: a row in `bare` must not contain "only", and a row outside
        // it must.
        EXPECT_EQ(texts[id].find("only") == std::string::npos, always) << texts[id];
    }
}

// Chapters 3 and 17 on the auto-save: the notice, the folder an older one is
// kept in and the settings' first values and steps, as the program has them.
TEST(Manual, TheAutoSaveIsDescribedAsTheProgramDoesIt) {
    Manual const manual;
    std::string const loading =
        orvl::test::readerText(orvl::test::pageSection(manual.page("ch03-projects.html"), "id=\"browser\"", "<h2"));
    std::string const said = "the notice project auto-saved then says " +
                             orvl::test::lower(orvl::AppFiles::kOlderAutoSaveKept) + " and names that folder";
    EXPECT_NE(loading.find(said), std::string::npos) << loading;
    std::string const stuck = "the notice " + orvl::test::lower(orvl::AppFiles::kNotAutoSavedTitle) + " says so";
    EXPECT_NE(loading.find(stuck), std::string::npos) << stuck;
    // The folder name is made by the program's own function for a sample project and time. Only
    // its last part is compared, since that is what the page quotes.
    std::string const kept = std::filesystem::path(orvl::keptAutoSaveFolder("Songs/Beat.xpj", "2026-12-31 23.36", 1))
                                 .filename()
                                 .string();
    // The comma fixes the end of the name, so a longer name that merely begins the same way does
    // not match.
    EXPECT_NE(loading.find("such as " + orvl::test::lower(kept) + ","), std::string::npos) << kept;
    std::string const saving =
        orvl::test::readerText(orvl::test::pageSection(manual.page("ch03-projects.html"), "id=\"save\"", "<nav"));
    std::string const failing = "the notice not auto-saved gives the reason, such as " +
                                orvl::test::lower(orvl::AppFiles::notSavedText(orvl::storage::kNoCardError));
    EXPECT_NE(saving.find(failing), std::string::npos) << saving;
    EXPECT_NE(saving.find("project auto-saved / " + orvl::test::lower(orvl::AppFiles::kAutoSaveBack)), std::string::npos)
        << saving;

    std::string const project =
        orvl::test::readerText(orvl::test::pageSection(manual.page("ch17-settings.html"), "id=\"project\"", "<h2"));
    // A default-constructed record holds the first values, so a changed default makes this test
    // ask for a changed page.
    orvl::storage::AutoSave const first;
    EXPECT_NE(project.find(first.on ? "(it starts on)" : "(it starts off)"), std::string::npos) << project;
    EXPECT_NE(project.find(std::to_string(first.minutes) + " to start with"), std::string::npos) << project;
    std::string steps;
    // Steps upward from 1 until a step gives back the value it was given, which marks the top.
    // Starting `last` at 0 lets the first round run. If the steps were 1, 2 and 5, this would
    // build "1, 2, 5".
    for (int m = 1, last = 0; m != last; last = m, m = orvl::nextAutoSaveMinutes(m, true))
        steps += (steps.empty() ? "" : ", ") + std::to_string(m);
    // Turns the last comma into "or": "1, 2, 5" becomes "1, 2 or 5". It needs at least two steps,
    // because `replace` throws when there is no comma to find.
    std::size_t const comma = steps.rfind(", ");
    steps.replace(comma, 2, " or ");
    EXPECT_NE(project.find("auto save every " + steps + " minutes"), std::string::npos) << steps;
}

// Each program edit page's paragraph names its knobs, with SHIFT and the
// slider, by the labels its knob band shows, in the band's order.
TEST(Manual, ProgramPagesNameTheirKnobs) {
    using orvl::Prm;
    using orvl::PTab;
    Manual const manual;
    std::string const page = manual.page("ch04-programs.html");
    orvl::Project project;
    std::uint32_t const drum = project.addProgram("Kit", orvl::ProgramType::Drum).id;
    std::uint32_t const keys = project.addProgram("Keys", orvl::ProgramType::Keygroup).id;
    struct Case {
        PTab tab;
        char const* paragraph;  // where the page describes it
        bool keygroup;
    } const cases[] = {
        {PTab::Samples, "id=\"samples-tab\"", false}, {PTab::Global, "<b>GLOBAL</b>", false},
        {PTab::Warp, "<b>WARP</b>", false},            {PTab::Amp, "<b>AMP</b>", false},
        {PTab::Fenv, "<b>F.ENV</b>", false},           {PTab::Filter, "<b>FILTER</b>", false},
        {PTab::Route, "<b>ROUTE</b>", false},          {PTab::Mix, "<b>MIX</b>", false},
        {PTab::Colors, "<b>COLORS</b>", false},        {PTab::Keys, "<b>KEYS</b>", true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(orvl::tabName(c.tab));
        // A new navigator for each case, so no page or program chosen earlier carries over.
        orvl::ProgramModeNav nav;
        nav.project = &project;
        nav.programId = c.keygroup ? keys : drum;
        nav.tab = c.tab;
        auto label = [](Prm p) { return orvl::fieldLabelCase(orvl::pm::paramDef(p).label); };
        std::vector<std::string> plain, shifted;
        // Controls 0 to 2 are the knobs and 3 is the slider, asked for further down. A knob
        // without a parameter is left out, so the sentence lists only the knobs that do something.
        for (int k = 0; k < 3; ++k) {
            if (Prm const p = nav.controlFor(k, false); p != Prm::None)
                plain.push_back(label(p));
            if (Prm const p = nav.controlFor(k, true); p != Prm::None)
                shifted.push_back(label(p));
        }
        std::string const text = orvl::test::readerText(orvl::test::pageSection(page, c.paragraph, "</p>"));
        // Notes the failure and goes on with the next page; an ASSERT here would end the whole
        // test and leave the remaining pages unchecked.
        if (text.empty() || plain.empty()) {
            ADD_FAILURE() << "no paragraph, or no knobs";
            continue;
        }
        std::string const knobs = "the knobs set " + spoken(plain);
        EXPECT_NE(text.find(knobs), std::string::npos) << "not said: " << knobs << "\nin: " << text;
        if (!shifted.empty()) {
            // The SHIFT part has to follow the plain list directly, so extra words between the two
            // fail the check.
            std::string const withShift = knobs + ", with shift " + spoken(shifted);
            EXPECT_NE(text.find(withShift), std::string::npos) << "not said: " << withShift << "\nin: " << text;
        }
        if (Prm const slider = nav.controlFor(3, false); slider != Prm::None) {
            std::string const name = orvl::test::lower(label(slider));
            std::size_t const at = text.find("the slider sets ");
            // "the slider sets " takes 16 of the 40 characters, so the name has to fit in the next
            // 24. The test for `npos` comes first because `substr` throws when its start lies past
            // the end.
            std::string const rest = at == std::string::npos ? std::string() : text.substr(at, 40);
            EXPECT_NE(rest.find(name), std::string::npos) << "the slider's " << name << " is not named";
        }
    }
}

}  // namespace
